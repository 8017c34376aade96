#include "services/aikeycheck.h"
#include "services/backendconfig.h"

#include "support/closedport.h"
#include "support/fakeopenaiserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quorlin::services {
namespace {

using test::FakeOpenAIServer;
using test::ScriptedReply;
using Kind = AIKeyCheck::Result::Kind;

const QString modelText =
    QStringLiteral("이 키로는 gpt-6-nyra 을 쓸 수 없어요. OpenAI 계정에서 모델 접근 권한을 확인해 주세요.");

class AIKeyCheckTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    AIKeyCheck::Result check(const QString &key = QStringLiteral("sk-test"))
    {
        return AIKeyCheck::check(server.chatCompletionsUrl(), key, QStringLiteral("gpt-6-nyra"));
    }

    FakeOpenAIServer server;
};

TEST_F(AIKeyCheckTest, SendsOneMinimalRequestWithTheKeyUntrimmed)
{
    server.enqueueChat(ScriptedReply::json(200, FakeOpenAIServer::completion("p")));
    // Trailing blanks cannot survive HTTP's own header rules, so only a leading one is checked.
    EXPECT_EQ(check(QStringLiteral(" sk-a")), AIKeyCheck::Result::ok());

    const auto requests = server.chatRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer  sk-a");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(requests[0].body).object();
    EXPECT_EQ(body.size(), 3);
    EXPECT_EQ(body.value("model").toString(), QStringLiteral("gpt-6-nyra"));
    EXPECT_EQ(body.value("max_completion_tokens").toInt(), 1);
    const QJsonArray messages = body.value("messages").toArray();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].toObject(),
              (QJsonObject{{"role", QStringLiteral("user")}, {"content", QStringLiteral("ping")}}));
}

TEST_F(AIKeyCheckTest, ClassifiesTheAnswerByStatus)
{
    struct Case {
        int status;
        QByteArray body;
        AIKeyCheck::Result expected;
    };
    const Case cases[] = {
        {200, "not json at all", AIKeyCheck::Result::ok()},
        {204, "", AIKeyCheck::Result::ok()},
        {403, "", {Kind::modelUnavailable, modelText}},
        {404, FakeOpenAIServer::errorBody("The model does not exist"),
         {Kind::modelUnavailable, modelText}},
        {429, FakeOpenAIServer::errorBody("slow down"),
         {Kind::inconclusive,
          QStringLiteral("사용량 한도에 걸려 확인을 마치지 못했어요. 키 자체는 유효해요.")}},
        {401, FakeOpenAIServer::errorBody("Incorrect API key provided", "invalid_api_key"),
         {Kind::rejected, QStringLiteral("키가 거부되었어요. 값을 다시 확인해 주세요.")}},
        {400, FakeOpenAIServer::errorBody("bad param"),
         {Kind::inconclusive, QStringLiteral("확인 중 오류가 발생했어요(400): bad param")}},
        {400, "<html>oops</html>",
         {Kind::inconclusive, QStringLiteral("확인 중 오류가 발생했어요(400).")}},
        {500, R"({"message":"top level only"})",
         {Kind::inconclusive, QStringLiteral("확인 중 오류가 발생했어요(500).")}},
        {503, QByteArray(200 * 1024, '{'),
         {Kind::inconclusive, QStringLiteral("확인 중 오류가 발생했어요(503).")}},
    };
    for (const Case &c : cases)
        server.enqueueChat(ScriptedReply::json(c.status, c.body));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const AIKeyCheck::Result result = check();
        EXPECT_EQ(result.kind, c.expected.kind);
        EXPECT_EQ(result.message.toStdString(), c.expected.message.toStdString());
    }
}

TEST_F(AIKeyCheckTest, ModelTextNamesTheModelPassedIn)
{
    server.enqueueChat(ScriptedReply::json(404, ""));
    const AIKeyCheck::Result result =
        AIKeyCheck::check(server.chatCompletionsUrl(), QStringLiteral("k"), QStringLiteral("m-1"));
    EXPECT_EQ(result, (AIKeyCheck::Result{Kind::modelUnavailable,
                                          QStringLiteral("이 키로는 m-1 을 쓸 수 없어요. OpenAI "
                                                         "계정에서 모델 접근 권한을 확인해 주세요.")}));
}

