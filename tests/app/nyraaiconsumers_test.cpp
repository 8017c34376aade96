#include "app/nyraaiconsumers.h"

#include "appstatefixture.h"
#include "chat/chatengineprotocol.h"
#include "processing/processingqueue.h"
#include "processing/sourcetext.h"
#include "search/vectorsearchengine.h"
#include "storage/appdatabase.h"
#include "support/fakeopenaiserver.h"
#include "wiki/wikiresynthesizer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>

namespace quorlin::app {
namespace {

using NyraAIConsumersTest = test::AppStateFixture;

// The engine is built over the route it is given and keeps the search engine it refers to alive
// after the caller has dropped it.
TEST_F(NyraAIConsumersTest, ChatEngineStreamsOverItsRouteAndOwnsWhatItUses)
{
    quorlin::test::FakeOpenAIServer server;
    ASSERT_TRUE(server.start());
    server.enqueueChat(quorlin::test::FakeOpenAIServer::streamedAnswer({QStringLiteral("안녕"), QStringLiteral("하세요")}));

    NyraAIConsumers consumers(state().database().dbQueue(), locations());
    auto search = std::make_shared<search::VectorSearchEngine>(
        state().embeddingService(), state().database().dbQueue(), locations(), &processing::sourcePromptText);
    services::AIRoute route;
    route.endpoint = server.chatCompletionsUrl();
    route.authorize = services::AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"));
    const std::shared_ptr<chat::ChatEngineProtocol> engine = consumers.makeChatEngine(route, search);
    ASSERT_NE(engine, nullptr);
    const std::weak_ptr<search::VectorSearchEngine> watched = search;
    search.reset();
    EXPECT_FALSE(watched.expired());

    QStringList pieces;
    const QJsonArray messages = {QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                             {QStringLiteral("content"), QStringLiteral("인사")}}};
    const auto answer = engine->streamAnswer(messages, [&](const QString &piece) { pieces.append(piece); });
    ASSERT_TRUE(answer.ok()) << answer.error().description().toStdString();
    EXPECT_EQ(answer.value(), QStringLiteral("안녕하세요"));
    EXPECT_EQ(pieces, (QStringList{QStringLiteral("안녕"), QStringLiteral("하세요")}));
    const auto requests = server.chatRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].headers.value("authorization"), QByteArray("Bearer sk-test"));
    EXPECT_EQ(QJsonDocument::fromJson(requests[0].body).object().value(QStringLiteral("model")).toString(),
              QStringLiteral("gpt-6-nyra"));
}

services::AIRoute ownKeyRoute()
{
    services::AIRoute route;
    route.endpoint = QUrl(QStringLiteral("http://127.0.0.1:9/v1/chat/completions"));
    route.authorize = services::AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"));
    return route;
}

// The queue gets a note generator with a route and loses it without one.
TEST_F(NyraAIConsumersTest, NoteGeneratorFollowsTheRoute)
{
    auto queue = std::make_shared<processing::ProcessingQueue>(
        state().sourceRepository(), state().embeddingService(), state().database().dbQueue());
    NyraAIConsumers consumers(state().database().dbQueue(), locations());
    consumers.configureNoteGenerator(queue, ownKeyRoute());
    EXPECT_TRUE(queue->state().hasGenerator);
    consumers.configureNoteGenerator(queue, std::nullopt);
    EXPECT_FALSE(queue->state().hasGenerator);
    queue->stop();
}

class CountingResynthesizer : public wiki::WikiResynthesizer {
public:
    using WikiResynthesizer::WikiResynthesizer;
    void resynthesizeAll() override { ++runs; }
    std::atomic_int runs{0};
};

// The synthesizer follows the route; the pages are re-synthesized only when asked to catch up.
TEST_F(NyraAIConsumersTest, WikiSynthesizerFollowsTheRouteAndCatchesUpWhenAsked)
{
    auto resynthesizer = std::make_shared<CountingResynthesizer>(
        state().sourceRepository(), state().wikiRepository(), state().embeddingService());
    {
        NyraAIConsumers consumers(state().database().dbQueue(), locations());
        consumers.configureWikiSynthesizer(resynthesizer, ownKeyRoute(), false);
        EXPECT_TRUE(resynthesizer->synthesizer());
        consumers.configureWikiSynthesizer(resynthesizer, std::nullopt, false);
        EXPECT_FALSE(resynthesizer->synthesizer());
        consumers.configureWikiSynthesizer(resynthesizer, ownKeyRoute(), true);
        EXPECT_TRUE(resynthesizer->synthesizer());
    } // waits for the catch-up
    EXPECT_EQ(resynthesizer->runs, 1);
}

} // namespace
} // namespace quorlin::app
