#include "processing/processingqueue.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/workpriority.h"
#include "platform/workwaits.h"
#include "processing/documenttext.h"
#include "processing/notegenerator.h"
#include "processing/textrecognizer.h"
#include "services/usagestats.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/recordrow.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcestatetable.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QObject>

#include <algorithm>

// States of the queue (all on its own thread):
//
//            kick / retry / network back
//   idle ───────────────────────────────► driving ──► pass step ──► pass step ... ─┐
//    ▲                                       ▲                                       │
//    │      rerun requested: another pass    └───────────────────────────────────────┤
//    │                                                                               │
//    └──── scheduleRetry (arm the timer unless nothing waits), waiters finished ◄────┘
//
// The backfill runs the same way beside it (idle ↔ running, one source per step), its steps
// interleaved with the pass steps in the order they were posted.
//
// Invariants (checkInvariants):
//  1. rerunRequested implies isProcessing.
//  2. Outside a drive there is no batch, no attempted id and no waiter.
//  3. An armed timer implies retryRound >= 1 (arming raises it), unless it is the short wait of a
//     pause for another program's lock, which leaves the round as it is.
//  4. Outside a backfill run there is no backfill batch, attempted id, rerun or waiter.
//
// A source's processing status under the queue:
//   pending ─► failed                              (input too long, from the stored sizes; nothing sent)
//   pending ─► processing ─► completed            (note written, indexed)
//                        ├─► pending               (waiting/temporary failure, or < 3 attempts)
//                        └─► failed                (3 attempts)
//   processing at launch ─► pending (< 3 attempts) or failed (crashMessage)
//   any ─ retry ─► pending, attempts 0
//   any ─ remake ─► processing with attempts 1 ─► as above; completed without a note when the
//                   user edited the note by hand after the remake was asked
//   any ─ remake asked, not begun at stop ─► pending

