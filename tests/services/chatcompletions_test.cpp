#include "services/chatcompletions.h"

#include "support/fakeopenaiserver.h"
#include "support/scopedbackendenvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace quorlin::services {
namespace {

using test::FakeOpenAIServer;
using test::ScriptedReply;

// Sets or removes QUORLIN_CHAT_EFFORT for one scope.
class ScopedEffort {
public:
    explicit ScopedEffort(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv("QUORLIN_CHAT_EFFORT", *value);
        else
            qunsetenv("QUORLIN_CHAT_EFFORT");
    }
    ~ScopedEffort() { qunsetenv("QUORLIN_CHAT_EFFORT"); }
};

class ChatCompletionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv("QUORLIN_CHAT_EFFORT");
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(reports.isValid());
    }

    AIRoute ownKeyRoute() const
    {
        AIRoute route;
        route.endpoint = server.chatCompletionsUrl();
        route.authorize = AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"));
        return route;
    }
    ChatCompletionsClient client() const
    {
        return ChatCompletionsClient(ownKeyRoute(), reports.path());
    }

    QStringList usageRecords() const
    {
        QFile file(QDir(reports.path()).filePath(QStringLiteral("usage.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QJsonArray question(const QString &text = QStringLiteral("안녕?"))
    {
        return QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                      {QStringLiteral("content"), text}}};
    }

    // Runs streamAnswer and keeps every delta handed out.
    Result<QString, ChatCompletionError> stream(const ChatCompletionsClient &chat,
                                                QStringList &deltas,
                                                const CancellationToken &token = {})
    {
        return chat.streamAnswer(question(), [&](const QString &delta) { deltas.append(delta); },
                                 token);
    }

    FakeOpenAIServer server;
    QTemporaryDir reports;
};

QJsonObject bodyOf(const test::ReceivedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

TEST_F(ChatCompletionsTest, StreamedAnswerArrivesDeltaByDeltaAndIsTraced)
{
    server.enqueueChat(FakeOpenAIServer::streamedAnswer(
        {QStringLiteral("\n안녕"), QStringLiteral(""), QStringLiteral("하세요"),
         QStringLiteral(" 반가워요 \n")}));
    QStringList deltas;
    const auto answer = stream(client(), deltas);
    ASSERT_TRUE(answer.ok()) << answer.error().description().toStdString();
    // The empty delta is skipped; the answer is trimmed, the deltas are not.
    EXPECT_EQ(deltas, (QStringList{"\n안녕", "하세요", " 반가워요 \n"}));
    EXPECT_EQ(answer.value(), QStringLiteral("안녕하세요 반가워요"));

    const QList<test::ReceivedRequest> requests = server.chatRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer sk-test");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    const QJsonObject body = bodyOf(requests[0]);
    EXPECT_EQ(body.keys(), (QStringList{"messages", "model", "reasoning_effort", "stream",
                                        "stream_options"}));
    EXPECT_EQ(body.value("model").toString(), QStringLiteral("gpt-6-nyra"));
    EXPECT_EQ(body.value("messages").toArray(), question());
    EXPECT_EQ(body.value("reasoning_effort").toString(), QStringLiteral("high"));
    EXPECT_EQ(body.value("stream"), QJsonValue(true));
    EXPECT_EQ(body.value("stream_options").toObject(),
              (QJsonObject{{QStringLiteral("include_usage"), true}}));

    const QStringList records = usageRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0].endsWith(
        "usage chat.stream effort=high prompt=12 completion=34 reasoning=5 (14%)"))
        << records[0].toStdString();
}

TEST_F(ChatCompletionsTest, PlainRequestReturnsTheContentUnchanged)
{
    const struct {
        std::optional<QString> effort;
        std::optional<QByteArray> environment;
        QString content;
        QString expectedEffort;
    } cases[] = {
        {QStringLiteral("low"), "medium", QStringLiteral("  다시 쓴 질문\n"), QStringLiteral("low")},
        {std::nullopt, "medium", QStringLiteral("제목"), QStringLiteral("medium")},
        {std::nullopt, std::nullopt, QString(), QStringLiteral("high")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expectedEffort.toStdString());
        ScopedEffort environment(c.environment);
        server.enqueueChat(ScriptedReply::json(200, FakeOpenAIServer::completion(c.content, 7, 3)));
        const auto reply = client().completeChat(question(), c.effort, QStringLiteral("chat.rewrite"));
        ASSERT_TRUE(reply.ok()) << reply.error().description().toStdString();
        EXPECT_EQ(reply.value(), c.content);

        const QJsonObject body = bodyOf(server.chatRequests().last());
        EXPECT_EQ(body.keys(), (QStringList{"messages", "model", "reasoning_effort", "stream"}));
        EXPECT_EQ(body.value("stream"), QJsonValue(false));
        EXPECT_EQ(body.value("reasoning_effort").toString(), c.expectedEffort);
        ASSERT_FALSE(usageRecords().isEmpty());
        EXPECT_TRUE(usageRecords().last().endsWith(
            QStringLiteral("usage chat.rewrite effort=%1 prompt=7 completion=3 reasoning=0 (0%)")
                .arg(c.expectedEffort)));
    }
}

