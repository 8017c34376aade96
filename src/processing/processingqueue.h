#pragma once

#include "platform/delayedcalls.h"
#include "platform/networkmonitor.h"
#include "processing/markdowngenerator.h"
#include "processing/processingfailure.h"
#include "processing/sourceindexer.h"
#include "services/cancellationtoken.h"
#include "services/usagestats.h"
#include "storage/source.h"
#include "storage/sourcerepository.h"
#include "storage/storageerror.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QObject;

namespace quorlin::search {
class EmbeddingService;
}
namespace quorlin::storage {
class AppDatabase;
class DatabaseQueue;
class SqlConnection;
} // namespace quorlin::storage

namespace quorlin::processing {

// The one background worker that turns saved sources into notes, keyword entries and vectors.
// It takes the pending sources from the database itself, oldest capture first, one at a time,
// so at most one note request of a pass is in flight. A batch is read as light rows; a memo's
// bodies are measured where they are stored and loaded only when it is about to be sent, so a
// memo of a hundred million characters holds up neither the quit nor the other reads. Failures
// are recorded on the source row (markdownError and the statuses), never returned. Sources that
// could not be done are tried again by a back-off timer (120 s doubling to 1800 s), when the
// network comes back, and whenever something new is saved. A queue paused because another
// program held the database tries again every lockRetryDelay instead, so it goes on soon after
// that program lets go.
//
// Every public function posts its work to the queue's own thread and returns a future that
// finishes when that work is over (kick: when the passes it started or joined have ended). Nobody
// needs to wait for one: the work is done either way. The queue's state lives on its thread only.
// A pass runs one source per step and other requests (reindex, reprocess, regenerate, backfill
// steps) run between its steps, so a user's request waits at most for the source in progress.
//
// Threads: construct and startNetworkMonitor on the GUI thread; stop and destroy on any thread but
// the queue's own (the last owner may be a worker); every other function from any thread. The
// repository's queue, the embedding service and the delayed calls must outlive the queue (or its
// stop()).
class ProcessingQueue {
public:
    static constexpr int maxAttempts = 3;
    static constexpr int maxTemporaryRetries = 5;
    static constexpr int pendingBatchSize = 10;

    // "정리하는 도중에 앱이 여러 번 멈췄어요. ..." given by the start-up recovery to a source
    // that was interrupted on its last allowed attempt.
    static const QString crashMessage;
    // Stored on a source whose text the generator found nothing in.
    static const QString noTextMessage;

    // The back-off of round n: 120 s × 2^min(n, 4), at most 1800 s.
    static std::chrono::seconds retryDelay(int round);
    // The wait before the next try while another program holds the database: such a lock ends by
    // itself, usually within seconds. It leaves the back-off round as it is.
    static constexpr std::chrono::seconds lockRetryDelay{5};

    // Why the queue could not write a source's state: another program held the database past
    // the connection's wait (it goes on by itself once that program is done), or the write failed
    // otherwise (a full disk, say).
    enum class StorageBlock { locked, writeFailed };
    static StorageBlock storageBlockOf(const storage::DatabaseError &error);
    static StorageBlock storageBlockOf(const storage::StorageError &error);

    // Reads the text of a source's image. stop is the queue's: set when the queue stops, which
    // waits for the reading to end.
    using ImageText = std::function<std::optional<QString>(const storage::Source &, const services::CancellationToken &stop)>;

    struct Options {
        // The clock of the back-off timer; null for the Qt timers.
        platform::DelayedCalls *delayedCalls = nullptr;
        // Makes the monitor startNetworkMonitor() starts; empty for the system's.
        std::function<std::unique_ptr<platform::NetworkMonitor>()> makeNetworkMonitor;
        // Told after the queue replaced a source's vectors (the vector search's cache).
        SourceIndexer::VectorsReplaced vectorsReplaced;
        // The recognised text of a source's image; empty for imageText() over the data root.
        ImageText imageText;
        // Counts "process_failed"; empty counts nothing.
        services::UsageRecorder recordUsage;
        // Told on the queue's thread when the queue stops because it could not write a source's
        // state (with why), when the cause changes while it stays stopped, and when such a write
        // succeeds again (none).
        std::function<void(std::optional<StorageBlock>)> storageBlocked;
    };