namespace quorlin::processing {

using storage::MarkdownStatus;
using storage::ProcessingStatus;
using storage::Source;
using storage::SourceRepository;
using storage::SqlConnection;

const QString ProcessingQueue::crashMessage = QStringLiteral(
    "정리하는 도중에 앱이 여러 번 멈췄어요. 다시 해 보려면 '다시 정리' 를 눌러 주세요.");
const QString ProcessingQueue::noTextMessage = QStringLiteral(
    "이 파일에서 글자를 찾지 못했어요. 스캔한 PDF 나 이미지라면 글자가 그림으로 들어 있을 수 있어요.");

namespace {

// Back to the queue without using up an attempt: the run that gave it back did not count.
void giveBackAttempt(Source &source)
{
    source.processingAttempts = std::max<qint64>(0, source.processingAttempts - 1);
    source.processingStatus = ProcessingStatus::pending;
    source.markdownStatus = MarkdownStatus::pending;
}

// Pending again while attempts remain, else failed; true when it failed.
bool retryOrFail(Source &source)
{
    if (source.processingAttempts < ProcessingQueue::maxAttempts) {
        source.processingStatus = ProcessingStatus::pending;
        source.markdownStatus = MarkdownStatus::pending;
        return false;
    }
    source.processingStatus = ProcessingStatus::failed;
    source.markdownStatus = MarkdownStatus::failed;
    return true;
}

} // namespace

// Holds the queue for the database's stop hook, which may outlive it.
struct ProcessingQueue::StopAnchor {
    std::mutex mutex;
    ProcessingQueue *queue = nullptr; // guarded by mutex
};

std::chrono::seconds ProcessingQueue::retryDelay(int round)
{
    const std::chrono::seconds delay = std::chrono::seconds(120) * (1 << std::min(std::max(round, 0), 4));
    return std::min(delay, std::chrono::seconds(1800));
}

ProcessingQueue::ProcessingQueue(SourceRepository repository,
                                 search::EmbeddingService &embeddingService,
                                 storage::DatabaseQueue &dbQueue, Options options)
    : m_repository(std::move(repository)),
      m_dbQueue(&dbQueue),
      m_indexer(embeddingService, dbQueue, m_repository.locations(), std::move(options.vectorsReplaced)),
      m_delayedCalls(options.delayedCalls ? options.delayedCalls : &platform::DelayedCalls::system()),
      m_makeNetworkMonitor(options.makeNetworkMonitor ? std::move(options.makeNetworkMonitor)
                                                      : &platform::NetworkMonitor::createSystem),
      m_imageText(std::move(options.imageText)),
      m_recordUsage(std::move(options.recordUsage)),
      m_reportStorageBlocked(std::move(options.storageBlocked)),
      m_context(new QObject),
      m_stopAnchor(std::make_shared<StopAnchor>())
{
    if (!m_imageText) {
        const QString dataRoot = m_repository.locations().dataRoot();
        m_imageText = [dataRoot](const Source &source, const services::CancellationToken &stop) {
            return imageText(source, dataRoot, stop);
        };
    }
    m_stopAnchor->queue = this;
    m_thread.setObjectName(QStringLiteral("ProcessingQueue"));
    m_context->moveToThread(&m_thread);
    // Deferred deletions still run when the thread's loop has ended: the context, its timers and
    // any request still posted to it go with the thread.
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    // Nobody waits for the queue's rounds: what the user asks for meanwhile goes first.
    QObject::connect(&m_thread, &QThread::started, &m_thread, [] { platform::enterBackground(); },
                     Qt::DirectConnection);
    m_thread.start();
}

ProcessingQueue::ProcessingQueue(SourceRepository repository,
                                 search::EmbeddingService &embeddingService,
                                 storage::DatabaseQueue &dbQueue)
    : ProcessingQueue(std::move(repository), embeddingService, dbQueue, Options())
{
}

ProcessingQueue::~ProcessingQueue()
{
    {
        std::lock_guard lock(m_stopAnchor->mutex);
        m_stopAnchor->queue = nullptr;
    }
    stop();
}

void ProcessingQueue::registerStopHook(storage::AppDatabase &database)
{
    database.addStopHook([anchor = m_stopAnchor] {
        std::lock_guard lock(anchor->mutex);
        if (anchor->queue)
            anchor->queue->endThread();
    });
}

void ProcessingQueue::stop()
{
    if (endThread()) {
        storeKeptNotesAtQuit();
        recordDueRemakes();
    }
}

bool ProcessingQueue::endThread()
{
    Q_ASSERT(QThread::currentThread() != &m_thread);
    {
        std::lock_guard lock(m_postMutex);
        if (m_stopped)
            return false;
        m_stopped = true;
    }
    m_stopToken.cancel();
    m_monitor.reset();
    m_thread.quit();
    platform::waitForThread(m_thread);
    // The thread is gone: its state may be touched here.
    for (const Promise &waiter : m_driveWaiters)
        waiter->finish();
    for (const Promise &waiter : m_backfillWaiters)
        waiter->finish();
    for (const Promise &waiter : m_settledWaiters)
        waiter->finish();
    m_driveWaiters.clear();
    m_backfillWaiters.clear();
    m_settledWaiters.clear();
    m_retryCall.reset();
    return true;
}

// A note paid for and kept since its store failed (another program held the database, say) would
// be asked for again at the next start: the quit tries once more, waiting only briefly.
void ProcessingQueue::storeKeptNotesAtQuit()
{
    if (m_heldNotes.isEmpty())
        return;
    const storage::DatabaseQueue::LockWaitDeadline deadline(std::chrono::steady_clock::now() + quitLockWait);
    const QStringList ids = m_heldNotes.keys();
    for (const QString &id : ids) {
        const HeldNote held = m_heldNotes.take(id);
        const GeneratedNote &note = held.note;
        const auto lost = [&id](const QString &reason) {
            logWarning(QStringLiteral("The kept note of source %1 was not stored at quit; it is written again at "
                                      "the next start: %2")
                           .arg(id, reason));
        };
        auto read = m_dbQueue->read([&](SqlConnection &db) { return SourceRepository::source(db, id); });
        if (!read) {
            lost(read.error().message());
            continue;
        }
        // Deleted meanwhile, or a note of the user's own since: nothing to store.
        if (!read.value() || (read.value()->markdownEdited && read.value()->loadMarkdown(m_repository.locations())))
            continue;
        Source source = std::move(*read.value());
        source.processingAttempts = held.attempts;
        if (!source.titleEdited)
            source.title = note.title;
        auto written = writeNote(source, note, held.remake);
        if (!written && source.markdownStatus != MarkdownStatus::completed) {
            lost(written.error().reason());
            continue;
        }
        if (written && !written.value())
            continue; // the user's own note, written after the remake was asked
        m_indexer.indexKeywords(source);
        markCompleted(source);
        logInfo(QStringLiteral("Stored the kept note of source %1 at quit").arg(id));
    }
}

// ---- Posting --------------------------------------------------------------------------------

QFuture<void> ProcessingQueue::post(std::function<void(const Promise &)> work) const
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    std::lock_guard lock(m_postMutex);
    if (m_stopped) {
        promise->finish();
        return future;
    }
    QMetaObject::invokeMethod(
        m_context,
        [this, promise, work = std::move(work)] {
            if (m_stopToken.isCancelled()) {
                promise->finish();
                return;
            }
            work(promise);
        },
        Qt::QueuedConnection);
    return future;
}

QFuture<void> ProcessingQueue::postSimple(std::function<void()> work) const
{
    return post([work = std::move(work)](const Promise &promise) {
        work();
        promise->finish();
    });
}

bool ProcessingQueue::postStep(std::function<void()> step)
{
    std::lock_guard lock(m_postMutex);
    if (m_stopped)
        return false;
    QMetaObject::invokeMethod(
        m_context,
        [this, step = std::move(step)] {
            if (!m_stopToken.isCancelled())
                step();
        },
        Qt::QueuedConnection);
    return true;
}

