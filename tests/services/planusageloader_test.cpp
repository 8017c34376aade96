#include "services/planusageloader.h"


#include "authfixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorlin::services {
namespace {

using test::FakeBackendServer;

class PlanUsageLoaderTest : public testing::AuthFixture {};

TEST_F(PlanUsageLoaderTest, LoadsTheSignedInUsersPlan)
{
    // Signed out: nothing is sent.
    ASSERT_TRUE(testing::waitFor(usageLoader().loadUsage()));
    EXPECT_EQ(usageLoader().usage(), std::nullopt);
    EXPECT_TRUE(m_server.requests(FakeBackendServer::plans).empty());

    storeSession(3600);
    resetController();
    m_server.setReply(FakeBackendServer::plans, {200, R"([{"id":"free","name":"무료","monthly_token_limit":100}])"});
    m_server.setReply(FakeBackendServer::profile, {200, "[]"});
    m_server.setReply(FakeBackendServer::usageSummary, {200, R"([{"month_tokens":25}])"});
    QSignalSpy loading(&usageLoader(), &PlanUsageLoader::loadingUsageChanged);
    ASSERT_TRUE(testing::waitFor(usageLoader().loadUsage()));
    ASSERT_TRUE(usageLoader().usage());
    EXPECT_EQ(usageLoader().usage()->monthFraction(), 0.25);
    EXPECT_EQ(usageLoader().usageError(), std::nullopt);
    EXPECT_FALSE(usageLoader().isLoadingUsage());
    EXPECT_EQ(loading.count(), 2);
    EXPECT_EQ(m_server.requests(FakeBackendServer::profile)[0].param("id"), "eq.user-1");
    EXPECT_EQ(m_server.requests(FakeBackendServer::plans)[0].header("authorization"), "Bearer access-old");

    m_server.setReply(FakeBackendServer::plans, {401, R"({"message":"JWT expired"})"});
    ASSERT_TRUE(testing::waitFor(usageLoader().loadUsage()));
    EXPECT_EQ(usageLoader().usage(), std::nullopt);
    EXPECT_EQ(usageLoader().usageError(), QStringLiteral("사용량을 읽지 못했어요(401).\n(JWT expired)"));

    // A token that cannot be refreshed.
    storeSession(10);
    m_server.setReply(FakeBackendServer::refreshGrant, {503, ""});
    ASSERT_TRUE(testing::waitFor(usageLoader().loadUsage()));
    EXPECT_EQ(usageLoader().usageError(), QStringLiteral("로그인 세션을 확인하지 못했어요."));

    // Authorizing: the usage is cleared and nothing is asked.
    storeSession(3600);
    m_server.setReply(FakeBackendServer::plans, {200, R"([{"id":"free"}])"});
    ASSERT_TRUE(testing::waitFor(usageLoader().loadUsage()));
    ASSERT_TRUE(usageLoader().usage());
    const size_t asked = m_server.requests(FakeBackendServer::plans).size();
    controller().startSignIn();
    ASSERT_TRUE(testing::waitFor(usageLoader().loadUsage()));
    EXPECT_EQ(usageLoader().usage(), std::nullopt);
    EXPECT_EQ(m_server.requests(FakeBackendServer::plans).size(), asked);
}

TEST_F(PlanUsageLoaderTest, SignOutTakesTheUsageAndItsMessageAlong)
{
    m_server.setReply(FakeBackendServer::profile, {200, "[]"});
    m_server.setReply(FakeBackendServer::usageSummary, {200, "[]"});
    for (const FakeBackendServer::Reply &plans :
         {FakeBackendServer::Reply{200, R"([{"id":"free"}])"}, FakeBackendServer::Reply{500, ""}}) {
        SCOPED_TRACE(plans.status);
        storeSession(3600);
        resetController();
        m_server.setReply(FakeBackendServer::plans, plans);
        ASSERT_TRUE(testing::waitFor(usageLoader().loadUsage()));
        ASSERT_TRUE(usageLoader().usage() || usageLoader().usageError());
        QSignalSpy changed(&usageLoader(), &PlanUsageLoader::usageChanged);
        QSignalSpy errorChanged(&usageLoader(), &PlanUsageLoader::usageErrorChanged);
        controller().signOut();
        EXPECT_EQ(usageLoader().usage(), std::nullopt);
        EXPECT_EQ(usageLoader().usageError(), std::nullopt);
        EXPECT_EQ(changed.count() + errorChanged.count(), 1);
    }
}

} // namespace
} // namespace quorlin::services
