#include "app/linkrelay.h"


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

using Delivery = LinkRelay::Delivery;

class LinkRelayTest : public ::testing::Test {
protected:
    QString serverName() const { return m_dir.path() + QStringLiteral("/links"); }

    // The second start's call blocks, so it runs on its own thread while this one serves.
    LinkRelay::Delivery sendFromSecondStart(const QString &link)
    {
        std::future<LinkRelay::Delivery> sent = std::async(std::launch::async, [link, name = serverName()] {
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
    EXPECT_EQ(sendFromSecondStart(link), Delivery::accepted);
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
    EXPECT_EQ(LinkRelay::sendToRunningInstance(QStringLiteral("quorlin://auth/callback"), serverName()),
              Delivery::noInstance);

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

    // Every line is answered, so a second start never takes itself for the only instance.
    const struct {
        QString link;
        Delivery expected;
    } cases[] = {
        {QStringLiteral("https://example.com/?code=1"), Delivery::refused},
        {QStringLiteral("quorlin://auth/callback?code=%zz bad"), Delivery::refused},
        {QStringLiteral("quorlin:") + QString(10 * 1024, QLatin1Char('a')), Delivery::refused},
        {QStringLiteral("quorlin:") + QString(LinkRelay::maxLinkBytes - 8, QLatin1Char('a')),
         Delivery::accepted},
        {QStringLiteral("quorlin://auth/callback?code=ok"), Delivery::accepted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link.left(40).toStdString());
        EXPECT_EQ(sendFromSecondStart(c.link), c.expected);
    }
    ASSERT_TRUE(received.count() == 2 || received.wait(60000));
    EXPECT_EQ(received.count(), 2);
    EXPECT_EQ(received.at(1).at(0).toUrl(), QUrl(QStringLiteral("quorlin://auth/callback?code=ok")));
}

// Another sender than the program's own second start: a line that never ends within the cap is
// refused with an answer instead of the connection being cut.
TEST_F(LinkRelayTest, OverlongLineFromAnySenderIsRefusedWithAnAnswer)
{
    LinkRelay running(serverName());
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &LinkRelay::linkReceived);

    for (const QByteArray &line : {QByteArray("quorlin:") + QByteArray(10 * 1024, 'a') + '\n',
                                   QByteArray("quorlin:") + QByteArray(10 * 1024, 'a')}) {
        std::future<QByteArray> answer = std::async(std::launch::async, [line, name = serverName()] {
            QLocalSocket socket;
            socket.connectToServer(name);
            if (!socket.waitForConnected(5000))
                return QByteArray("no connection");
            socket.write(line);
            socket.waitForBytesWritten(5000);
            while (!socket.canReadLine()) {
                if (!socket.waitForReadyRead(5000))
                    return QByteArray("no answer");
            }
            return socket.readLine();
        });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            60000));
        EXPECT_EQ(answer.get(), QByteArray("refused\n"));
    }
    EXPECT_EQ(received.count(), 0);
}

} // namespace
} // namespace quorlin::app