ProcessingQueue::State ProcessingQueue::state() const
{
    Q_ASSERT(QThread::currentThread() != &m_thread);
    // Posted like any other work, under the lock that keeps stop() out: a stop that comes first
    // drops the call, and the dropped promise still ends the wait, leaving the default state.
    auto copy = std::make_shared<State>();
    platform::waitForFuture(postSimple([this, copy] {
        copy->isProcessing = m_isProcessing;
        copy->rerunRequested = m_rerunRequested;
        copy->hasGenerator = m_generator != nullptr;
        copy->wasOnline = m_wasOnline;
        copy->isRetryArmed = m_retryCall != nullptr;
        copy->retryRound = m_retryRound;
        copy->temporaryFailures = m_temporaryFailures;
        copy->heldNotes = m_heldNotes.keys();
        copy->heldNotes.sort();
    }));
    return *copy;
}

void ProcessingQueue::checkInvariants() const
{
#ifndef NDEBUG
    Q_ASSERT(!m_rerunRequested || m_isProcessing);
    Q_ASSERT(m_isProcessing || (m_batch.isEmpty() && m_attempted.isEmpty() && m_driveWaiters.empty()));
    Q_ASSERT(!m_retryCall || m_retryRound >= 1 || m_retryForLock);
    Q_ASSERT(m_backfillRunning
             || (m_backfillBatch.isEmpty() && m_backfillAttempted.isEmpty() && !m_backfillRerun
                 && m_backfillWaiters.empty()));
#endif
}

// ---- Public entry points ----------------------------------------------------------------------

QFuture<void> ProcessingQueue::recoverInterruptedSources()
{
    return postSimple([this] { recover(); });
}

void ProcessingQueue::startNetworkMonitor()
{
    if (m_monitor)
        return;
    {
        std::lock_guard lock(m_postMutex);
        if (m_stopped)
            return;
    }
    m_monitor = m_makeNetworkMonitor();
    // The handler only posts, and only while the queue lives: a monitor dropped on another thread
    // may still report once.
    m_monitor->start([anchor = m_stopAnchor](bool isOnline) {
        std::lock_guard lock(anchor->mutex);
        if (anchor->queue)
            (void)anchor->queue->networkChanged(isOnline);
    });
}

QFuture<void> ProcessingQueue::setMarkdownGenerator(std::shared_ptr<const MarkdownGenerator> generator)
{
    return post([this, generator = std::move(generator)](const Promise &promise) {
        m_generator = generator;
        startDrive(promise);
    });
}

QFuture<void> ProcessingQueue::kick()
{
    return post([this](const Promise &promise) { startDrive(promise); });
}

QFuture<void> ProcessingQueue::retry(const QString &sourceId)
{
    return post([this, sourceId](const Promise &promise) {
        m_retryRound = 0;
        // A light row: a retried memo may be one too long to be sent, and only its state changes.
        auto read = m_dbQueue->read([&](SqlConnection &db) { return SourceRepository::listRow(db, sourceId); });
        if (!read || !read.value()) {
            promise->finish();
            return;
        }
        Source &source = *read.value();
        source.processingAttempts = 0;
        source.processingStatus = ProcessingStatus::pending;
        source.markdownStatus = MarkdownStatus::pending;
        source.markdownError.reset();
        m_temporaryFailures.remove(sourceId);
        saveState(source, "retry");
        startDrive(promise);
    });
}

QFuture<void> ProcessingQueue::reindex(const QString &sourceId)
{
    return postSimple([this, sourceId] {
        if (std::optional<Source> source = readSource(sourceId))
            m_indexer.index(*source);
    });
}

QFuture<void> ProcessingQueue::reprocess(const QString &sourceId)
{
    const QDateTime askedAt = QDateTime::currentDateTimeUtc();
    quint64 asked = 0;
    {
        // Counted before posting: a caller stores its text first, then asks. Due until it begins,
        // so a stop before then leaves the source for the next start.
        std::lock_guard lock(m_postMutex);
        asked = ++m_remakeAsks;
        m_remakesDue.insert(sourceId);
    }
    return postSimple([this, sourceId, asked, askedAt] {
        {
            std::lock_guard lock(m_postMutex);
            // A page that goes asks again while its remake waits for a busy queue; the one remake
            // that begins later reads the text stored for both.
            if (asked <= m_remakeBegun.value(sourceId, 0))
                return;
            m_remakeBegun.insert(sourceId, m_remakeAsks.load());
            m_remakesDue.remove(sourceId);
        }
        std::optional<Source> source = readSource(sourceId);
        if (!source)
            return;
        // Asked again for the text the last note was made from (a second page of the memo, or a
        // page asking as the remake of its last save was under way): that note stands.
        const auto made = m_madeFrom.constFind(sourceId);
        if (made != m_madeFrom.cend() && *made == inputFingerprint(*source) && !source->markdownEdited
            && source->processingStatus == ProcessingStatus::completed
            && source->markdownStatus == MarkdownStatus::completed) {
            logInfo(QStringLiteral("Remake of source %1 skipped: its note was made from the stored text").arg(sourceId));
            return;
        }
        remakeNote(std::move(*source), std::nullopt, askedAt);
    });
}

QFuture<void> ProcessingQueue::regenerate(const QString &sourceId)
{
    const QDateTime askedAt = QDateTime::currentDateTimeUtc();
    return postSimple([this, sourceId, askedAt] {
        std::optional<Source> source = readSource(sourceId);
        if (!source)
            return;
        std::optional<QString> reread;
        if (source->type == storage::SourceType::file && source->filePath) {
            const QString path = m_repository.locations().resolve(*source->filePath);
            reread = extractDocumentText(path);
            if (!reread && !QFileInfo::exists(path))
                logInfo(QStringLiteral("Original file of source %1 is gone (%2); regenerating from the stored text")
                            .arg(sourceId, loggable(path)));
        }
        source->ocrText.reset();
        remakeNote(std::move(*source), reread, askedAt);
    });
}

