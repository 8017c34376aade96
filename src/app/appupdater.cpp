/*
 * Reads a release feed, offers its first item when that build number is higher than the running
 * one, and hands the release page to m_openUrl instead of installing anything. A check goes from
 * runCheck() through a one-thread pool to finishCheck(), which parses the body and replaces
 * m_available. Automatic checks begin with start() and then repeat through a timer that sets
 * itself again. Without an https feed m_configured is false and no check runs.
 */
#include "app/appupdater.h"

#include "platform/log.h"
#include "platform/settings.h"
#include "platform/threading.h"
#include "platform/workwaits.h"
#include "services/httpclient.h"
#include "services/runinbackground.h"

#include <QDesktopServices>
#include <QXmlStreamReader>

#ifndef QUORLIN_UPDATE_FEED_URL
#define QUORLIN_UPDATE_FEED_URL ""
#endif
#ifndef QUORLIN_APP_VERSION
#define QUORLIN_APP_VERSION ""
#endif
#ifndef QUORLIN_BUILD_NUMBER
#define QUORLIN_BUILD_NUMBER ""
#endif

namespace quorlin::app {

Result<QByteArray, QString> AppUpdater::fetchFeed(const QUrl &feed, int idleTimeoutSeconds)
{
    services::HttpRequest request = services::HttpRequest::get(feed, idleTimeoutSeconds);
    // Caps the body at 1 MiB (1,048,576 bytes), since the whole feed is held in memory before it
    // is parsed.
    request.maxBodyBytes = 1024 * 1024;
    const auto reply = services::HttpClient().send(request);
    if (!reply)
        return fail(QStringLiteral("no answer (%1)").arg(reply.error().detail));
    if (!reply.value().isSuccess())
        return fail(QStringLiteral("status %1").arg(reply.value().status));
    return reply.value().body;
}

namespace {

QString orQuestionMark(const QString &text) { return text.isEmpty() ? QStringLiteral("?") : text; }

} // namespace

// Leaves fetch, openUrl and calls unset, so the constructor falls back on the real network,
// browser and timer. A build without a feed address gets an empty feedUrl, which switches the
// updater off.
AppUpdater::Setup AppUpdater::programSetup()
{
    Setup setup;
    setup.feedUrl = QStringLiteral(QUORLIN_UPDATE_FEED_URL);
    setup.version = QStringLiteral(QUORLIN_APP_VERSION);
    setup.build = QStringLiteral(QUORLIN_BUILD_NUMBER);
    return setup;
}

AppUpdater::AppUpdater(Setup setup, QObject *parent)
    : QObject(parent),
      m_configured(setup.feedUrl.startsWith(QStringLiteral("https://"))),
      m_feed(setup.feedUrl),
      m_version(setup.version),
      m_build(setup.build),
      m_fetch(setup.fetch ? std::move(setup.fetch) : Fetch(&AppUpdater::fetchFeed)),
      m_openUrl(setup.openUrl ? std::move(setup.openUrl)
                              : OpenUrl([](const QUrl &url) { QDesktopServices::openUrl(url); })),
      m_calls(setup.calls ? *setup.calls : platform::DelayedCalls::system())
{
    Q_ASSERT(isGuiThread());
    // One thread is enough, as a new check waits until m_checking is false again.
    m_pool.setMaxThreadCount(1);
}

AppUpdater::~AppUpdater()
{
    if (m_daily)
        m_daily->cancel();
    platform::waitForPoolAtExit(m_pool);
}

// Version 1.4 with build 52 gives "1.4 (52)", without a build "1.4", and with neither "?".
QString AppUpdater::currentVersion() const
{
    // A build number that is not configured is left out rather than shown as "(?)".
    if (m_build.isEmpty())
        return orQuestionMark(m_version);
    return orQuestionMark(m_version) + QStringLiteral(" (") + m_build + QStringLiteral(")");
}

bool AppUpdater::automaticallyChecksForUpdates() const
{
    // On until the user has chosen otherwise; a stored choice counts for nothing without a
    // configured feed.
    return m_configured && platform::Settings::value(autoCheckKey, true).toBool();
}

void AppUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    Q_ASSERT(isGuiThread());
    if (!m_configured)
        return;
    platform::Settings::setValue(autoCheckKey, on);
    // The waiting call is dropped first in both cases, so switching on twice never leaves two
    // daily chains running. Switching on does not check at once: the first check comes after
    // checkInterval. Before start() only the setting is stored, which start() then reads.
    if (m_daily)
        m_daily->cancel();
    m_daily.reset();
    if (on && m_started)
        scheduleDailyCheck();
    Q_EMIT changed();
}

std::optional<QString> AppUpdater::dismissedBuild()
{
    const QString stored = platform::Settings::value(dismissedBuildKey).toString();
    if (stored.isEmpty())
        return std::nullopt;
    return stored;
}

void AppUpdater::setDismissedBuild(const std::optional<QString> &build)
{
    if (build)
        platform::Settings::setValue(dismissedBuildKey, *build);
    else
        platform::Settings::remove(dismissedBuildKey);
}

void AppUpdater::start()
{
    Q_ASSERT(isGuiThread());
    if (!m_configured || m_started)
        return;
    // Set even when automatic checks are off, so that switching them on later can schedule the
    // daily check.
    m_started = true;
    if (automaticallyChecksForUpdates()) {
        runCheck();
        scheduleDailyCheck();
    }
    Q_EMIT changed();
}

