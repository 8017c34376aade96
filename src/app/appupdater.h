#pragma once

#include "platform/delayedcalls.h"
#include "platform/result.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorlin::app {

// The update check. Packages install the program on Linux, so it only checks: it reads the
// newest item of the release feed and offers that release (its page opens in the browser) when
// its build is newer than the running one. Nothing is downloaded or installed.
//
// Updates are configured exactly when the feed address starts with "https://" (case-sensitive);
// the program's address is the CMake constant QUORLIN_UPDATE_FEED_URL, empty by default. Not
// configured: no check ever runs, canCheck() stays false, available() stays none and the
// automatic flag reads false.
//
// Feed: RSS-like XML whose first <item> is the newest release, with the children <version>
// (the text users see), <build> (decimal, compared with the running build) and <link> (the
// release page, https only). A feed that cannot be read, parsed or used gives no offer and one
// log line.
//
// Checks: at start() and then once a day while automaticallyChecksForUpdates() is on (the user
// default "update.autoCheck", on when absent), and whenever checkForUpdates() asks while nothing
// is offered. One check at a time.
//
// Threads: GUI thread only (asserted). The feed is fetched on the updater's own pool; the answer
// comes back to the GUI thread.
class AppUpdater : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::hours checkInterval{24};
    static constexpr int feedTimeoutSeconds = 20;
    static inline const QString autoCheckKey = QStringLiteral("update.autoCheck");
    static inline const QString dismissedBuildKey = QStringLiteral("update.dismissedBuild");

    // An offered release, compared field by field.
    struct Available {
        QString version;
        QString build;
        QUrl pageUrl;

        bool operator==(const Available &other) const = default;
    };

    // The body of the feed, or why there is none (for the log line). Runs on the pool.
    using Fetch = std::function<Result<QByteArray, QString>(const QUrl &feed, int idleTimeoutSeconds)>;
    using OpenUrl = std::function<void(const QUrl &)>;

    struct Setup {
        QString feedUrl;      // program: QUORLIN_UPDATE_FEED_URL
        QString version;      // program: the project version; empty shows "?"
        QString build;        // program: QUORLIN_BUILD_NUMBER; empty shows "?" and offers nothing
        Fetch fetch;          // empty: an HTTP GET through HttpClient (2xx bodies only)
        OpenUrl openUrl;      // empty: QDesktopServices::openUrl
        platform::DelayedCalls *calls = nullptr; // null: the system's timers
    };

    // The program's setup: the CMake constants and the real fetch and browser.
    static Setup programSetup();
    // The program's fetch: a GET through HttpClient; the body of a 2xx answer, else why not.
    static Result<QByteArray, QString> fetchFeed(const QUrl &feed, int idleTimeoutSeconds);

    explicit AppUpdater(Setup setup, QObject *parent = nullptr);
    // Waits for a running fetch.
    ~AppUpdater() override;

    bool isConfigured() const { return m_configured; }
    // A user-initiated check can start now: configured, started and no check running.
    bool canCheck() const { return m_started && m_configured && !m_checking; }
    // Whether the menu command "업데이트 확인…" is enabled: configured, and a check can start or a
    // release is offered (its page opens). Follows changed().
    bool isCommandEnabled() const { return m_configured && (canCheck() || m_available.has_value()); }
    const std::optional<Available> &available() const { return m_available; }
    // "<version> (<build>)"; the version alone when no build number is configured; "?" for an
    // unknown version.
    QString currentVersion() const;

    // The user default "update.autoCheck" (on when absent); false when not configured. Setting
    // it stores the flag (nothing when not configured) and starts or stops the daily check.
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);

    // "update.dismissedBuild"; none when absent or empty.
    static std::optional<QString> dismissedBuild();
    static void setDismissedBuild(const std::optional<QString> &build);

    // The launch's first step: the first check (when the automatic flag is on) and the daily
    // one. Nothing when not configured or started already.
    void start();
    // Banner, menu and settings: with a release offered, opens its page; else, when canCheck(),
    // checks now. Nothing otherwise.
    void checkForUpdates();
    // Remembers the offered build as dismissed; nothing without an offer.
    void dismissAvailable();

    // Whether the banner shows an offered build given the dismissed one: always without a
    // dismissed build; by number when both are signed 64-bit decimal integers (dismissed
    // smaller); else when the texts differ. Pure.
    static bool shouldShowBanner(const QString &availableBuild, const std::optional<QString> &dismissed);
    // The newest release of a feed body, or why it cannot be used. Pure.
    static Result<Available, QString> parseFeed(const QByteArray &body);
    // Whether text is a signed 64-bit decimal integer (optional sign, at least one digit, no
    // spaces, no overflow); its value in that case.
    static std::optional<qint64> buildNumber(const QString &text);

Q_SIGNALS:
    // Any observed value changed: available, canCheck, the automatic flag, the dismissed build.
    void changed();
    // A check ended (with or without an offer); for tests and the log.
    void checkFinished();

private:
    void runCheck();
    void finishCheck(const Result<QByteArray, QString> &body);
    void scheduleDailyCheck();

    const bool m_configured;
    QUrl m_feed;
    QString m_version;
    QString m_build;
    Fetch m_fetch;
    OpenUrl m_openUrl;
    platform::DelayedCalls &m_calls;
    std::shared_ptr<platform::DelayedCalls::Call> m_daily;
    bool m_started = false;
    bool m_checking = false;
    std::optional<Available> m_available;
    QThreadPool m_pool;
};

} // namespace quorlin::app