// The user's saves are the one writer of a memo's text: a remake asked with an older text, or a
// row read before a save landed, must never put that text back. So the start writes the state
// alone, and the text only when the file was read again on purpose. The note is then made from
// the row as read when the remake runs, and its end writes the note's columns, not the text.
void ProcessingQueue::remakeNote(Source source, const std::optional<QString> &reread, const QDateTime &askedAt)
{
    source.markdownStatus = MarkdownStatus::pending;
    // A new run: the failures of earlier ones do not count against it, or one crash during the
    // remake of a memo remade twice before would fail it for good.
    source.processingAttempts = 0;
    const RemakeAsk remake{askedAt, source.markdownEdited};
    if (reread)
        source.content = *reread;
    if (logIfFailed(m_dbQueue->write([&](SqlConnection &db) {
                        SourceRepository::saveState(db, source);
                        if (reread)
                            SourceRepository::setContent(db, source.id, *reread);
                    }),
                    QStringLiteral("Saving source %1 before its note is remade").arg(source.id))
        && !process(std::move(source), true, remake) && !m_isProcessing)
        // Stopped by a write it could not make (its note kept): no pass is running whose end
        // would arm the retry, so the remake arms it, or the pause would last until the next kick.
        scheduleRetry();
}

QFuture<void> ProcessingQueue::backfillEmbeddings()
{
    return post([this](const Promise &promise) { startBackfill(promise); });
}

QFuture<void> ProcessingQueue::networkChanged(bool isOnline)
{
    return post([this, isOnline](const Promise &promise) {
        if (isOnline && !m_wasOnline) {
            logInfo(QStringLiteral("Network back — retrying pending sources"));
            m_retryRound = 0;
            m_wasOnline = true;
            startDrive(promise);
            return;
        }
        m_wasOnline = isOnline;
        promise->finish();
    });
}

QFuture<void> ProcessingQueue::settled()
{
    return post([this](const Promise &promise) {
        m_settledWaiters.push_back(promise);
        finishSettledIfIdle();
    });
}

// Taken out of the member first: a waiter's continuation may post new work that adds waiters.
void ProcessingQueue::finishWaiters(std::vector<Promise> &pending)
{
    std::vector<Promise> waiters;
    waiters.swap(pending);
    checkInvariants();
    for (const Promise &waiter : waiters)
        waiter->finish();
    finishSettledIfIdle();
}

void ProcessingQueue::finishSettledIfIdle()
{
    if (m_isProcessing || m_backfillRunning)
        return;
    std::vector<Promise> waiters;
    waiters.swap(m_settledWaiters);
    for (const Promise &waiter : waiters)
        waiter->finish();
}

// ---- Passes -----------------------------------------------------------------------------------

void ProcessingQueue::startDrive(const Promise &waiter)
{
    m_driveWaiters.push_back(waiter);
    if (m_isProcessing) {
        m_rerunRequested = true;
        checkInvariants();
        return;
    }
    m_isProcessing = true;
    m_rerunRequested = false;
    checkInvariants();
    postStep([this] { passStep(); });
}

void ProcessingQueue::passStep()
{
    if (m_batch.isEmpty()) {
        if (!m_generator) {
            endPass();
            return;
        }
        // A note already paid for is stored before anything new is asked for.
        if (!storeHeldNotes()) {
            endPass();
            return;
        }
        // Sources tried in this pass are left out of the read itself: filtering them out of the
        // oldest ten would end the pass while untried sources wait behind ten that failed.
        const QStringList attempted(m_attempted.cbegin(), m_attempted.cend());
        auto pending = m_dbQueue->read([&](SqlConnection &db) {
            return SourceRepository::fetchPending(db, pendingBatchSize, attempted);
        });
        if (!pending) {
            logInfo(QStringLiteral("ProcessingQueue fetch error: ") + pending.error().description());
            endPass();
            return;
        }
        if (pending->isEmpty()) {
            endPass();
            return;
        }
        m_batch = std::move(pending).value();
    }
    Source row = m_batch.takeFirst();
    m_attempted.insert(row.id);
    std::optional<Source> source = sendable(std::move(row));
    if (source && !process(std::move(*source), false)) {
        endPass();
        return;
    }
    postStep([this] { passStep(); });
}

void ProcessingQueue::endPass()
{
    m_batch.clear();
    m_attempted.clear();
    // Started here rather than posted, so that nobody sees the queue idle in between.
    auto unobserved = std::make_shared<QPromise<void>>();
    unobserved->start();
    startBackfill(unobserved);
    if (m_rerunRequested) {
        m_rerunRequested = false;
        checkInvariants();
        postStep([this] { passStep(); });
        return;
    }
    scheduleRetry();
    m_isProcessing = false;
    finishWaiters(m_driveWaiters);
}

