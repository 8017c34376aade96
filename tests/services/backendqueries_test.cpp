#include "services/backendqueries.h"

#include "support/fakebackendserver.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace quorlin::services {
namespace {

using test::FakeBackendServer;

const QDateTime kQueryNow = QDateTime::fromString(QStringLiteral("2030-01-15T12:00:00Z"), Qt::ISODate);
const char *kPlans = R"([{"id":"free","name":"무료","monthly_token_limit":1000,"daily_request_limit":20},
                          {"id":"pro","name":"프로","monthly_cost_limit_micros":"2000000"}])";

class BackendQueriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_config.baseUrl = QUrl(m_server.baseUrl());
        m_config.publicKey = QStringLiteral("public-key");
    }

    void serveUsage(const std::string &profile)
    {
        m_server.setReply(FakeBackendServer::plans, {200, kPlans});
        m_server.setReply(FakeBackendServer::profile, {200, profile});
        m_server.setReply(FakeBackendServer::usageSummary,
                          {200, R"([{"month_tokens":10,"day_requests":2,"month_cost_micros":500000}])"});
    }

    FakeBackendServer m_server;
    BackendConfig m_config;
};

TEST_F(BackendQueriesTest, FetchPlanUsageCombinesTheThreeQueries)
{
    serveUsage(R"([{"plan_id":"pro","plan_expires_at":"2031-05-01T09:00:00Z"}])");
    const BackendQueries queries(m_config);
    const auto usage = queries.fetchPlanUsage(QStringLiteral("tok"), QStringLiteral("user-1"), kQueryNow);
    ASSERT_TRUE(usage.ok()) << usage.error().description().toStdString();
    EXPECT_EQ(usage->planName, QStringLiteral("프로"));
    EXPECT_EQ(usage->monthlyCostLimitMicros, 2000000);
    EXPECT_EQ(usage->monthCostMicros, 500000);
    EXPECT_EQ(usage->dayRequests, 2);
    EXPECT_EQ(usage->monthFraction(), 0.25);

    for (const std::string &route : {FakeBackendServer::plans, FakeBackendServer::profile,
                                     FakeBackendServer::usageSummary}) {
        SCOPED_TRACE(route);
        const auto requests = m_server.requests(route);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].header("apikey"), "public-key");
        EXPECT_EQ(requests[0].header("authorization"), "Bearer tok");
    }
    const auto plan = m_server.requests(FakeBackendServer::plans)[0];
    EXPECT_EQ(plan.method, "GET");
    EXPECT_EQ(plan.header("content-type"), "");
    EXPECT_EQ(plan.param("select"),
              "id,name,monthly_token_limit,monthly_cost_limit_micros,daily_request_limit");
    const auto summary = m_server.requests(FakeBackendServer::usageSummary)[0];
    EXPECT_EQ(summary.method, "POST");
    EXPECT_EQ(summary.header("content-type"), "application/json");
    EXPECT_EQ(summary.body, R"({"p_user":"user-1"})");
}

TEST_F(BackendQueriesTest, UserIdIsEncodedIntoTheProfileFilter)
{
    serveUsage("[]");
    const QString userId = QStringLiteral("a&id=eq.b,c d+é#x");
    const BackendQueries queries(m_config);
    ASSERT_TRUE(queries.fetchPlanUsage(QStringLiteral("tok"), userId, kQueryNow).ok());
    const auto profile = m_server.requests(FakeBackendServer::profile);
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(profile[0].params.size(), 2u);
    EXPECT_EQ(profile[0].param("select"), "plan_id,plan_expires_at");
    EXPECT_EQ(profile[0].param("id"), "eq." + userId.toStdString());
}

