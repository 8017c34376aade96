#include "app/linkrelay.h"

#include "services/authcontroller.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace quorlin::app {
namespace {

class LinkRelayTest : public ::testing::Test {
protected:
    QString serverName() const { return m_dir.path() + QStringLiteral("/links"); }

    // The second start's call blocks, so it runs on its own thread while this one serves.
    bool sendFromSecondStart(const QString &link)
    {
        std::future<bool> sent = std::async(std::launch::async, [link, name = serverName()] {
            return LinkRelay::sendToRunningInstance(link, name);
        });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            60000));
        return sent.get();
    }

    QTemporaryDir m_dir;
};

TEST(LinkArgumentTest, FindsTheFirstQuorlinArgument)
{
    EXPECT_EQ(LinkRelay::linkArgument({"quorlin", "--x", "quorlin://auth/callback?code=1", "quorlin:b"}),
              QStringLiteral("quorlin://auth/callback?code=1"));
    EXPECT_EQ(LinkRelay::linkArgument({"quorlin:first-is-the-program"}), std::nullopt);
    EXPECT_EQ(LinkRelay::linkArgument({"quorlin", "https://example.com"}), std::nullopt);
}

TEST_F(LinkRelayTest, SecondStartHandsItsLinkToTheRunningInstance)
{
    LinkRelay running(serverName());
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &LinkRelay::linkReceived);

    const QString link = QStringLiteral("quorlin://auth/callback?code=abc#x=%2B");
    EXPECT_TRUE(sendFromSecondStart(link));
    ASSERT_TRUE(received.count() == 1 || received.wait(60000));
    EXPECT_EQ(received.at(0).at(0).toUrl(), QUrl(link));

    // Only the user may connect to the socket.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(serverName()).permissions() & others, QFile::Permissions());

    // A further start does not take over from the running instance.
    LinkRelay second(serverName());
    EXPECT_FALSE(second.listen());
}

TEST_F(LinkRelayTest, WithoutARunningInstanceNothingIsDelivered)
{
    EXPECT_FALSE(LinkRelay::sendToRunningInstance(QStringLiteral("quorlin://auth/callback"), serverName()));

    // A socket file left by an instance that crashed does not block the next one.
    QFile stale(serverName());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    LinkRelay relay(serverName());
    EXPECT_TRUE(relay.listen());
}

TEST_F(LinkRelayTest, OnlyQuorlinLinksArePassedOn)
{
    LinkRelay running(serverName());
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &LinkRelay::linkReceived);

    EXPECT_TRUE(sendFromSecondStart(QStringLiteral("https://example.com/?code=1")));
    EXPECT_TRUE(sendFromSecondStart(QStringLiteral("quorlin://auth/callback?code=%zz bad")));
    // A line longer than any link is cut off without an answer.
    EXPECT_FALSE(sendFromSecondStart(QStringLiteral("quorlin:") + QString(LinkRelay::maxLinkBytes + 10, QLatin1Char('a'))));
    EXPECT_TRUE(sendFromSecondStart(QStringLiteral("quorlin://auth/callback?code=ok")));
    ASSERT_TRUE(received.count() == 1 || received.wait(60000));
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toUrl(), QUrl(QStringLiteral("quorlin://auth/callback?code=ok")));
}

TEST_F(LinkRelayTest, LinksReachTheSignIn)
{
    services::AuthKeychain keychain;
    keychain.sessionAccount = QStringLiteral("test_relay_session_") + m_dir.path().section('/', -1);
    keychain.verifierAccount = QStringLiteral("test_relay_verifier_") + m_dir.path().section('/', -1);
    services::AuthController auth(services::BackendConfig{}, {}, keychain);
    LinkRelay running(serverName());
    ASSERT_TRUE(running.listen());

    // The link of this start itself, then one handed over by a second start.
    routeLinksToSignIn(running, auth,
                       {QStringLiteral("quorlin"), QStringLiteral("quorlin://auth/callback?error=first")});
    EXPECT_EQ(auth.lastError(), QStringLiteral("first"));
    EXPECT_TRUE(sendFromSecondStart(QStringLiteral("quorlin://auth/callback#error=second")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth.lastError() == QStringLiteral("second"); }, 60000));
}

} // namespace
} // namespace quorlin::app