void ProcessingQueue::scheduleRetry()
{
    if (m_retryCall) {
        m_retryCall->cancel();
        m_retryCall.reset();
    }
    bool hasPending = false;
    if (m_generator) {
        auto pending = m_dbQueue->read(&SourceRepository::hasPending);
        hasPending = (pending.ok() && pending.value()) || !m_heldNotes.isEmpty();
    }
    if (!hasPending) {
        m_retryRound = 0;
        checkInvariants();
        return;
    }
    // Another program's lock ends by itself: tried again soon, without stretching the back-off
    // that a failing source or a full disk earns.
    m_retryForLock = m_storageBlocked == StorageBlock::locked;
    const std::chrono::seconds delay = m_retryForLock ? lockRetryDelay : retryDelay(m_retryRound++);
    const quint64 callId = ++m_retryCallId;
    // The call dies with the context, which goes with the queue's thread.
    m_retryCall = m_delayedCalls->callLater(delay, m_context, [this, callId] {
        (void)post([this, callId](const Promise &promise) {
            if (m_retryCallId == callId)
                m_retryCall.reset();
            startDrive(promise);
        });
    });
    checkInvariants();
}

// ---- Backfill ---------------------------------------------------------------------------------

void ProcessingQueue::startBackfill(const Promise &waiter)
{
    m_backfillWaiters.push_back(waiter);
    if (m_backfillRunning) {
        m_backfillRerun = true;
        return;
    }
    m_backfillRunning = true;
    checkInvariants();
    postStep([this] { backfillStart(); });
}

void ProcessingQueue::backfillStart()
{
    m_backfillAttempted.clear();
    m_backfillBatch.clear();
    if (!m_indexer.loadModelForBackfill()) {
        endBackfill();
        return;
    }
    postStep([this] { backfillStep(); });
}

void ProcessingQueue::backfillStep()
{
    if (m_backfillBatch.isEmpty()) {
        const QStringList attempted(m_backfillAttempted.cbegin(), m_backfillAttempted.cend());
        QStringList skipped;
        std::optional<QList<Source>> batch = m_indexer.backfillBatch(attempted, &skipped);
        // Rows that cannot be decoded count as seen: a batch of nothing else is no end.
        for (const QString &id : skipped)
            m_backfillAttempted.insert(id);
        if (!batch || (batch->isEmpty() && skipped.isEmpty())) {
            endBackfill();
            return;
        }
        m_backfillBatch = std::move(*batch);
        if (m_backfillBatch.isEmpty()) {
            postStep([this] { backfillStep(); });
            return;
        }
    }
    const Source source = m_backfillBatch.takeFirst();
    m_backfillAttempted.insert(source.id);
    m_indexer.index(source);
    postStep([this] { backfillStep(); });
}

void ProcessingQueue::endBackfill()
{
    m_backfillBatch.clear();
    m_backfillAttempted.clear();
    if (m_backfillRerun) {
        m_backfillRerun = false;
        postStep([this] { backfillStart(); });
        return;
    }
    m_backfillRunning = false;
    finishWaiters(m_backfillWaiters);
}

// ---- Recovery -----------------------------------------------------------------------------------

void ProcessingQueue::recover()
{
    auto interrupted = m_dbQueue->read([](SqlConnection &db) { return SourceRepository::fetchProcessing(db); });
    if (!interrupted || interrupted->isEmpty())
        return;
    for (Source source : interrupted.value()) {
        source.markdownProgressDone.reset();
        source.markdownProgressTotal.reset();
        if (retryOrFail(source))
            source.markdownError = crashMessage;
        saveState(source, "recover");
    }
    logInfo(QStringLiteral("Recovered %1 interrupted source(s)").arg(interrupted->size()));
}

// ---- One source -----------------------------------------------------------------------------------

std::optional<Source> ProcessingQueue::readSource(const QString &sourceId)
{
    auto read = m_dbQueue->read([&](SqlConnection &db) { return SourceRepository::source(db, sourceId); });
    if (!read)
        return std::nullopt;
    return std::move(read).value();
}

std::optional<Source> ProcessingQueue::sendable(Source row)
{
    // The input is the header and the three bodies (NoteGenerator::generate): the header's
    // context lines are in the light row, its user note and the bodies are measured where they
    // are stored. Exact, so a memo that fits is never failed here; the generator's own check
    // still stands for text that comes later (the OCR of a screenshot).
    const qsizetype contextLength = NoteGenerator::noteHeader(row).size();
    auto tooLong = m_dbQueue->read([&](SqlConnection &db) -> std::optional<bool> {
        const std::optional<bool> hasNote = SourceRepository::bodiesLongerThan(db, row.id, {QStringLiteral("user_note")}, 0);
        if (!hasNote)
            return std::nullopt;
        QStringList bodies{QStringLiteral("content"), QStringLiteral("ocr_text"), QStringLiteral("transcript")};
        qsizetype limit = NoteGenerator::maximumInputCharacters - contextLength;
        if (*hasNote) {
            bodies.append(QStringLiteral("user_note"));
            limit -= NoteGenerator::userNoteHeading.size();
        }
        return SourceRepository::bodiesLongerThan(db, row.id, bodies, limit);
    });
    if (!tooLong) {
        logInfo(QStringLiteral("ProcessingQueue: measuring source %1 failed: %2").arg(row.id, tooLong.error().description()));
        return std::nullopt;
    }
    if (!tooLong.value())
        return std::nullopt; // deleted meanwhile
    if (*tooLong.value()) {
        logInfo(QStringLiteral("Processing error for source %1: its input is longer than a note is written from")
                    .arg(row.id));
        handleProcessingFailure(row, NoteGenerationError(MarkdownGeneratorError::inputTooLarge()));
        return std::nullopt;
    }
    std::optional<Source> source = readSource(row.id);
    // A remake asked between this pass's steps (from a memo page that went) has made its note.
    if (source && source->processingStatus != ProcessingStatus::pending)
        return std::nullopt;
    return source;
}

