#include "services/accountdeletion.h"

#include "platform/eventbus.h"

#include "authfixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorlin::services {
namespace {

using test::FakeBackendServer;

class AccountDeletionTest : public testing::AuthFixture {};

TEST_F(AccountDeletionTest, DeletesTheAccountThenSignsOut)
{
    struct Case {
        const char *name;
        FakeBackendServer::Reply reply;
        std::optional<QString> result;
    };
    const Case cases[] = {
        {"500 without message", {500, ""},
         QStringLiteral("계정을 지우지 못했어요(500). 잠시 후 다시 시도해 주세요.")},
        {"refused with message", {403, R"({"message":"no"})"}, QStringLiteral("no")},
        {"signup code", {400, R"({"msg":"x","error_code":"signup_disabled"})"},
         QStringLiteral("지금은 새 계정을 만들 수 없어요.")},
        {"deleted", {204, ""}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeSession(3600);
        m_server.setReply(FakeBackendServer::deleteAccount, c.reply);
        QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);
        const auto result = deletion().deleteAccount();
        ASSERT_TRUE(testing::waitFor(result));
        EXPECT_EQ(result.result(), c.result);
        EXPECT_EQ(AuthSession::load(m_keychain).has_value(), c.result.has_value());
        EXPECT_EQ(controller().state().isSignedIn(), c.result.has_value());
        EXPECT_EQ(authEvents(posted), c.result ? 0 : 1);
    }
    const auto request = m_server.requests(FakeBackendServer::deleteAccount).back();
    EXPECT_EQ(request.header("authorization"), "Bearer access-old");
    EXPECT_EQ(request.header("apikey"), "public-key");

    // Without a session, nothing is sent.
    const auto noSession = deletion().deleteAccount();
    ASSERT_TRUE(testing::waitFor(noSession));
    EXPECT_EQ(noSession.result(),
              QStringLiteral("로그인이 만료돼 지우지 못했어요. 다시 로그인한 뒤 시도해 주세요."));
    EXPECT_EQ(m_server.requests(FakeBackendServer::deleteAccount).size(), 4u);

    storeSession(3600);
    m_server.stop();
    const auto offline = deletion().deleteAccount();
    ASSERT_TRUE(testing::waitFor(offline));
    EXPECT_EQ(offline.result(), QStringLiteral("네트워크가 끊겨 계정을 지우지 못했어요."));
    EXPECT_TRUE(AuthSession::load(m_keychain));
}

} // namespace
} // namespace quorlin::services
