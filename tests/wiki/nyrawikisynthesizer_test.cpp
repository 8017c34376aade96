/*
 * Runs the wiki synthesizer against a fake OpenAI server and checks the request it sends, the
 * content it returns and the error type each kind of failure gives. A test queues scripted replies
 * first, then calls synthesize(), which uses them up in order, and afterwards inspects the
 * recorded requests or the usage log. The fixture supplies the server and a temporary report
 * directory, and the routes decide which endpoint and authorization a call uses.
 */
#include "wiki/nyrawikisynthesizer.h"

#include "support/closedport.h"
#include "support/fakeopenaiserver.h"
#include "support/scopedbackendenvironment.h"
#include "support/testfiles.h"
#include "wiki/wikisynthesisprompt.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorlin::wiki {
namespace {

using services::AIFailure;
using services::AIRoute;
using services::AIRouteError;
using services::HttpError;
using services::MarkdownGeneratorError;
using quorlin::test::FakeOpenAIServer;
using quorlin::test::ScriptedReply;

// Builds a chat completion body around the content. Content may be any JSON value, so a test can
// also send null or an object where a string belongs, and nullopt leaves the finish_reason key out
// altogether. The token counts are fixed, so the usage line in the log can be predicted.
QByteArray replyBody(const QJsonValue &content, const std::optional<QString> &finishReason = QStringLiteral("stop"))
{
    QJsonObject choice{{"index", 0}, {"message", QJsonObject{{"role", "assistant"}, {"content", content}}}};
    if (finishReason)
        choice.insert("finish_reason", *finishReason);
    const QJsonObject reply{
        {"choices", QJsonArray{choice}},
        {"usage", QJsonObject{{"prompt_tokens", 900},
                              {"completion_tokens", 400},
                              {"completion_tokens_details", QJsonObject{{"reasoning_tokens", 100}}}}},
    };
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// GoogleTest creates a new fixture object for each test, so queued replies, recorded requests and
// the usage log do not carry over from one test to the next.
class NyraWikiSynthesizerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // server or a report directory.
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(reports.isValid());
    }