bool ProcessingQueue::saveState(const Source &source, const char *step)
{
    return logIfFailed(m_dbQueue->write([&](SqlConnection &db) { SourceRepository::saveState(db, source); }),
                       QStringLiteral("Saving the state of source %1 (%2)").arg(source.id, QLatin1String(step)));
}

bool ProcessingQueue::save(Source &source, const char *step)
{
    // Every save is one update of its own; a failed one is logged and the copy carries on, so
    // the next step's write (or the next launch's recovery) sets the row right.
    return write(source, step).ok();
}

Result<void, storage::DatabaseError> ProcessingQueue::write(Source &source, const char *step)
{
    auto written = m_dbQueue->write([&](SqlConnection &db) { SourceRepository::saveProcessed(db, source); });
    logIfFailed(written, QStringLiteral("Saving source %1 (%2)").arg(source.id, QLatin1String(step)));
    return written;
}

ProcessingQueue::StorageBlock ProcessingQueue::storageBlockOf(const storage::DatabaseError &error)
{
    return error.isLocked() ? StorageBlock::locked : StorageBlock::writeFailed;
}

ProcessingQueue::StorageBlock ProcessingQueue::storageBlockOf(const storage::StorageError &error)
{
    return error.isDatabase() ? storageBlockOf(error.databaseError()) : StorageBlock::writeFailed;
}

void ProcessingQueue::setStorageBlocked(std::optional<StorageBlock> block)
{
    if (std::exchange(m_storageBlocked, block) == block)
        return;
    if (!block)
        logInfo(QStringLiteral("ProcessingQueue resumed: saving works again"));
    else if (*block == StorageBlock::locked)
        logWarning(QStringLiteral("ProcessingQueue paused: another program holds the database"));
    else
        logWarning(QStringLiteral("ProcessingQueue paused: the state of a source could not be saved"));
    if (m_reportStorageBlocked)
        m_reportStorageBlocked(block);
}

// The row says processing, with the attempt counted, before the request leaves: a launch that
// finds it so knows the program stopped during it and counts the attempt (see recover()).
Result<bool, storage::DatabaseError> ProcessingQueue::markProcessing(Source &source, std::optional<qint64> counted,
                                                                     const std::optional<RemakeAsk> &remake)
{
    source.processingStatus = ProcessingStatus::processing;
    source.markdownStatus = MarkdownStatus::processing;
    source.processingAttempts = counted ? *counted : source.processingAttempts + 1;
    // A stop during the reading ends it without text: the note's request that follows sees the
    // stop too, and the source waits, unread, for the next start.
    if (!source.ocrText) {
        if (std::optional<QString> text = m_imageText(source, m_stopToken))
            source.ocrText = text;
    }
    // Checked in the write itself: the row is written whole, and a hand edit stored since this
    // copy was read would otherwise lose its mark.
    auto written = m_dbQueue->write([&](SqlConnection &db) {
        if (remake && keepsHandEdit(db, source.id, *remake))
            return false;
        SourceRepository::saveProcessed(db, source);
        return true;
    });
    logIfFailed(written, QStringLiteral("Saving source %1 (markProcessing)").arg(source.id));
    return written;
}

// Nothing to write a note from: done, with the reason shown in place of a note.
void ProcessingQueue::markNoText(Source &source)
{
    source.processingStatus = ProcessingStatus::completed;
    source.markdownStatus = MarkdownStatus::completed;
    source.markdownError = noTextMessage;
    saveState(source, "markNoText");
}

// The note file and the row that points at it, with the note's summary and topics, in the
// note files' one write; the row then shows the note while it is being indexed. Returns false
// (the row as it was) when the note could not be stored.
bool ProcessingQueue::storeNote(Source &source, const GeneratedNote &note, const std::optional<RemakeAsk> &remake,
                                bool &kept)
{
    const Source before = source;
    auto written = writeNote(source, note, remake);
    if (written && !written.value()) {
        source = before;
        m_heldNotes.remove(source.id);
        kept = true;
        return false;
    }
    // A failed pruning of old revisions comes back as a failure although the note and its row
    // are stored (the row then says completed); that note stands.
    if (!written && source.markdownStatus != MarkdownStatus::completed) {
        logInfo(QStringLiteral("Storing the note of source %1 failed, kept to store again: %2")
                    .arg(source.id, written.error().reason()));
        // The answer is paid for: it is kept and stored again before anything new is asked for,
        // and the attempt does not count. The row goes back to waiting; when even that cannot be
        // written, storing the kept note sets it right.
        m_heldNotes.insert(source.id, {note, source.processingAttempts, remake});
        source = before;
        giveBackAttempt(source);
        saveState(source, "giveBackUnstoredNote");
        setStorageBlocked(storageBlockOf(written.error()));
        return false;
    }
    m_heldNotes.remove(source.id);
    return true;
}