    // Builds the keyword index and the embedding rows over dbQueue. Starts the queue's (idle)
    // thread and nothing else.
    ProcessingQueue(storage::SourceRepository repository, search::EmbeddingService &embeddingService,
                    storage::DatabaseQueue &dbQueue, Options options);
    // The same with the Qt timers, the system's network monitor and no vector observer.
    ProcessingQueue(storage::SourceRepository repository, search::EmbeddingService &embeddingService,
                    storage::DatabaseQueue &dbQueue);
    // stop(), then waits for nothing more.
    ~ProcessingQueue();
    ProcessingQueue(const ProcessingQueue &) = delete;
    ProcessingQueue &operator=(const ProcessingQueue &) = delete;

    // Makes database.close() (erasing all local data) stop the queue first. Safe whichever of the
    // two goes first.
    void registerStopHook(storage::AppDatabase &database);

    // Once, right after creation: sources a previous run left in processing go back to pending
    // with their progress cleared, or to failed with crashMessage once 3 attempts were made.
    QFuture<void> recoverInterruptedSources();

    // Starts watching the network; when it comes back after being offline, the back-off step
    // resets and a pass starts. A second call does nothing.
    void startNetworkMonitor();

    // The note generator of the current AI route, or null without one (sources then wait,
    // pending and uncounted, and no timer is armed). Then kicks.
    QFuture<void> setMarkdownGenerator(std::shared_ptr<const MarkdownGenerator> generator);

    // Starts a pass over the pending sources unless one is running, in which case one more pass
    // follows it. Called after every saved source, by the timer and by the network wake-up.
    QFuture<void> kick();

    // A fresh start for one source (attempts 0, pending, no error; progress kept), the back-off
    // step reset, then a pass. Unknown ids and failed reads are ignored.
    QFuture<void> retry(const QString &sourceId);

    // The keyword entry and vectors rebuilt from the source's current note, without a new note
    // (after the user edited it). Unknown ids are ignored.
    QFuture<void> reindex(const QString &sourceId);

    // Writes a new note for the source at once, outside any pass and even when the user had
    // edited the note, from the text stored when the remake runs (not when it was asked). The
    // source's text is never written: the user's saves are its one writer. A remake asked while
    // the queue works on the source runs after that work, on the text stored by then; one asked
    // before another remake of the source began is answered by that one, and one that finds the
    // note made from the stored text by the last remake (under way when it was asked) sends
    // nothing. A note the user
    // edits by hand after the remake was asked is kept: the remake ends completed without
    // writing its note or announcing it (logged). The attempts start again from 0. A note whose
    // store was refused (another program's lock, a full disk) is kept and stored by the retry
    // timer, as a pass's is, under the same rule. A remake not yet begun when the queue stops
    // leaves the source pending, so the next start makes it. Unknown ids are ignored.
    QFuture<void> reprocess(const QString &sourceId);

    // Rebuilds the note from scratch, at once and over the user's edits made before the call (an
    // edit stored after it is kept, as by reprocess): a file source's text is
    // read again from its stored file and stored (the stored text stays, unwritten, when that
    // gives nothing, for example when the file is gone; a log line names the missing file) and
    // an image's text is recognised again. Unknown ids are ignored.
    QFuture<void> regenerate(const QString &sourceId);

    // Computes the vectors of completed sources that have none of the current model and version,
    // or damaged ones. Started after every pass and by the application once the embedding model
    // has loaded. A request while one runs makes it run once more after.
    QFuture<void> backfillEmbeddings();

    // What the network monitor reports; exposed so the wake-up can be driven without a monitor.
    QFuture<void> networkChanged(bool isOnline);

    // Finishes once neither a pass nor a backfill runs (at once when idle); a timer that is
    // armed does not count. For shutdown diagnostics and tests.
    QFuture<void> settled();

    // How long stop() waits for another program's lock while it stores the kept notes.
    static constexpr std::chrono::milliseconds quitLockWait{500};

