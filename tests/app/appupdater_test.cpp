/*
 * Drives AppUpdater through whole checks: a local HTTP server answers with a feed, the updater
 * fetches it and either makes an offer or logs why there is none. Time, the opening of pages and
 * the fetch address are handed in through the updater's Setup, so a day passes by advancing a
 * counter and no browser opens. Each test sets the served status, body or stall first, then builds
 * an updater and calls start(), which begins the first check if automatic checks are on. The
 * banner rule and the parsing of build numbers are tested apart, without a server.
 */
#include "app/appupdater.h"

#include "platform/settings.h"
#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/localhttpserver.h"
#include "support/logcapture.h"
#include "support/manualdelayedcalls.h"

#include <QSignalSpy>
#include <QTest>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quorlin::app {
namespace {

// This address is never contacted. It has to be https for the updater to count as configured, and
// the fixture's fetch keeps just its path, /feed.xml, which the local server answers.
constexpr auto feedAddress = "https://updates.example.org/feed.xml";

// The first item carries the arguments and the second is an old build 1, so an updater that read
// the wrong item would offer nothing or the wrong page. An empty argument leaves its element in
// place but empty.
QByteArray feedOf(const QString &version, const QString &build, const QString &link)
{
    return QStringLiteral("<?xml version=\"1.0\"?><rss><channel><title>Quorlin</title>"
                          "<item><version>%1</version><build>%2</build><link>%3</link></item>"
                          "<item><version>0.0.1</version><build>1</build>"
                          "<link>https://example.org/old</link></item></channel></rss>")
        .arg(version, build, link)
        .toUtf8();
}

// The updater against a feed served by a local server: the https feed address is fetched from
// the server's plain address (no TLS on 127.0.0.1), through the real HTTP client.
class AppUpdaterTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        m_server.server().Get("/feed.xml", [this](const httplib::Request &, httplib::Response &response) {
            // Counted before the stall, so a request whose client gives up early is still in the
            // count. The handler runs on a thread of the server, which is why the counter is
            // atomic.
            ++m_requests;
            if (m_stall)
                std::this_thread::sleep_for(std::chrono::milliseconds(m_stall));
            response.status = m_status;
            response.set_content(m_body.constData(), static_cast<size_t>(m_body.size()), "application/xml");
        });
        ASSERT_TRUE(m_server.start());
    }

    // By default the running build is 120 against the served 121, so a check finds an offer. A
    // timeout of 0 keeps the limit the updater passes to its fetch; another value replaces it.
    std::unique_ptr<AppUpdater> make(const QString &feed = QString::fromLatin1(feedAddress),
                                     const QString &build = QStringLiteral("120"), int timeout = 0)
    {
        AppUpdater::Setup setup;
        setup.feedUrl = feed;
        setup.version = QStringLiteral("1.2");
        setup.build = build;
        setup.calls = &m_calls;
        setup.openUrl = [this](const QUrl &url) { m_opened.append(url); };
        const QString local = m_server.baseUrl();
        // Holds copies of the server address and the timeout and not the fixture itself, so the
        // fetch shares no state with the test wherever it runs.
        setup.fetch = [local, timeout](const QUrl &url, int idle) {
            return AppUpdater::fetchFeed(QUrl(local + url.path()), timeout ? timeout : idle);
        };
        return std::make_unique<AppUpdater>(std::move(setup));
    }

    // Starts or checks and waits for the check's end.
    static bool waitForCheck(AppUpdater &updater, const std::function<void()> &action)
    {
        // The spy has to exist before the action, or a check that ends inside the call would be
        // missed. The count is read first because wait() returns true just for a signal that
        // arrives while it is waiting.
        QSignalSpy finished(&updater, &AppUpdater::checkFinished);
        action();
        return finished.count() > 0 || finished.wait(30000);
    }

    // Runs action, which must begin no check on updater. A check that began is still running
    // until its answer comes back through the event loop, or has counted its request by then:
    // once the queued work is done, neither may hold.
    void expectNoCheckFrom(AppUpdater &updater, const std::function<void()> &action)
    {
        const int before = m_requests;
        action();
        EXPECT_TRUE(quorlin::test::drainPostedEvents());
        EXPECT_TRUE(updater.canCheck());
        EXPECT_EQ(m_requests, before);
    }

    quorlin::test::ManualDelayedCalls m_calls;
    QList<QUrl> m_opened;
    std::atomic<int> m_requests{0};
    int m_status = 200;
    int m_stall = 0;
    QByteArray m_body = feedOf(QStringLiteral("1.3"), QStringLiteral("121"),
                               QStringLiteral("https://example.org/releases/1.3"));
    // Declared last, so it is destroyed first: its stop waits for a handler still stalling after
    // the test, which reads the members above.
    quorlin::test::LocalHttpServer m_server;
};