Result<bool, storage::StorageError> ProcessingQueue::writeNote(Source &source, const GeneratedNote &note,
                                                               const std::optional<RemakeAsk> &remake)
{
    source.markdownEdited = false;
    source.summary = note.summary;
    source.topics = topicsJSON(note.tags);
    source.markdownError.reset();
    source.markdownProgressDone.reset();
    source.markdownProgressTotal.reset();
    const QString id = source.id;
    return storage::SourceNoteFiles(m_repository)
        .writeMarkdownUnless(note.markdown, source, storage::SourceRevisionReason::generation,
                             [&](SqlConnection &db) { return remake && keepsHandEdit(db, id, *remake); });
}

bool ProcessingQueue::keepsHandEdit(SqlConnection &db, const QString &id, const RemakeAsk &ask)
{
    const std::optional<QVariantMap> stored = db.queryOne(
        QStringLiteral("SELECT markdown_edited, markdown_updated_at FROM source WHERE id = ?"), {id});
    if (!stored || !stored->value(QStringLiteral("markdown_edited")).toBool())
        return false;
    // A note that was the user's own when the remake began was asked to be replaced; only an
    // edit stored after the ask is kept over it.
    if (!ask.overHandEdit)
        return true;
    const auto editedAt =
        storage::recordrow::dateTimeFromText(stored->value(QStringLiteral("markdown_updated_at")).toString());
    return editedAt && *editedAt >= ask.askedAt;
}

void ProcessingQueue::keepHandEdit(const QString &id)
{
    // The state alone: the note's columns are the user's edit, as stored.
    auto read = m_dbQueue->read([&](SqlConnection &db) { return SourceRepository::listRow(db, id); });
    if (!read || !read.value())
        return;
    Source source = std::move(*read.value());
    source.processingStatus = ProcessingStatus::completed;
    source.markdownStatus = MarkdownStatus::completed;
    source.markdownError.reset();
    source.markdownProgressDone.reset();
    source.markdownProgressTotal.reset();
    saveState(source, "keepHandEdit");
    logInfo(QStringLiteral("Remake of source %1 ended without its note: the user edited the note by hand after it was "
                           "asked")
                .arg(id));
}

void ProcessingQueue::recordDueRemakes()
{
    QSet<QString> due;
    {
        std::lock_guard lock(m_postMutex);
        due.swap(m_remakesDue);
    }
    if (due.isEmpty())
        return;
    const storage::DatabaseQueue::LockWaitDeadline deadline(std::chrono::steady_clock::now() + quitLockWait);
    auto written = m_dbQueue->write([&](SqlConnection &db) {
        for (const QString &id : std::as_const(due)) {
            Source waiting;
            waiting.id = id;
            waiting.processingStatus = ProcessingStatus::pending;
            waiting.markdownStatus = MarkdownStatus::pending;
            // A deleted memo has no state row left to write: nothing to remake.
            storage::SourceStateTable::write(db, id, waiting.toRow());
        }
    });
    if (!written)
        logWarning(QStringLiteral("The remakes asked before the quit were not recorded: %1")
                       .arg(written.error().description()));
    else
        logInfo(QStringLiteral("Recorded %1 remake(s) for the next start").arg(due.size()));
}

size_t ProcessingQueue::inputFingerprint(const Source &source)
{
    const auto text = [](const std::optional<QString> &value) { return value.value_or(QString()); };
    return qHashMulti(0, text(source.content), text(source.userNote), text(source.ocrText), text(source.transcript),
                      source.ocrText.has_value());
}

bool ProcessingQueue::storeHeldNotes()
{
    const QStringList ids = m_heldNotes.keys();
    for (const QString &id : ids) {
        auto read = m_dbQueue->read([&](SqlConnection &db) { return SourceRepository::source(db, id); });
        if (!read) {
            logInfo(QStringLiteral("Reading source %1 to store its kept note failed: %2")
                        .arg(id, read.error().message()));
            setStorageBlocked(storageBlockOf(read.error()));
            return false;
        }
        if (!read.value()) {
            // Deleted meanwhile: the note has nothing left to belong to.
            m_heldNotes.remove(id);
            continue;
        }
        if (!process(std::move(*read.value()), false))
            return false;
    }
    return true;
}

// Indexed: only now is the source done, so a stop during indexing is recovered as unfinished.
void ProcessingQueue::markCompleted(Source &source)
{
    source.processingStatus = ProcessingStatus::completed;
    source.markdownStatus = MarkdownStatus::completed;
    source.markdownError.reset();
    save(source, "markCompleted");
}