void AppUpdater::checkForUpdates()
{
    Q_ASSERT(isGuiThread());
    if (!m_configured)
        return;
    // An offer already found is opened without asking the feed again, even if its banner was
    // dismissed.
    if (m_available) {
        m_openUrl(m_available->pageUrl);
        return;
    }
    if (canCheck())
        runCheck();
}

void AppUpdater::dismissAvailable()
{
    Q_ASSERT(isGuiThread());
    if (!m_available)
        return;
    // Only the build is remembered; m_available stays, so the offer can still be opened by hand.
    setDismissedBuild(m_available->build);
    Q_EMIT changed();
}

// Each call fires once and schedules its successor, which keeps the chain going. The setting is
// read again when it fires, and a check already running is not doubled, though the next day is
// still scheduled.
void AppUpdater::scheduleDailyCheck()
{
    m_daily = m_calls.callLater(checkInterval, this, [this] {
        m_daily.reset();
        if (!automaticallyChecksForUpdates())
            return;
        if (!m_checking)
            runCheck();
        scheduleDailyCheck();
    });
}

void AppUpdater::runCheck()
{
    m_checking = true;
    Q_EMIT changed();
    // The worker gets its own copies of the fetch function and the address, so it reads no member
    // while the GUI thread goes on using this object.
    services::runInBackground(
        m_pool, this, [fetch = m_fetch, feed = m_feed] { return fetch(feed, feedTimeoutSeconds); },
        [this](const Result<QByteArray, QString> &body) { finishCheck(body); });
}

void AppUpdater::finishCheck(const Result<QByteArray, QString> &body)
{
    m_checking = false;
    std::optional<Available> offer;
    if (!body) {
        logWarning(QStringLiteral("Update check: the feed could not be read: ") + loggable(body.error()));
    } else if (const auto item = parseFeed(body.value()); !item) {
        logWarning(QStringLiteral("Update check: the feed cannot be used: ") + loggable(item.error()));
    } else {
        // parseFeed() has already refused an item without a decimal build, so newest always holds
        // a value here; running may not. With build 52 running, 53 is offered, while 52 and 51 are
        // not.
        const auto newest = buildNumber(item.value().build);
        const auto running = buildNumber(m_build);
        if (!running)
            logInfo(QStringLiteral("Update check: the running build is unknown; nothing offered"));
        else if (*newest > *running)
            offer = item.value();
    }
    // Assigned on every path, so a failed check also withdraws an offer found earlier. The members
    // are settled before the signals go out, and listeners see the finished result.
    m_available = offer;
    Q_EMIT changed();
    Q_EMIT checkFinished();
}

Result<AppUpdater::Available, QString> AppUpdater::parseFeed(const QByteArray &body)
{
    QXmlStreamReader xml(body);
    std::optional<Available> item;
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("item") && !item) {
            item = Available{};
            inItem = true;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("item")) {
            // Only the first item, the newest release, counts; the rest is still read to the
            // end, so a broken document is refused as a whole.
            inItem = false;
        } else if (inItem && xml.isStartElement()) {
            // This is the local name, so a namespace prefix makes no difference. readElementText()
            // raises an error on a child element, which refuses the whole feed below.
            const auto name = xml.name();
            if (name == QLatin1String("version"))
                item->version = xml.readElementText().trimmed();
            else if (name == QLatin1String("build"))
                item->build = xml.readElementText().trimmed();
            else if (name == QLatin1String("link"))
                item->pageUrl = QUrl(xml.readElementText().trimmed(), QUrl::StrictMode);
        }
    }
    // The loop also ends at a parse error, so this comes before the item is looked at: a feed cut
    // off after a complete first item is still refused.
    if (xml.hasError())
        return fail(QStringLiteral("malformed XML: ") + xml.errorString());
    if (!item)
        return fail(QStringLiteral("no item"));
    if (item->version.isEmpty())
        return fail(QStringLiteral("the newest item has no version"));
    if (!buildNumber(item->build))
        return fail(QStringLiteral("the newest item has no decimal build"));
    if (!item->pageUrl.isValid() || item->pageUrl.scheme() != QLatin1String("https")
        || item->pageUrl.host().isEmpty())
        return fail(QStringLiteral("the release page is not an https address"));
    return *item;
}

// Accepts an optional sign followed by ASCII digits. "+12" gives 12 and "007" gives 7; "", "-",
// "1.2" and " 12" give nothing.
std::optional<qint64> AppUpdater::buildNumber(const QString &text)
{
    qsizetype start = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        start = 1;
    if (text.size() == start)
        return std::nullopt;
    // Checked by hand because toLongLong() would let surrounding spaces pass. It still has to
    // report a number too large for 64 bits, which also gives nothing.
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

// With 41 dismissed, build 42 shows the banner again, while 41 and 40 do not. When either text is
// not a number they cannot be ordered, so any difference between them shows it.
bool AppUpdater::shouldShowBanner(const QString &availableBuild, const std::optional<QString> &dismissed)
{
    if (!dismissed)
        return true;
    const auto available = buildNumber(availableBuild);
    const auto stored = buildNumber(*dismissed);
    if (available && stored)
        return *stored < *available;
    return availableBuild != *dismissed;
}

} // namespace quorlin::app