TEST_F(AIKeyCheckTest, DefaultEndpointFollowsTheConfiguredOpenAIBase)
{
    qputenv("QUORLIN_OPENAI_BASE_URL", server.baseUrl().toUtf8());
    server.enqueueChat(ScriptedReply::json(401, ""));
    const AIKeyCheck::Result result = AIKeyCheck::check(QStringLiteral("k"), QStringLiteral("m"));
    qunsetenv("QUORLIN_OPENAI_BASE_URL");
    EXPECT_EQ(result.kind, Kind::rejected);
    EXPECT_EQ(server.chatRequests().size(), 1);

    // Made once: a later change of the configuration leaves the endpoint as it was.
    qputenv("QUORLIN_OPENAI_BASE_URL", "http://127.0.0.1:1");
    const QUrl kept = AIKeyCheck::endpoint();
    qunsetenv("QUORLIN_OPENAI_BASE_URL");
    EXPECT_EQ(kept, server.chatCompletionsUrl());
}

TEST_F(AIKeyCheckTest, OpenAIBaseWithOrWithoutVersionReachesChatCompletions)
{
    const QString base = server.baseUrl();
    const QString forms[] = {base, base + "/", base + "/v1", base + "/v1/"};
    for (const QString &form : forms) {
        SCOPED_TRACE(form.toStdString());
        const qsizetype before = server.chatRequests().size();
        server.enqueueChat(ScriptedReply::json(200, FakeOpenAIServer::completion("p")));
        qputenv("QUORLIN_OPENAI_BASE_URL", form.toUtf8());
        const QUrl endpoint = openAIChatCompletionsUrl();
        qunsetenv("QUORLIN_OPENAI_BASE_URL");
        EXPECT_EQ(AIKeyCheck::check(endpoint, QStringLiteral("k"), QStringLiteral("m")).kind, Kind::ok);
        EXPECT_EQ(server.chatRequests().size(), before + 1);
    }
}

TEST(AIKeyCheckNetworkTest, NoServerIsInconclusive)
{
    test::ClosedPort closed;
    ASSERT_TRUE(closed.reserve(0));
    const QUrl endpoint(closed.baseUrl() + FakeOpenAIServer::chatPath);
    const AIKeyCheck::Result result =
        AIKeyCheck::check(endpoint, QStringLiteral("k"), QStringLiteral("gpt-6-nyra"));
    EXPECT_EQ(result,
              (AIKeyCheck::Result{Kind::inconclusive,
                                  QStringLiteral("키를 확인하지 못했어요. 네트워크를 확인해 주세요.")}));
}

TEST(AIKeyCheckErrorMessageTest, ReadsOnlyANonEmptyNestedMessage)
{
    const std::pair<QByteArray, std::optional<QString>> cases[] = {
        {R"({"error":{"message":"m"}})", QStringLiteral("m")},
        {R"({"error":{"message":""}})", std::nullopt},
        {R"({"error":{"message":5}})", std::nullopt},
        {R"({"error":"m"})", std::nullopt},
        {R"({"message":"m"})", std::nullopt},
        {R"([{"error":{"message":"m"}}])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[body, expected] : cases) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_EQ(AIKeyCheck::errorMessage(body), expected);
    }
}

TEST(AIKeyCheckResultTest, EqualOnlyWithTheSameCaseAndText)
{
    EXPECT_EQ(AIKeyCheck::Result::ok(), AIKeyCheck::Result::ok());
    EXPECT_FALSE((AIKeyCheck::Result{Kind::rejected, "a"}) == (AIKeyCheck::Result{Kind::rejected, "b"}));
    EXPECT_FALSE((AIKeyCheck::Result{Kind::rejected, "a"})
                 == (AIKeyCheck::Result{Kind::inconclusive, "a"}));
}

} // namespace
} // namespace quorlin::services