bool ProcessingQueue::process(Source source, bool force, const std::optional<RemakeAsk> &askedRemake)
{
    const std::shared_ptr<const MarkdownGenerator> generator = m_generator;
    if (!generator)
        return true;

    const QString id = source.id;
    if (force)
        m_heldNotes.remove(id);
    const auto held = m_heldNotes.constFind(id);
    const bool isHeld = held != m_heldNotes.cend();
    const std::optional<RemakeAsk> remake = isHeld ? held->remake : askedRemake;

    // The user's own note is kept: only what search reads of it is rebuilt. A note already paid
    // for is stored all the same: a remake asked for it over the user's note, and the replaced
    // text stays as a revision. Left held, it would be tried again forever.
    if (!force && !isHeld && source.markdownEdited && source.loadMarkdown(m_repository.locations())) {
        markCompleted(source);
        m_indexer.index(source);
        return true;
    }

    // A start that cannot be written (a full disk) sends nothing: the note could not be stored,
    // and the attempt would not be counted, so every pass would pay for it again. The queue
    // waits for the retry timer or the next kick, which tries the write again.
    const auto marked = markProcessing(source, isHeld ? std::optional<qint64>(held->attempts) : std::nullopt, remake);
    if (!marked) {
        setStorageBlocked(storageBlockOf(marked.error()));
        return false;
    }
    setStorageBlocked(std::nullopt);
    if (!marked.value()) {
        m_heldNotes.remove(id);
        keepHandEdit(id);
        return true;
    }

    storage::DatabaseQueue *dbQueue = m_dbQueue;
    const MarkdownGenerator::ProgressHandler progress = [dbQueue, id](int done, int total) {
        // Progress is for show only: a lost update is overtaken by the next one.
        logIfFailed(dbQueue->write([&](SqlConnection &db) {
                        SourceRepository::setMarkdownProgress(db, id, done, total);
                    }),
                    QStringLiteral("Saving the progress of source ") + id);
    };
    auto note = isHeld ? Result<GeneratedNote, NoteGenerationError>(m_heldNotes.value(id).note)
                       : generator->generate(source, progress, m_stopToken);
    if (!note) {
        const NoteGenerationError &error = note.error();
        if (const auto *reply = error.as<MarkdownGeneratorError>();
            reply && reply->kind() == MarkdownGeneratorError::Kind::emptyInput) {
            markNoText(source);
            return true;
        }
        if (error.isCancelled()) {
            giveBackCancelled(source);
            return true;
        }
        logInfo(QStringLiteral("Processing error for source ") + id + QStringLiteral(": ")
                + failureDescription(error));
        handleProcessingFailure(source, error);
        return true;
    }

    // A title the user typed while the note was being written wins over the generated one.
    std::optional<Source> stored = readSource(id);
    if (stored && stored->titleEdited) {
        source.title = stored->title;
        source.titleEdited = true;
    } else {
        source.title = note->title;
    }
    bool kept = false;
    if (!storeNote(source, *note, remake, kept)) {
        if (!kept)
            return false;
        keepHandEdit(id);
        return true;
    }

    m_temporaryFailures.remove(id);
    if (remake)
        m_madeFrom.insert(id, inputFingerprint(source));
    else
        m_madeFrom.remove(id);
    m_indexer.index(source);
    markCompleted(source);
    logInfo(QStringLiteral("Processed source ") + id + QStringLiteral(": completed (Nyra)"));
    platform::EventBus::instance().post(
        events::sourceProcessed, {{events::keys::title, source.displayTitle()}, {events::keys::id, id}});
    return true;
}

void ProcessingQueue::handleProcessingFailure(Source &source, const ProcessingFailure &failure)
{
    if (m_recordUsage)
        m_recordUsage(services::UsageStats::Event::processFailed);
    source.markdownError = processingErrorMessage(failure);
    source.markdownProgressDone.reset();
    source.markdownProgressTotal.reset();

    if (isTemporaryFailure(failure)) {
        const int count = m_temporaryFailures.value(source.id, 0) + (isWaitingFailure(failure) ? 0 : 1);
        m_temporaryFailures.insert(source.id, count);
        if (count <= maxTemporaryRetries) {
            giveBackAttempt(source);
            saveState(source, "giveBackAfterTemporaryFailure");
            return;
        }
        logInfo(QStringLiteral("Source %1: 일시적 실패 %2회 — 더는 되돌리지 않는다").arg(source.id).arg(count));
    }

    if (isFinalFailure(failure)) {
        source.processingStatus = ProcessingStatus::failed;
        source.markdownStatus = MarkdownStatus::failed;
        logInfo(QStringLiteral("Source %1 marked as failed: another attempt could not go otherwise").arg(source.id));
    } else if (retryOrFail(source)) {
        logInfo(QStringLiteral("Source %1 marked as failed after %2 attempts").arg(source.id).arg(maxAttempts));
    }
    saveState(source, "retryOrFail");
}

void ProcessingQueue::giveBackCancelled(Source &source)
{
    // Stopped at quit: not a failure of the source. It waits, as it was, for the next launch.
    giveBackAttempt(source);
    saveState(source, "giveBackCancelled");
    logInfo(QStringLiteral("Processing of source %1 stopped at quit").arg(source.id));
}

} // namespace quorlin::processing