TEST_F(BackendQueriesTest, FailuresBecomePlanUsageErrors)
{
    struct Case {
        const char *name;
        std::string route;
        FakeBackendServer::Reply reply;
        QString description;
    };
    const Case cases[] = {
        {"401 with message", FakeBackendServer::plans, {401, R"({"message":"JWT expired"})"},
         QStringLiteral("사용량을 읽지 못했어요(401).\n(JWT expired)")},
        {"500 html", FakeBackendServer::plans, {500, "<html>oops</html>", "text/html"},
         QStringLiteral("사용량을 읽지 못했어요(500).")},
        {"message not a string", FakeBackendServer::plans, {403, R"({"message":5})"},
         QStringLiteral("사용량을 읽지 못했어요(403).")},
        {"profile fails", FakeBackendServer::profile, {502, R"({"message":"bad gateway"})"},
         QStringLiteral("사용량을 읽지 못했어요(502).\n(bad gateway)")},
        {"usage fails", FakeBackendServer::usageSummary, {503, ""},
         QStringLiteral("사용량을 읽지 못했어요(503).")},
        {"plans object", FakeBackendServer::plans, {200, R"({"id":"free"})"},
         QStringLiteral("사용량 응답을 해석하지 못했어요.")},
        {"plans not json", FakeBackendServer::plans, {200, "ok", "text/plain"},
         QStringLiteral("사용량 응답을 해석하지 못했어요.")},
        {"no free plan", FakeBackendServer::plans, {200, R"([{"id":"pro"}])"},
         QStringLiteral("사용량 응답을 해석하지 못했어요.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serveUsage("[]");
        m_server.setReply(c.route, c.reply);
        const auto usage = BackendQueries(m_config).fetchPlanUsage(QStringLiteral("t"),
                                                                   QStringLiteral("u"), kQueryNow);
        ASSERT_FALSE(usage.ok());
        EXPECT_EQ(usage.error().description(), c.description);
    }
}

TEST_F(BackendQueriesTest, UnusableProfileAndUsageCountAsEmptyRows)
{
    serveUsage(R"({"plan_id":"pro"})");
    m_server.setReply(FakeBackendServer::usageSummary, {200, "[]"});
    const auto usage = BackendQueries(m_config).fetchPlanUsage(QStringLiteral("t"),
                                                               QStringLiteral("u"), kQueryNow);
    ASSERT_TRUE(usage.ok());
    EXPECT_EQ(usage->planId, QStringLiteral("free"));
    EXPECT_EQ(usage->monthlyTokenLimit, 1000);
    EXPECT_EQ(usage->monthTokens, 0);
}

TEST_F(BackendQueriesTest, ListsWithAnElementThatIsNoObjectCountAsEmptyRows)
{
    struct Case {
        const char *name;
        std::string profile;
        std::string usage;
        QString planId;
        qint64 monthTokens;
    };
    const Case cases[] = {
        {"rows", R"([{"plan_id":"pro"}])", R"([{"month_tokens":10}])", QStringLiteral("pro"), 10},
        {"profile list with a number", R"([{"plan_id":"pro"},5])", R"([{"month_tokens":10}])",
         QStringLiteral("free"), 10},
        {"usage list with a string", R"([{"plan_id":"pro"}])", R"([{"month_tokens":10},"x"])",
         QStringLiteral("pro"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serveUsage(c.profile);
        m_server.setReply(FakeBackendServer::usageSummary, {200, c.usage});
        const auto usage = BackendQueries(m_config).fetchPlanUsage(QStringLiteral("t"),
                                                                   QStringLiteral("u"), kQueryNow);
        ASSERT_TRUE(usage.ok());
        EXPECT_EQ(usage->planId, c.planId);
        EXPECT_EQ(usage->monthTokens, c.monthTokens);
    }
}

TEST_F(BackendQueriesTest, NetworkDownIsUnreachable)
{
    m_server.stop();
    const auto usage = BackendQueries(m_config).fetchPlanUsage(QStringLiteral("t"),
                                                               QStringLiteral("u"), kQueryNow);
    ASSERT_FALSE(usage.ok());
    EXPECT_EQ(usage.error().kind(), PlanUsageError::Kind::unreachable);
    EXPECT_EQ(usage.error().description(),
              QStringLiteral("사용량을 읽지 못했어요. 네트워크를 확인해 주세요."));
}

TEST(BackendUrlTest, BuildsAuthAndRestAddresses)
{
    BackendConfig config;
    config.baseUrl = QUrl(QStringLiteral("https://backend.example"));
    const BackendQueries queries(config);
    EXPECT_EQ(queries.authEndpointURL(QStringLiteral("authorize")).toString(),
              QStringLiteral("https://backend.example/auth/v1/authorize"));
    const QUrl token = queries.authEndpointURL(
        QStringLiteral("token"), {{QStringLiteral("grant_type"), QStringLiteral("a&b=c+d")}});
    EXPECT_EQ(QUrlQuery(token).queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded),
              QStringLiteral("a&b=c+d"));
    EXPECT_EQ(queries.backendRESTRequest(QStringLiteral("plan")).toString(),
              QStringLiteral("https://backend.example/rest/v1/plan"));
    EXPECT_FALSE(queries.backendRESTRequest(QStringLiteral("plan")).hasQuery());
    EXPECT_EQ(queries.backendRESTRequest(QStringLiteral("profile"), QStringLiteral("id=eq.a%26b"))
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("https://backend.example/rest/v1/profile?id=eq.a%26b"));
}

} // namespace
} // namespace quorlin::services
