#include "app/linkrelay.h"

#include "support/logcapture.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <utility>

namespace quorlin::app {
namespace {

using Delivery = LinkRelay::Delivery;
using Listening = LinkRelay::Listening;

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
    ASSERT_EQ(running.listen(), Listening::listening);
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
    EXPECT_EQ(second.listen(), Listening::otherInstance);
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
    EXPECT_EQ(relay.listen(), Listening::listening);
}

// A start without a link asks the running instance to show itself; nothing reaches the sign-in.
TEST_F(LinkRelayTest, AStartWithoutALinkAsksTheInstanceToShowItself)
{
    LinkRelay running(serverName());
    ASSERT_EQ(running.listen(), Listening::listening);
    QSignalSpy shows(&running, &LinkRelay::activateRequested);
    QSignalSpy links(&running, &LinkRelay::linkReceived);

    EXPECT_EQ(sendFromSecondStart(QString(LinkRelay::activateRequest)), Delivery::accepted);
    ASSERT_TRUE(shows.count() == 1 || shows.wait(60000));
    EXPECT_EQ(links.count(), 0);
}

// Each start chooses its role before it opens anything: the first becomes the instance, a later
// one hands its request over, with or without a link, and ends with the instance's answer.
TEST_F(LinkRelayTest, ALaterStartHandsItsRequestOverAndEnds)
{
    LinkRelay first(serverName());
    EXPECT_EQ(LinkRelay::becomeInstanceOrHandOver(first, {QStringLiteral("quorlin")}), std::nullopt);
    ASSERT_TRUE(first.isListening());
    QSignalSpy shows(&first, &LinkRelay::activateRequested);
    QSignalSpy links(&first, &LinkRelay::linkReceived);

    const struct {
        QStringList arguments;
        std::optional<int> status;
    } cases[] = {
        {{QStringLiteral("quorlin")}, 0},
        {{QStringLiteral("quorlin"), QStringLiteral("--x"), QStringLiteral("quorlin://auth/callback?code=1")}, 0},
        {{QStringLiteral("quorlin"), QStringLiteral("quorlin://auth/callback?code=%zz bad")}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        std::future<std::optional<int>> later =
            std::async(std::launch::async, [arguments = c.arguments, name = serverName()] {
                LinkRelay relay(name);
                const std::optional<int> status = LinkRelay::becomeInstanceOrHandOver(relay, arguments);
                EXPECT_FALSE(relay.isListening());
                return status;
            });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
        EXPECT_EQ(later.get(), c.status);
    }
    QTest::qWait(0);
    EXPECT_EQ(shows.count(), 1);
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.at(0).at(0).toUrl(), QUrl(QStringLiteral("quorlin://auth/callback?code=1")));
}

// An instance that is ending (its relay closed, its lock still held) is waited for, never run
// beside and never given up on: the start tells the user once the wait has passed its notice
// time, and becomes the instance as soon as the ending one lets go; only a start told to end
// meanwhile gives up. Before, every start gave up after a few seconds and told nobody.
TEST_F(LinkRelayTest, AStartWaitsForAnEndingInstanceAndTellsTheUser)
{
    const struct {
        const char *name;
        bool toldToEnd;
        std::optional<int> status;
        const char *line;
    } cases[] = {
        {"the ending instance lets go", false, std::nullopt, "[Quorlin] The earlier Quorlin has ended: starting"},
        {"the start is told to end", true, 1,
         "[Quorlin] Quorlin is already running but does not answer: this start ends"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        auto ending = std::make_unique<LinkRelay>(serverName());
        ASSERT_EQ(ending->listen(), Listening::listening);
        ending->close();
        std::atomic<int> shown{0};
        std::atomic<int> hidden{0};
        std::atomic<bool> toldToEnd{false};
        std::future<std::pair<std::optional<int>, bool>> later =
            std::async(std::launch::async, [&, name = serverName()] {
                LinkRelay relay(name);
                LinkRelay::EndingWait wait;
                wait.noticeAfter = std::chrono::milliseconds(0);
                wait.showNotice = [&shown] { ++shown; };
                wait.hideNotice = [&hidden] { ++hidden; };
                wait.isEnding = [&toldToEnd] { return toldToEnd.load(); };
                const std::optional<int> status =
                    LinkRelay::becomeInstanceOrHandOver(relay, {QStringLiteral("quorlin")}, wait);
                return std::pair(status, relay.isListening());
            });
        const auto isOver = [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.load() > 0 || isOver(); }, 60000));
        // Told, and still waiting: it never runs beside the ending instance.
        EXPECT_FALSE(isOver());
        if (c.toldToEnd)
            toldToEnd = true;
        else
            ending.reset();
        ASSERT_TRUE(QTest::qWaitFor(isOver, 60000));
        const auto [status, listening] = later.get();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(listening, !c.status.has_value());
        EXPECT_EQ(shown.load(), 1);
        EXPECT_EQ(hidden.load(), 1);
        EXPECT_EQ(log.count(QString::fromUtf8(c.line)), 1);
    }
}

TEST_F(LinkRelayTest, OnlyQuorlinLinksArePassedOn)
{
    LinkRelay running(serverName());
    ASSERT_EQ(running.listen(), Listening::listening);
    QSignalSpy received(&running, &LinkRelay::linkReceived);
    QSignalSpy activations(&running, &LinkRelay::activateRequested);

    // Every line is answered, so a second start never takes itself for the only instance. A line
    // that is neither "activate" nor a link shows nothing.
    const struct {
        QString link;
        Delivery expected;
    } cases[] = {
        {QStringLiteral("https://example.com/?code=1"), Delivery::refused},
        {QStringLiteral("show"), Delivery::refused},
        {QStringLiteral("Activate"), Delivery::refused},
        {QStringLiteral("activate now"), Delivery::refused},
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
    EXPECT_EQ(activations.count(), 0);
}

// Another sender than the program's own second start: a line that never ends within the cap is
// refused with an answer instead of the connection being cut.
TEST_F(LinkRelayTest, OverlongLineFromAnySenderIsRefusedWithAnAnswer)
{
    LinkRelay running(serverName());
    ASSERT_EQ(running.listen(), Listening::listening);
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