    // Takes the endpoint as a parameter so that a test can aim the same kind of route at an
    // address where nothing answers.
    AIRoute ownKeyRoute(const QUrl &endpoint) const
    {
        return AIRoute{endpoint, AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"))};
    }
    // The synthesizer writes its usage trace into the directory from which usageLog() reads.
    NyraWikiSynthesizer synthesizer(const AIRoute &route) const
    {
        return NyraWikiSynthesizer(route, QStringLiteral("gpt-6-nyra"), QStringLiteral("medium"),
                                   reports.path());
    }
    NyraWikiSynthesizer synthesizer() const { return synthesizer(ownKeyRoute(server.chatCompletionsUrl())); }

    static QJsonArray messages()
    {
        return wikiSynthesisMessages(QStringLiteral("[위키 제목]\n여행"));
    }
    QString usageLog() const
    {
        return QString::fromUtf8(quorlin::test::readFile(QDir(reports.path()).filePath(QStringLiteral("usage.log"))));
    }

    FakeOpenAIServer server;
    QTemporaryDir reports;
};

TEST_F(NyraWikiSynthesizerTest, SendsOneJsonModeRequestAndReturnsTheContentUnchanged)
{
    // The leading blank and the trailing newline would be lost if the content were trimmed or
    // parsed and written again, so equality proves it is handed on as received.
    const QString content = QStringLiteral(" {\"markdown\":\"# 여행\"}\n");
    server.enqueueChat(ScriptedReply::json(200, replyBody(content)));
    const auto reply = synthesizer().synthesize(messages());
    ASSERT_TRUE(reply.ok()) << reply.error().description().toStdString();
    EXPECT_EQ(reply.value(), content);

    const QList<quorlin::test::ReceivedRequest> requests = server.chatRequests();
    // Also rules out a second request for a reply that succeeded.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().method, "POST");
    EXPECT_EQ(requests.first().header("authorization"), "Bearer sk-test");
    EXPECT_EQ(requests.first().header("content-type"), "application/json");
    const QJsonObject expected{
        {"model", "gpt-6-nyra"},
        {"messages", messages()},
        {"stream", false},
        {"reasoning_effort", "medium"},
        {"response_format", QJsonObject{{"type", "json_object"}}},
        {"max_completion_tokens", 16000},
    };
    // Compares the whole object, so an additional field in the body fails the test just as a
    // missing one does; the order of the keys does not matter.
    EXPECT_EQ(QJsonDocument::fromJson(requests.first().body).object(), expected);
    // The share is reasoning tokens over completion tokens: 100 of 400 gives 25%.
    EXPECT_TRUE(usageLog().contains(
        QStringLiteral("usage wiki effort=medium prompt=900 completion=400 reasoning=100 (25%)")))
        << usageLog().toStdString();
}

TEST_F(NyraWikiSynthesizerTest, NoAuthorizationSendsNothing)
{
    // The authorization callback returns nullopt, which has to end the call with a route error
    // before anything goes over the network.
    const AIRoute signedOut{server.chatCompletionsUrl(), [](const services::CancellationToken &) { return std::optional<QString>(); }};
    const auto reply = synthesizer(signedOut).synthesize(messages());
    ASSERT_FALSE(reply.ok());
    ASSERT_NE(reply.error().as<AIRouteError>(), nullptr);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(NyraWikiSynthesizerTest, ErrorStatusIsProxiedOnlyThroughTheHostedProxy)
{
    // Must be in place before the proxy route is built, because that route takes its endpoint from
    // the backend environment. The assertion on the endpoint confirms that it leads to the fake
    // server.
    quorlin::test::ScopedBackendEnvironment backend(server.baseUrl());
    const AIRoute proxy =
        AIRoute::proxy([](const services::CancellationToken &) { return std::optional<QString>(QStringLiteral("session-token")); });
    ASSERT_EQ(proxy.endpoint, server.url(FakeOpenAIServer::proxyPath));
    // Both routes get status 401 from separate reply queues, so the differing isProxied values can
    // come only from the route, not from the status.
    server.enqueueProxy(FakeOpenAIServer::jsonError(401, QStringLiteral("expired"), QString()));
    server.enqueueChat(FakeOpenAIServer::jsonError(401, QStringLiteral("Incorrect API key"),
                                                   QStringLiteral("invalid_api_key")));

    const auto proxied = synthesizer(proxy).synthesize(messages());
    const auto own = synthesizer().synthesize(messages());
    ASSERT_FALSE(proxied.ok());
    ASSERT_FALSE(own.ok());
    // as<>() gives a null pointer for an error of another type, so these assertions must precede
    // the lines that dereference it.
    ASSERT_NE(proxied.error().as<AIFailure>(), nullptr);
    ASSERT_NE(own.error().as<AIFailure>(), nullptr);
    EXPECT_EQ(proxied.error().as<AIFailure>()->status, 401);
    EXPECT_TRUE(proxied.error().as<AIFailure>()->isProxied);
    EXPECT_EQ(own.error().as<AIFailure>()->status, 401);
    EXPECT_FALSE(own.error().as<AIFailure>()->isProxied);
    EXPECT_EQ(own.error().as<AIFailure>()->code, QStringLiteral("invalid_api_key"));
    EXPECT_EQ(server.proxyRequests().at(0).header("authorization"), "Bearer session-token");
}

TEST_F(NyraWikiSynthesizerTest, TransferFailuresComeBackAsHttpErrors)
{
    // Keeps a port on which nothing listens, so the connection fails before there is any HTTP
    // status to report.
    quorlin::test::ClosedPort closed;
    ASSERT_TRUE(closed.reserve(0));
    const auto refused = synthesizer(ownKeyRoute(QUrl(closed.baseUrl() + FakeOpenAIServer::chatPath)))
                             .synthesize(messages());
    ASSERT_FALSE(refused.ok());
    ASSERT_NE(refused.error().as<HttpError>(), nullptr);
    EXPECT_EQ(refused.error().as<HttpError>()->kind, HttpError::Kind::network);

    // This reply would be a success if it were delivered. Because it stalls and the token is
    // cancelled before the call, the call can end only by noticing the cancellation.
    ScriptedReply silent = ScriptedReply::json(200, replyBody(QStringLiteral("# a")));
    silent.stallBeforeAnswer = true;
    server.enqueueChat(silent);
    services::CancellationToken token;
    token.cancel();
    const auto cancelled = synthesizer().synthesize(messages(), token);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_TRUE(cancelled.error().isCancelled());
    // Lets go of any answer still held back before the fixture is torn down.
    server.releaseStalls();
}

TEST_F(NyraWikiSynthesizerTest, UnreadableRepliesAreInvalidAndCutOffRepliesTruncated)
{
    struct Case {
        const char *name;
        QByteArray body;
        MarkdownGeneratorError expected;
    };
    // All these bodies arrive with status 200, so the errors come from reading the body. In the
    // last case the content is a usable string, yet finish_reason "length" takes precedence and
    // the reply counts as truncated, not invalid.
    const Case cases[] = {
        {"not JSON", "<html>ok</html>", MarkdownGeneratorError::invalidResponse()},
        {"no choices", R"({"usage":{}})", MarkdownGeneratorError::invalidResponse()},
        {"empty choices", R"({"choices":[]})", MarkdownGeneratorError::invalidResponse()},
        {"no message", R"({"choices":[{"finish_reason":"stop"}]})", MarkdownGeneratorError::invalidResponse()},
        {"content not a string", replyBody(QJsonObject{{"markdown", "# a"}}),
         MarkdownGeneratorError::invalidResponse()},
        {"content null", replyBody(QJsonValue::Null), MarkdownGeneratorError::invalidResponse()},
        {"finish_reason length with content", replyBody(QStringLiteral("{\"markdown\":\"# a"), QStringLiteral("length")),
         MarkdownGeneratorError::truncatedResponse()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Queues exactly one reply for the one call that follows, so a case cannot receive the
        // body of its neighbour.
        server.enqueueChat(ScriptedReply::json(200, c.body));
        const auto reply = synthesizer().synthesize(messages());
        ASSERT_FALSE(reply.ok());
        ASSERT_NE(reply.error().as<MarkdownGeneratorError>(), nullptr);
        EXPECT_EQ(*reply.error().as<MarkdownGeneratorError>(), c.expected);
    }
    // The cut-off reply's usage still reaches the trace.
    EXPECT_TRUE(usageLog().contains(QStringLiteral("usage wiki effort=medium")));

    // Any other finish reason, or none, is accepted.
    server.enqueueChat(ScriptedReply::json(200, replyBody(QStringLiteral("# a"), std::nullopt)));
    // Replies are served in the order they were queued: the one without a finish reason answers
    // the first call below, this one the second.
    server.enqueueChat(ScriptedReply::json(200, replyBody(QStringLiteral("# b"), QStringLiteral("content_filter"))));
    EXPECT_EQ(synthesizer().synthesize(messages()).value(), QStringLiteral("# a"));
    EXPECT_EQ(synthesizer().synthesize(messages()).value(), QStringLiteral("# b"));
}

} // namespace
} // namespace quorlin::wiki