    // Stops for good: cancels the note request in flight (its source goes back to pending with
    // the attempt given back), the timer and the monitor, and returns once the queue's thread
    // has ended. Sources whose remake was asked and not begun are marked pending (within
    // quitLockWait). Notes kept because their store failed (already paid for) are then stored, with
    // their keyword entries, if the database takes them within quitLockWait; their vectors come
    // from the next start's backfill. One still refused is lost and its source written again at
    // the next start (logged). Every later call does nothing. The database's stop hook (erasing
    // all local data) ends the thread without storing anything.
    void stop();

    // A copy of the queue's state, for diagnostics and tests; blocks until the queue's thread
    // answers. Not from the queue's own thread.
    struct State {
        bool isProcessing = false;
        bool rerunRequested = false;
        bool hasGenerator = false;
        bool wasOnline = true;
        bool isRetryArmed = false;
        int retryRound = 0;
        QHash<QString, int> temporaryFailures;
        QStringList heldNotes; // ids of generated notes waiting to be stored
    };
    State state() const;

private:
    using Promise = std::shared_ptr<QPromise<void>>;

    // Posting to the queue's thread; refused (the promise finished at once) after stop().
    QFuture<void> post(std::function<void(const Promise &)> work) const;
    QFuture<void> postSimple(std::function<void()> work) const;
    bool postStep(std::function<void()> step);

    // ---- On the queue's thread only ----
    void startDrive(const Promise &waiter);
    void passStep();
    void endPass();
    void scheduleRetry();
    void startBackfill(const Promise &waiter);
    void backfillStart();
    void backfillStep();
    void endBackfill();
    void finishWaiters(std::vector<Promise> &pending);
    void finishSettledIfIdle();
    void recover();
    // A remake of a note: when it was asked, and whether the note was the user's own when it
    // began (then only an edit after the ask is kept).
    struct RemakeAsk {
        QDateTime askedAt;
        bool overHandEdit = false;
    };
    // True, inside a read or write, when the stored note of id is one the user edited by hand
    // after ask: the remake must not replace it.
    static bool keepsHandEdit(storage::SqlConnection &db, const QString &id, const RemakeAsk &ask);
    // The source's state as the remake that found the user's note kept leaves it.
    void keepHandEdit(const QString &id);
    // Marks pending the sources whose remake was asked and never began (at stop).
    void recordDueRemakes();
    // What a note is made from, to tell a remake of an unchanged text.
    static size_t inputFingerprint(const storage::Source &source);
    // False when the source's start could not be written (nothing was sent) or its note could
    // not be stored (the note is kept for the next pass): the pass stops.
    // remake: the remake that asked for the note (force), none for a pass.
    bool process(storage::Source source, bool force, const std::optional<RemakeAsk> &remake = std::nullopt);
    void handleProcessingFailure(storage::Source &source, const ProcessingFailure &failure);
    void giveBackCancelled(storage::Source &source);
    // stop() without storing the kept notes; false when the queue had already stopped.
    bool endThread();
    void storeKeptNotesAtQuit();
    // Marks the note of source (as read just now) to be made again, storing reread as its text
    // when given (a file read again), then writes its note again.
    void remakeNote(storage::Source source, const std::optional<QString> &reread, const QDateTime &askedAt);
    // The named writes of one pass over a source; each says in the .cpp why it exists.
    // counted: the attempt count of a kept note, whose request was counted when it was sent.
    // A remake's start is refused (false, nothing written) when keepsHandEdit says so.
    Result<bool, storage::DatabaseError> markProcessing(storage::Source &source, std::optional<qint64> counted,
                                                        const std::optional<RemakeAsk> &remake);
    // None: writes work (again).
    void setStorageBlocked(std::optional<StorageBlock> block);
    void markNoText(storage::Source &source);
    // Also false, with kept set and nothing written, when the remake finds the user's note kept.
    bool storeNote(storage::Source &source, const GeneratedNote &note, const std::optional<RemakeAsk> &remake,
                   bool &kept);
    // The note's file and the row's note columns, written; what storeNote and the quit share.
    // False when the remake found the user's note kept (nothing written).
    Result<bool, storage::StorageError> writeNote(storage::Source &source, const GeneratedNote &note,
                                                  const std::optional<RemakeAsk> &remake = std::nullopt);
    // Stores the notes whose answer arrived but whose store failed; false when one still cannot
    // be stored (the pass stops: the next answer could not be stored either).
    bool storeHeldNotes();
    void markCompleted(storage::Source &source);
    // One update of the row; step names the write in the log line of a failure.
    bool save(storage::Source &source, const char *step);
    // The same, with the failure.
    Result<void, storage::DatabaseError> write(storage::Source &source, const char *step);
    // One update of the row's processing state alone (SourceRepository::saveState): for a light
    // row, and for every change of state that leaves the rest of the row as it is.
    bool saveState(const storage::Source &source, const char *step);
    // The whole row of a pending memo (a light row of the batch) about to be sent: none when it
    // is gone, no longer pending, or when its stored input is longer than a note is written
    // from, which then fails it without loading its bodies or sending anything.
    std::optional<storage::Source> sendable(storage::Source row);
    std::optional<storage::Source> readSource(const QString &sourceId);
    void checkInvariants() const;

