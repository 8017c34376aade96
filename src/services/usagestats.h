#pragma once

#include "services/cancellationtoken.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimeZone>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quorlin::services {

// Daily counters of named events, one small JSON file per local day ("2025-03-07.json" holding
// {"question":3,...}) in the folder "usage-stats" of the support folder. Whole past days go to
// the backend's "functions/v1/usage-report" in one batch, 30 seconds after launch and then every
// six hours. On unless the user turns it off ("usageStats.enabled"); turning it off deletes the
// files and the installation's random id ("usageStats.installId"). Nothing is shown to the user,
// nothing is logged, and every file failure is ignored: the counters are best effort.
//
// Threads: any thread. One mutex serialises every read and write of the day files, so two events
// of one day never lose an increment; the network request runs without it. Records only touch
// today's file and removal only the days that were sent (all before today), so an event recorded
// during an upload is never lost.
class UsageStats {
public:
    enum class Event {
        appOpen,          // "app_open"
        memoNote,         // "memo_note"
        memoQuote,        // "memo_quote"
        memoScreenshot,   // "memo_screenshot"
        memoImport,       // "memo_import"
        processFailed,    // "process_failed"
        question,         // "question"
        answerNoSource,   // "answer_no_source"
        sourceOpenBeside, // "source_open_beside"
        wikiOrganize,     // "wiki_organize"
        wikiCreated,      // "wiki_created", counted by the number of new pages
        wikiDropMemo,     // "wiki_drop_memo"
        wikiOpen,         // "wiki_open"
        wikiMap,          // "wiki_map"
        paletteOpen,      // "palette_open"
        navBack,          // "nav_back"
        navForward,       // "nav_forward"
        tabNew,           // "tab_new"
        splitOpen,        // "split_open"
        onboardingDone,   // "onboarding_done"
    };
    // The stored name of an event (the text in the comments above).
    static QString eventName(Event event);

    using Clock = std::function<QDateTime()>;

    // folder: where the day files lie; zone: the calendar that gives an instant its local day;
    // now: the clock. Tests pass a temporary folder, a fixed zone and a settable clock.
    explicit UsageStats(QString folder, QTimeZone zone = QTimeZone::systemTimeZone(),
                        Clock now = &QDateTime::currentDateTime);
    // Stops the upload loop, cancelling an upload in flight.
    ~UsageStats();
    UsageStats(const UsageStats &) = delete;
    UsageStats &operator=(const UsageStats &) = delete;

    // The program's counters: supportFolder's "usage-stats" (the support folder of the data
    // locations), the system's time zone and clock. Start-up makes them once and hands them on.
    static std::unique_ptr<UsageStats> inSupportFolder(const QString &supportFolder);

    // "usageStats.enabled"; true when absent or not a boolean. Read at every event and upload.
    static bool isEnabled();
    // Stores the switch; turning it off deletes these counters' files and the install id, and
    // drops the recorder's writes handed over before it that are not made yet.
    void setEnabled(bool enabled);
    // What the program's recording sites are handed: records one event on this instance when
    // the switch is on and not under tests, otherwise nothing. Valid while this instance lives.
    // The file is written on a thread of the instance's own, in the order of the calls, so a
    // caller (most often the GUI thread) never waits on the disk; the instance's end waits for
    // the writes handed to it.
    std::function<void(Event)> recorder();
    // Blocks until every write handed over by the recorder so far is made.
    void waitForRecorded();

    // Adds count to the event's counter of today's file. A count below 1 changes nothing, and
    // so does any count after stopWriting().
    void record(Event event, int count);
    // From now on nothing is recorded and no upload starts: the folder was erased and the program
    // is ending. A record in progress has finished when this returns; an upload in flight is
    // cancelled.
    void stopWriting();
    // At launch: records "app_open" (guarded like track) and starts the upload loop.
    void appDidLaunch();
    // One upload attempt when enabled and not under tests; blocks until it is over.
    void uploadPending();
    // One upload attempt without the switch and test checks (tests call it directly): prunes to
    // 32 day files, makes the install id on first need, and sends the newest 31 past days, oldest
    // first. A 200-499 answer deletes the sent days (a refused batch is never retried); a 500 or
    // higher, or no answer, keeps them.
    void attemptUpload();

    QString folder() const { return m_folder; }
    // "%04d-%02d-%02d" of the instant's local date in the zone.
    QString dayKey(const QDateTime &instant) const;
    // Every day's counts by day key; a file that cannot be read or decoded counts as empty.
    QMap<QString, QJsonObject> loadAllDays() const;
    // Deletes the oldest day files beyond 32.
    void pruneOldDays();
    void removeDays(const QStringList &dayKeys);
    // Deletes the whole folder.
    void clearAll();

    // "usageStats.installId", made (a random lower-case UUID) and stored when absent.
    static QString installId();
    // The four device keys of an upload: "app_version", "build", "os_version", "device".
    static QJsonObject deviceInfo();

    struct Batch {
        QByteArray body;      // the upload's JSON, keys sorted
        QStringList dayKeys;  // the days it holds, oldest first
    };
    // The upload of the newest 31 days before today, oldest first; none when no past day waits.
    std::optional<Batch> buildUploadBody(const QString &installId) const;

private:
    QString dayPath(const QString &key) const;
    QStringList dayKeysLocked() const;
    QJsonObject readDayLocked(const QString &key) const;
    // record(), for a write the recorder handed over while the switch had been turned off
    // switchedOff times: dropped once it has been turned off again since.
    void recordGiven(Event event, int count, std::optional<std::uint64_t> switchedOff);
    void runUploadLoop();
    bool sleepFor(qint64 seconds);

    const QString m_folder;
    const QTimeZone m_zone;
    const Clock m_now;
    mutable std::mutex m_filesMutex; // guards the day files
    bool m_writingStopped = false;   // guarded by m_filesMutex
    std::atomic<std::uint64_t> m_switchedOff = 0; // how many times setEnabled(false) was called

    std::mutex m_loopMutex;
    std::condition_variable m_loopWake;
    bool m_stopping = false; // guarded by m_loopMutex
    std::thread m_loop;      // guarded by m_loopMutex
    CancellationToken m_uploadToken;
    QThreadPool m_writer; // the recorder's writes, one at a time
};

// Counts one usage event. Each part that counts is handed one (the program's counts on its
// UsageStats through recorder()); an empty one counts nothing, and tests hand in their own.
using UsageRecorder = std::function<void(UsageStats::Event)>;

} // namespace quorlin::services