TEST(ChatReasoningEffortTest, OnlyAnExactWordOfTheEnvironmentCounts)
{
    const std::pair<std::optional<QByteArray>, QString> cases[] = {
        {std::nullopt, "high"}, {"low", "low"},   {"medium", "medium"}, {"high", "high"},
        {"Low", "high"},        {" low", "high"}, {"low ", "high"},     {"", "high"},
        {"minimal", "high"},
    };
    for (const auto &[value, expected] : cases) {
        SCOPED_TRACE(value.value_or("(unset)").toStdString());
        ScopedEffort environment(value);
        EXPECT_EQ(chatReasoningEffort(), expected);
    }
}

TEST_F(ChatCompletionsTest, StreamLinesAreReadAsTheEventFormatAllows)
{
    const QByteArray a = FakeOpenAIServer::deltaEvent(QStringLiteral("가"));
    const QByteArray b = FakeOpenAIServer::deltaEvent(QStringLiteral("나"));
    const QByteArray usage = FakeOpenAIServer::usageEvent(1, 2, 0);
    const struct {
        const char *name;
        QByteArray stream;
        QString answer;
        int usageRecords;
    } cases[] = {
        {"done without a space", "data: " + a + "\n\ndata:[DONE]\n\ndata: " + b + "\n\n", "가", 0},
        {"done with spaces around", "data: " + a + "\n\ndata:   [DONE]  \t\ndata: " + b + "\n", "가", 0},
        {"two spaces after data", "data:  " + a + "\ndata:" + b + "\n", "가나", 0},
        {"CRLF line ends", "data: " + a + "\r\n\r\ndata: " + b + "\r\n\r\ndata: [DONE]\r\n\r\n",
         "가나", 0},
        {"comments and other fields",
         ": keep-alive\nevent: message\nid: 3\nretry: 10\nDATA: " + b + "\n data: " + b
             + "\ndata: " + a + "\n",
         "가", 0},
        {"junk data lines",
         "data: {not json\ndata: [1,2]\ndata: \"text\"\ndata:\ndata: " + a
             + "\ndata: {\"choices\":[{\"delta\":{\"content\":5}}]}"
               "\ndata: {\"choices\":[{\"delta\":{\"content\":null}}]}"
               "\ndata: {\"choices\":[{\"delta\":{\"content\":[\"x\"]}}]}"
               "\ndata: {\"choices\":[{\"delta\":\"x\"}]}"
               "\ndata: {\"choices\":{\"delta\":{\"content\":\"x\"}}}"
               "\ndata: {\"choices\":[1,{\"delta\":{\"content\":\"x\"}}]}"
               "\ndata: {\"choices\":[]}\n",
         "가", 0},
        {"usage in the final chunk is traced once", "data: " + a + "\ndata: " + usage
             + "\ndata: [DONE]\n", "가", 1},
        {"ends without done", "data: " + a + "\n\ndata: " + b, "가나", 0},
        {"nothing at all", "", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int recordsBefore = int(usageRecords().size());
        server.enqueueChat(FakeOpenAIServer::rawStream(c.stream));
        QStringList deltas;
        const auto answer = stream(client(), deltas);
        ASSERT_TRUE(answer.ok()) << answer.error().description().toStdString();
        EXPECT_EQ(answer.value(), c.answer);
        EXPECT_EQ(deltas.join(QString()), c.answer);
        EXPECT_EQ(usageRecords().size() - recordsBefore, c.usageRecords);
    }
}

TEST_F(ChatCompletionsTest, ErrorStatusesBecomeAIFailures)
{
    test::ScopedBackendEnvironment backend(server.baseUrl());
    AIRoute proxy = AIRoute::proxy([](const CancellationToken &) { return std::optional<QString>(QStringLiteral("tok")); });
    ASSERT_EQ(proxy.endpoint, server.url(FakeOpenAIServer::proxyPath));
    const ChatCompletionsClient proxied(proxy, reports.path());

    const struct {
        const char *name;
        bool viaProxy;
        ScriptedReply reply;
        int status;
        std::optional<QString> code;
        std::optional<QString> message;
    } cases[] = {
        {"429 JSON on the own key", false,
         FakeOpenAIServer::jsonError(429, QStringLiteral("Slow down"), QStringLiteral("rate_limited")),
         429, QStringLiteral("rate_limited"), QStringLiteral("Slow down")},
        {"429 JSON on the proxy", true,
         FakeOpenAIServer::jsonError(429, QStringLiteral("Quota"), QStringLiteral("quota_exceeded")),
         429, QStringLiteral("quota_exceeded"), QStringLiteral("Quota")},
        {"500 HTML", false, FakeOpenAIServer::htmlError(500), 500, std::nullopt, std::nullopt},
        {"502 HTML on the proxy", true, FakeOpenAIServer::htmlError(502), 502, std::nullopt,
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ChatCompletionsClient &chat = c.viaProxy ? proxied : client();
        for (const bool streamed : {true, false}) {
            SCOPED_TRACE(streamed ? "streamed" : "plain");
            if (c.viaProxy)
                server.enqueueProxy(c.reply);
            else
                server.enqueueChat(c.reply);
            QStringList deltas;
            const auto answer = streamed ? stream(chat, deltas)
                                         : chat.completeChat(question(), std::nullopt,
                                                             QStringLiteral("chat"));
            ASSERT_FALSE(answer.ok());
            const AIFailure *failure = answer.error().as<AIFailure>();
            ASSERT_NE(failure, nullptr);
            EXPECT_EQ(failure->status, c.status);
            EXPECT_EQ(failure->code, c.code);
            EXPECT_EQ(failure->message, c.message);
            EXPECT_EQ(failure->isProxied, c.viaProxy);
            EXPECT_EQ(answer.error().description(), failure->description());
            EXPECT_TRUE(deltas.isEmpty());
        }
    }
    EXPECT_EQ(server.proxyRequests().at(0).header("authorization"), "Bearer tok");
}

TEST_F(ChatCompletionsTest, HugeErrorBodyIsReadOnlyUpToItsCap)
{
    // The code sits beyond the first 64 KiB, so only a capped read leaves it unread.
    const QByteArray body = "{\"pad\":\"" + QByteArray(100 * 1024, 'x')
        + "\",\"code\":\"rate_limited\"}";
    server.enqueueChat(ScriptedReply::json(429, body));
    QStringList deltas;
    const auto answer = stream(client(), deltas);
    ASSERT_FALSE(answer.ok());
    ASSERT_NE(answer.error().as<AIFailure>(), nullptr);
    EXPECT_EQ(answer.error().as<AIFailure>()->status, 429);
    EXPECT_EQ(answer.error().as<AIFailure>()->code, std::nullopt);
}

TEST_F(ChatCompletionsTest, RouteWithoutCredentialSendsNothing)
{
    const ChatCompletionsClient signedOut(
        AIRoute{server.chatCompletionsUrl(), [](const CancellationToken &) { return std::optional<QString>(); }},
        reports.path());
    QStringList deltas;
    const auto streamed = stream(signedOut, deltas);
    const auto plain = signedOut.completeChat(question(), std::nullopt, QStringLiteral("chat"));
    for (const auto *result : {&streamed, &plain}) {
        ASSERT_FALSE(result->ok());
        ASSERT_NE(result->error().as<AIRouteError>(), nullptr);
        EXPECT_EQ(result->error().description(),
                  QStringLiteral("로그인이 필요해요. 설정에서 다시 로그인하거나 OpenAI 키를 넣어 주세요."));
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ChatCompletionsTest, PlainReplyWithoutTextIsAnInvalidResponse)
{
    const QByteArray replies[] = {
        "not json",
        "<html>ok</html>",
        "[]",
        "{}",
        R"({"choices":[]})",
        R"({"choices":{"message":{"content":"x"}}})",
        R"({"choices":[{}]})",
        R"({"choices":[{"message":"x"}]})",
        R"({"choices":[{"message":{"content":null}}]})",
        R"({"choices":[{"message":{"content":5}}]})",
        R"({"choices":[{"message":{"role":"assistant"}}]})",
        R"({"choices":[{"delta":{"content":"x"}}]})",
        "",
    };
    for (const QByteArray &reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        server.enqueueChat(ScriptedReply::json(200, reply));
        const auto answer = client().completeChat(question(), std::nullopt, QStringLiteral("chat"));
        ASSERT_FALSE(answer.ok());
        ASSERT_NE(answer.error().as<NyraError>(), nullptr);
        EXPECT_EQ(*answer.error().as<NyraError>(), NyraError::invalidResponse());
        EXPECT_EQ(answer.error().description(), QStringLiteral("AI 응답을 해석하지 못했어요."));
    }
}

TEST_F(ChatCompletionsTest, CancellingFromAnotherThreadStopsAtTheNextLine)
{
    // A long answer that would keep coming; the cancel lands between the first and second delta.
    server.enqueueChat(FakeOpenAIServer::trickle(
        {QStringLiteral("하나"), QStringLiteral("둘"), QStringLiteral("셋")}, 100,
        ScriptedReply::Ending::stall));
    CancellationToken token;
    QStringList deltas;
    const auto answer = client().streamAnswer(
        question(),
        [&](const QString &delta) {
            deltas.append(delta);
            if (deltas.size() == 1)
                std::thread([token] { token.cancel(); }).join();
        },
        token);
    ASSERT_FALSE(answer.ok());
    EXPECT_TRUE(answer.error().isCancelled());
    EXPECT_EQ(deltas, QStringList{QStringLiteral("하나")});

    // A cancel while the server is silent ends the call as well.
    server.enqueueChat(FakeOpenAIServer::streamedAnswer({QStringLiteral("하나")},
                                                        ScriptedReply::Ending::stall));
    CancellationToken later;
    std::thread canceller;
    deltas.clear();
    const auto silent = client().streamAnswer(
        question(),
        [&](const QString &delta) {
            deltas.append(delta);
            canceller = std::thread([later] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                later.cancel();
            });
        },
        later);
    canceller.join();
    ASSERT_FALSE(silent.ok());
    EXPECT_TRUE(silent.error().isCancelled());
    EXPECT_EQ(deltas, QStringList{QStringLiteral("하나")});
}

TEST_F(ChatCompletionsTest, IdleTimeOutCutsOnlyASilentStream)
{
    ChatCompletionsClient chat = client();
    chat.setIdleTimeoutSeconds(1);

    // Longer as a whole than the idle time-out, but never silent for that long.
    QStringList pieces;
    for (int i = 0; i < 12; ++i)
        pieces.append(QString::number(i));
    server.enqueueChat(FakeOpenAIServer::trickle(pieces, 300));
    QStringList deltas;
    const auto flowing = stream(chat, deltas);
    ASSERT_TRUE(flowing.ok()) << flowing.error().description().toStdString();
    EXPECT_EQ(flowing.value(), pieces.join(QString()));

    server.enqueueChat(FakeOpenAIServer::streamedAnswer({QStringLiteral("처음")},
                                                        ScriptedReply::Ending::stall));
    deltas.clear();
    const auto stalled = stream(chat, deltas);
    ASSERT_FALSE(stalled.ok());
    ASSERT_NE(stalled.error().as<HttpError>(), nullptr);
    EXPECT_EQ(stalled.error().as<HttpError>()->kind, HttpError::Kind::timedOut);
    EXPECT_EQ(deltas, QStringList{QStringLiteral("처음")});
}

TEST_F(ChatCompletionsTest, BrokenTransfersFailAfterTheDeltasThatArrived)
{
    server.enqueueChat(FakeOpenAIServer::streamedAnswer({QStringLiteral("앞부분")},
                                                        ScriptedReply::Ending::drop));
    QStringList deltas;
    const auto dropped = stream(client(), deltas);
    ASSERT_FALSE(dropped.ok());
    ASSERT_NE(dropped.error().as<HttpError>(), nullptr);
    EXPECT_EQ(dropped.error().as<HttpError>()->kind, HttpError::Kind::network);
    EXPECT_FALSE(dropped.error().description().isEmpty());
    EXPECT_EQ(deltas, QStringList{QStringLiteral("앞부분")});

    // A data line that never ends is refused at its cap instead of being assembled forever.
    ScriptedReply endless = FakeOpenAIServer::rawStream(
        "data: " + FakeOpenAIServer::deltaEvent(QStringLiteral("가")) + "\ndata: "
        + QByteArray(maxStreamLineBytes + 16, 'x'));
    endless.ending = ScriptedReply::Ending::stall;
    server.enqueueChat(endless);
    deltas.clear();
    const auto overlong = stream(client(), deltas);
    ASSERT_FALSE(overlong.ok());
    ASSERT_NE(overlong.error().as<HttpError>(), nullptr);
    EXPECT_EQ(overlong.error().as<HttpError>()->kind, HttpError::Kind::tooLarge);
    EXPECT_EQ(deltas, QStringList{QStringLiteral("가")});

    test::ClosedPort closed;
    ASSERT_TRUE(closed.reserve(0));
    AIRoute nowhere = ownKeyRoute();
    nowhere.endpoint = QUrl(closed.baseUrl() + FakeOpenAIServer::chatPath);
    const auto unreachable = ChatCompletionsClient(nowhere, reports.path())
                                 .completeChat(question(), std::nullopt, QStringLiteral("chat"));
    ASSERT_FALSE(unreachable.ok());
    ASSERT_NE(unreachable.error().as<HttpError>(), nullptr);
    EXPECT_EQ(unreachable.error().as<HttpError>()->kind, HttpError::Kind::network);
}

} // namespace
} // namespace quorlin::services
