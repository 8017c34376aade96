#include "app/nyraaiconsumers.h"

#include "appstatefixture.h"
#include "chat/chatengineprotocol.h"
#include "platform/workpool.h"
#include "processing/processingqueue.h"
#include "processing/sourcetext.h"
#include "app/attachmentimport.h"
#include "storage/sqlconnection.h"
#include "wiki/wikiresynthesizer.h"
#include "search/vectorsearchengine.h"
#include "storage/appdatabase.h"
#include "support/fakeopenaiserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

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

// A source that waited for a route is written as soon as the queue gets its generator; without a
// route nothing is sent.
TEST_F(NyraAIConsumersTest, NoteGeneratorReachesTheQueueWhichThenWorks)
{
    quorlin::test::FakeOpenAIServer server;
    ASSERT_TRUE(server.start());
    storage::Source waiting;
    waiting.id = QStringLiteral("S1");
    waiting.type = storage::SourceType::note;
    waiting.content = QStringLiteral("회의 메모: 다음 주 화요일까지 초안");
    waiting.capturedAt = waiting.createdAt = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) { waiting.save(db); }).ok());

    auto queue = std::make_shared<processing::ProcessingQueue>(
        state().sourceRepository(), state().embeddingService(), state().database().dbQueue());
    NyraAIConsumers consumers(state().database().dbQueue(), locations());
    consumers.configureNoteGenerator(queue, std::nullopt);
    // A pass of its own that ends only after the one the hand-over started.
    queue->kick().waitForFinished();
    EXPECT_TRUE(server.chatRequests().isEmpty());

    services::AIRoute route;
    route.endpoint = server.chatCompletionsUrl();
    route.authorize = services::AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"));
    consumers.configureNoteGenerator(queue, route);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.chatRequests().isEmpty(); }, 60000));
    const QByteArray body = server.chatRequests().first().body;
    EXPECT_TRUE(body.contains("gpt-6-nyra"));
    queue.reset();
}

// Counts the catch-up runs instead of writing pages.
class CountingResynthesizer : public wiki::WikiResynthesizer {
public:
    using WikiResynthesizer::WikiResynthesizer;
    void resynthesizeAll() override { ++runs; }
    std::atomic_int runs{0};
};

TEST_F(NyraAIConsumersTest, WikiSynthesizerFollowsTheRouteAndCatchesUpWhenAsked)
{
    auto resynthesizer = std::make_shared<CountingResynthesizer>(
        state().sourceRepository(), state().wikiRepository(), state().embeddingService());
    NyraAIConsumers consumers(state().database().dbQueue(), locations());
    services::AIRoute route = services::AIRoute::ownKey(QStringLiteral("sk-test"));

    consumers.configureWikiSynthesizer(resynthesizer, route, false);
    EXPECT_NE(resynthesizer->synthesizer(), nullptr);
    consumers.configureWikiSynthesizer(resynthesizer, std::nullopt, false);
    EXPECT_EQ(resynthesizer->synthesizer(), nullptr);
    consumers.configureWikiSynthesizer(resynthesizer, route, true);
    EXPECT_NE(resynthesizer->synthesizer(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return resynthesizer->runs == 1; }, 60000));
    platform::workPool().waitForDone();
    EXPECT_EQ(resynthesizer->runs, 1);
}

// Holds each catch-up until released, to see whether a second one starts beside it.
class HeldResynthesizer : public wiki::WikiResynthesizer {
public:
    using WikiResynthesizer::WikiResynthesizer;
    void resynthesizeAll() override
    {
        ++runs;
        released.wait();
    }
    std::atomic_int runs{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
};

// The route coming back while a catch-up still runs starts no second one: it would send the same
// pending pages again.
TEST_F(NyraAIConsumersTest, ACatchUpStillRunningIsNotJoinedByASecond)
{
    auto resynthesizer = std::make_shared<HeldResynthesizer>(
        state().sourceRepository(), state().wikiRepository(), state().embeddingService());
    NyraAIConsumers consumers(state().database().dbQueue(), locations());
    const services::AIRoute route = services::AIRoute::ownKey(QStringLiteral("sk-test"));

    consumers.configureWikiSynthesizer(resynthesizer, route, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return resynthesizer->runs == 1; }, 60000));
    consumers.configureWikiSynthesizer(resynthesizer, std::nullopt, false);
    consumers.configureWikiSynthesizer(resynthesizer, route, true);
    resynthesizer->release.set_value();
    platform::workPool().waitForDone();
    EXPECT_EQ(resynthesizer->runs, 1);

    // Once it has ended, the next return of the route catches up again.
    consumers.configureWikiSynthesizer(resynthesizer, route, true);
    platform::workPool().waitForDone();
    EXPECT_EQ(resynthesizer->runs, 2);
}

// Attached files go through the program's importer: a text file becomes a memo with its text, a
// spreadsheet is refused with the importer's reason.
TEST_F(NyraAIConsumersTest, AttachmentsAreImportedByTheFileImporter)
{
    const QString folder = tempPath();
    QFile text(folder + QStringLiteral("/메모.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QStringLiteral("첨부한 글").toUtf8());
    text.close();
    QFile sheet(folder + QStringLiteral("/표.csv"));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write("a,b\n");
    sheet.close();

    const AttachmentImport importFile = fileImporterAttachments(state().sourceRepository(), {});
    const auto imported = importFile(QUrl::fromLocalFile(text.fileName()), nullptr);
    ASSERT_TRUE(imported.ok()) << imported.error().toStdString();
    EXPECT_EQ(imported->content, QStringLiteral("첨부한 글"));
    const auto refused = importFile(QUrl::fromLocalFile(sheet.fileName()), nullptr);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().startsWith(QLatin1String("unsupportedType"))) << refused.error().toStdString();
}

} // namespace
} // namespace quorlin::app