    storage::SourceRepository m_repository;
    storage::DatabaseQueue *m_dbQueue;
    SourceIndexer m_indexer;
    platform::DelayedCalls *m_delayedCalls;
    std::function<std::unique_ptr<platform::NetworkMonitor>()> m_makeNetworkMonitor;
    ImageText m_imageText;
    services::UsageRecorder m_recordUsage;
    std::function<void(std::optional<StorageBlock>)> m_reportStorageBlocked;
    services::CancellationToken m_stopToken;

    QThread m_thread;
    QObject *m_context; // lives on m_thread; deleted there when it finishes

    mutable std::mutex m_postMutex;
    bool m_stopped = false; // guarded by m_postMutex
    std::atomic<quint64> m_remakeAsks{0}; // reprocess() calls so far; any thread
    // Ids whose remake was asked and has not begun; guarded by m_postMutex.
    QSet<QString> m_remakesDue;

    // Owned by the creating thread.
    std::unique_ptr<platform::NetworkMonitor> m_monitor;
    struct StopAnchor;
    std::shared_ptr<StopAnchor> m_stopAnchor;

    // ---- State of the queue's thread ----
    std::shared_ptr<const MarkdownGenerator> m_generator;
    QHash<QString, int> m_temporaryFailures;
    // A note generated (and paid for) whose store failed, with the attempt count its request
    // gave the row: storing it later counts nothing more, whether or not the give-back of the
    // attempt was written meanwhile.
    struct HeldNote {
        GeneratedNote note;
        qint64 attempts = 0;
        std::optional<RemakeAsk> remake; // the remake it answers, if any
    };
    // By source id: stored again before any new request is sent, never asked for twice.
    QHash<QString, HeldNote> m_heldNotes;
    // By source id: how many remakes had been asked when its last remake began. Those asked up
    // to then are answered by it: it read the text their callers had stored.
    QHash<QString, quint64> m_remakeBegun;
    // By source id: inputFingerprint of the text its last note was made from, when a remake
    // made it.
    QHash<QString, size_t> m_madeFrom;
    bool m_isProcessing = false;
    bool m_rerunRequested = false;
    bool m_wasOnline = true;
    std::optional<StorageBlock> m_storageBlocked;
    int m_retryRound = 0;
    std::shared_ptr<platform::DelayedCalls::Call> m_retryCall;
    quint64 m_retryCallId = 0;
    bool m_retryForLock = false; // the armed timer is the short wait of a pause for a lock
    QSet<QString> m_attempted;        // ids tried in the current pass
    QList<storage::Source> m_batch;   // the rest of the current pass's batch
    std::vector<Promise> m_driveWaiters;

    bool m_backfillRunning = false;
    bool m_backfillRerun = false;
    QSet<QString> m_backfillAttempted;
    QList<storage::Source> m_backfillBatch;
    std::vector<Promise> m_backfillWaiters;
    std::vector<Promise> m_settledWaiters;
};

} // namespace quorlin::processing