// Two builds that both parse are compared as numbers, and the banner shows for a greater one. If
// either does not parse, it shows whenever the texts differ. With nothing dismissed it shows.
TEST(AppUpdaterRules, BannerDecisionComparesNumbersElseTexts)
{
    struct Case {
        const char *available;
        std::optional<QString> dismissed;
        bool shown;
    };
    // "0120" and "120" are different texts but the same number, so that banner stays hidden; "+7"
    // reads as 7 and is below 8. "1.3" is no whole number, so against "120" the texts decide, and
    // they differ.
    const Case cases[] = {
        {"121", QStringLiteral("120"), true},
        {"120", QStringLiteral("120"), false},
        {"119", QStringLiteral("120"), false},
        {"120", QStringLiteral("0120"), false},
        {"8", QStringLiteral("+7"), true},
        {"1.2.0", QStringLiteral("1.2.0"), false},
        {"1.2.1", QStringLiteral("1.2.0"), true},
        {"1.3", QStringLiteral("120"), true},
        // Twenty digits overflow, so both are compared as texts.
        {"99999999999999999999", QStringLiteral("99999999999999999999"), false},
        {"99999999999999999999", QStringLiteral("1"), true},
        {"5", std::nullopt, true},
        {"-3", QStringLiteral("-4"), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppUpdater::shouldShowBanner(QString::fromLatin1(c.available), c.dismissed), c.shown)
            << c.available << " over " << c.dismissed.value_or(QStringLiteral("none")).toStdString();
    // A space in front or a sign without digits gives no number at all, not 0, so such a build
    // falls back to the comparison of texts.
    EXPECT_FALSE(AppUpdater::buildNumber(QStringLiteral(" 12")));
    EXPECT_FALSE(AppUpdater::buildNumber(QStringLiteral("+")));
    EXPECT_EQ(AppUpdater::buildNumber(QStringLiteral("-12")), -12);
}

TEST_F(AppUpdaterTest, ConfiguredOnlyForAnHttpsFeedAndVersionShowsQuestionMarks)
{
    // The scheme is judged on the address as written: upper-case HTTPS and a leading space leave
    // the updater as unconfigured as an empty address does.
    for (const QString &feed : {QString(), QStringLiteral("http://updates.example.org/feed.xml"),
                                QStringLiteral("HTTPS://updates.example.org/feed.xml"),
                                QStringLiteral(" https://updates.example.org/feed.xml")}) {
        const auto updater = make(feed);
        updater->start();
        updater->checkForUpdates();
        updater->setAutomaticallyChecksForUpdates(true);
        EXPECT_FALSE(updater->isConfigured()) << feed.toStdString();
        EXPECT_FALSE(updater->canCheck());
        EXPECT_FALSE(updater->isCommandEnabled());
        EXPECT_FALSE(updater->automaticallyChecksForUpdates());
        // Without a usable feed, turning automatic checks on is not stored either, so no setting
        // is left behind for a later, configured updater.
        EXPECT_FALSE(platform::Settings::contains(AppUpdater::autoCheckKey));
    }
    // Each updater, gone at the end of its turn, waited for any fetch it had started.
    EXPECT_EQ(m_requests, 0);

    EXPECT_TRUE(make()->isConfigured());
    EXPECT_EQ(make()->currentVersion(), QStringLiteral("1.2 (120)"));
    // Without a build number the version shows alone.
    EXPECT_EQ(make(QString::fromLatin1(feedAddress), QString())->currentVersion(), QStringLiteral("1.2"));
    // A default Setup has neither version nor build, and the question mark stands for the version.
    AppUpdater bare(AppUpdater::Setup{});
    EXPECT_EQ(bare.currentVersion(), QStringLiteral("?"));
}

TEST_F(AppUpdaterTest, StartChecksAndOffersANewerBuildWhosePageOpens)
{
    const auto updater = make();
    EXPECT_FALSE(updater->canCheck()); // not started yet
    EXPECT_FALSE(updater->isCommandEnabled());
    ASSERT_TRUE(waitForCheck(*updater, [&] { updater->start(); }));
    ASSERT_TRUE(updater->available());
    EXPECT_EQ(*updater->available(),
              (AppUpdater::Available{QStringLiteral("1.3"), QStringLiteral("121"),
                                     QUrl(QStringLiteral("https://example.org/releases/1.3"))}));
    EXPECT_TRUE(updater->canCheck());
    EXPECT_TRUE(updater->isCommandEnabled());

    // With an offer, a check opens the release page and fetches nothing.
    const int fetched = m_requests;
    updater->checkForUpdates();
    EXPECT_EQ(m_opened, QList<QUrl>{updater->available()->pageUrl});
    EXPECT_EQ(m_requests, fetched);

    // Dismissing stores the build; the banner rule then hides it.
    updater->dismissAvailable();
    EXPECT_EQ(AppUpdater::dismissedBuild(), QStringLiteral("121"));
    // The offer stays in available() after the dismissal, so it can still be read here; 121 is not
    // greater than the dismissed 121, which hides the banner.
    EXPECT_FALSE(AppUpdater::shouldShowBanner(updater->available()->build, AppUpdater::dismissedBuild()));
}

TEST_F(AppUpdaterTest, TheSameOrAnOlderBuildIsNotOffered)
{
    // The feed serves 121: once equal to the running build, once below it. An offer needs a
    // strictly greater build.
    for (const QString &running : {QStringLiteral("121"), QStringLiteral("500")}) {
        const auto updater = make(QString::fromLatin1(feedAddress), running);
        ASSERT_TRUE(waitForCheck(*updater, [&] { updater->start(); }));
        EXPECT_FALSE(updater->available()) << running.toStdString();
    }
}

TEST_F(AppUpdaterTest, UnusableFeedsOfferNothingWithOneLogLine)
{
    struct Case {
        const char *what;
        int status;
        QByteArray body;
    };
    // Each row spoils one thing. The 404 comes with a perfectly good feed, so the status alone
    // must rule it out, and the malformed one breaks off after a readable version.
    const Case cases[] = {
        {"404", 404, feedOf("1.3", "121", "https://example.org/r")},
        {"500", 500, QByteArray()},
        {"malformed XML", 200, QByteArray("<rss><channel><item><version>1.3</version>")},
        {"not XML", 200, QByteArray("{\"version\": \"1.3\"}")},
        {"missing version", 200, feedOf("", "121", "https://example.org/r")},
        {"build not decimal", 200, feedOf("1.3", "1.3.0", "https://example.org/r")},
        {"page over http", 200, feedOf("1.3", "121", "http://example.org/r")},
        {"page without address", 200, feedOf("1.3", "121", "")},
    };
    for (const Case &c : cases) {
        // Set before the updater exists, while no request is running, because the server's handler
        // reads both from its own thread.
        m_status = c.status;
        m_body = c.body;
        const auto updater = make();
        quorlin::test::LogCapture log;
        ASSERT_TRUE(waitForCheck(*updater, [&] { updater->start(); })) << c.what;
        EXPECT_FALSE(updater->available()) << c.what;
        EXPECT_EQ(log.lines().filter(QStringLiteral("Update check")).size(), 1) << c.what;
        // A failed check has to end like a good one, leaving the updater ready for the next.
        EXPECT_TRUE(updater->canCheck()) << c.what;
    }
}

TEST_F(AppUpdaterTest, ATimedOutFeedOffersNothing)
{
    // The server holds its answer for 6000 ms while the fetch is given a limit of 1, so the client
    // gives up first. The handler may still be sleeping when the test ends.
    m_stall = 6000;
    const auto updater = make(QString::fromLatin1(feedAddress), QStringLiteral("120"), 1);
    quorlin::test::LogCapture log;
    ASSERT_TRUE(waitForCheck(*updater, [&] { updater->start(); }));
    EXPECT_FALSE(updater->available());
    EXPECT_EQ(log.lines().filter(QStringLiteral("Update check")).size(), 1);
}

TEST_F(AppUpdaterTest, DailyChecksFollowTheAutomaticFlag)
{
    // Running the served build 121 keeps offers away. With an offer, checkForUpdates() would open
    // the page and the request counts below would not rise.
    const auto updater = make(QString::fromLatin1(feedAddress), QStringLiteral("121"));
    EXPECT_TRUE(updater->automaticallyChecksForUpdates());
    ASSERT_TRUE(waitForCheck(*updater, [&] { updater->start(); }));
    EXPECT_EQ(m_requests, 1);

    // Advancing the manual clock by one interval runs the check that was scheduled, without real
    // waiting.
    ASSERT_TRUE(waitForCheck(*updater, [&] { m_calls.advance(AppUpdater::checkInterval); }));
    EXPECT_EQ(m_requests, 2);

    QSignalSpy changed(updater.get(), &AppUpdater::changed);
    updater->setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(platform::Settings::value(AppUpdater::autoCheckKey), false);
    // Two whole intervals pass, so a call still scheduled from before the flag went off would come
    // due here and must not fetch.
    expectNoCheckFrom(*updater, [&] { m_calls.advance(AppUpdater::checkInterval * 2); });
    EXPECT_EQ(m_requests, 2);

    // Off at launch: no check at start; a user's check still runs.
    const auto later = make(QString::fromLatin1(feedAddress), QStringLiteral("121"));
    // The second updater finds the flag already off, since the first one stored it in the
    // settings. Starting it still matters: canCheck() is false before start().
    expectNoCheckFrom(*later, [&] { later->start(); });
    EXPECT_EQ(m_requests, 2);
    ASSERT_TRUE(waitForCheck(*later, [&] { later->checkForUpdates(); }));
    EXPECT_EQ(m_requests, 3);
}

} // namespace
} // namespace quorlin::app
