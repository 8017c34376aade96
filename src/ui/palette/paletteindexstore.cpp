#include "ui/palette/paletteindexstore.h"

#include "app/undoabledeletion.h"
#include "platform/guithreadcheck.h"
#include "platform/heapretention.h"
#include "platform/log.h"
#include "platform/storedchanges.h"
#include "platform/threading.h"
#include "platform/workpool.h"
#include "storage/appdatabase.h"
#include "storage/conversationrepository.h"
#include "storage/databasequeue.h"
#include "storage/sourcepages.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>

namespace quorlin::ui::palette {

namespace {

template <typename T>
QList<T> without(QList<T> records, const QSet<QString> &hidden)
{
    if (!hidden.isEmpty())
        records.removeIf([&hidden](const T &record) { return hidden.contains(record.id); });
    return records;
}

template <typename T, typename E>
std::optional<T> logged(Result<T, E> result, const QString &what)
{
    if (!logIfFailed(result, what))
        return std::nullopt;
    return std::move(result).value();
}

// read through queue, unless the store's end has come (ended). Looked at once the read has the
// queue: the end sets ended before it abandons the queue's reads, so a read either sees it and
// reads nothing, or was asked for before the abandonment and is ended by it.
template <typename Read>
auto readUnlessEnded(storage::DatabaseQueue &queue, const std::atomic_bool &ended, Read read, const QString &what)
    -> std::optional<std::invoke_result_t<Read, storage::SqlConnection &>>
{
    using Value = std::invoke_result_t<Read, storage::SqlConnection &>;
    bool skipped = false;
    auto result = queue.read([&](storage::SqlConnection &db) {
        skipped = ended.load();
        return skipped ? Value() : read(db);
    });
    if (skipped)
        return std::nullopt;
    return logged(std::move(result), what);
}

// One memo of a build: its light row and its search entry.
struct MemoEntry {
    storage::PackedSource row;
    PaletteSearch::Entry entry;
};

// Keeps the limit most recently captured of memos, newest first.
void keepNewest(QList<MemoEntry> &memos, int limit)
{
    std::stable_sort(memos.begin(), memos.end(), [](const MemoEntry &a, const MemoEntry &b) {
        return a.row.capturedAt() > b.row.capturedAt();
    });
    if (memos.size() > limit)
        memos.resize(limit);
}

} // namespace

PaletteIndexStore::Reads PaletteIndexStore::applicationReads(storage::DatabaseQueue &database,
                                                             const storage::ConversationRepository &conversations,
                                                             app::UndoableDeletion &deletion)
{
    storage::DatabaseQueue *queue = &database;
    const auto ended = std::make_shared<std::atomic_bool>(false);
    Reads reads;
    reads.wikis = [queue, ended]() -> std::optional<QList<storage::Wiki>> {
        return readUnlessEnded(*queue, *ended, [](storage::SqlConnection &db) {
            return storage::WikiRepository::fetchAll(db);
        }, QStringLiteral("Reading the wiki pages for the palette"));
    };
    reads.sources = [queue, ended](int limit) -> std::optional<QList<storage::Source>> {
        return readUnlessEnded(*queue, *ended, [limit](storage::SqlConnection &db) {
            return storage::SourceRepository::fetchBodyHeadRows(
                db, QStringLiteral("ORDER BY captured_at DESC LIMIT ?"), {limit}, PaletteSearch::bodyLimit);
        }, QStringLiteral("Reading the memos for the palette"));
    };
    // Page by page, so the queue is free between pages and the build can stop at the store's end.
    // Both reads bring only the bodies' heads that an entry keeps, so a memo of millions of
    // characters costs a page no more than its heads.
    reads.pagedSources = [queue](const storage::SourcePages::IsCancelled &isCancelled,
                                 const VisitPage &visit) {
        return storage::SourcePages::walkSourceHeads(*queue, isCancelled, PaletteSearch::bodyLimit, visit)
               == storage::SourcePages::End::finished;
    };
    reads.conversations = [conversations]() -> std::optional<QList<storage::Conversation>> {
        return logged(conversations.recent(storage::ConversationRepository::recentForPalette),
                      QStringLiteral("Reading the conversations for the palette"));
    };
    // At the store's end, which comes only as the program quits: no read of any screen is
    // wanted any more, so every read asked for until then is abandoned, not only the palette's.
    reads.interrupt = [queue, ended] {
        ended->store(true);
        queue->abandonReads();
    };
    QPointer<app::UndoableDeletion> deletions = &deletion;
    reads.hidden = [deletions]() -> Hidden {
        if (!deletions)
            return {};
        return {deletions->pendingMemoIds(), deletions->hiddenConversationIds(),
                deletions->hiddenWikiIds()};
    };
    return reads;
}

PaletteIndexStore::PaletteIndexStore(platform::DelayedCalls &calls, QObject *parent)
    : QObject(parent), m_coalescer(coalesceDelay, calls)
{
}

PaletteIndexStore::~PaletteIndexStore()
{
    // The build reads through the database that the program closes after the store is gone.
    // It runs at a background priority: on a busy machine a read of its own would take seconds
    // to end by itself, and the quit waited for it. Told to stop, it starts nothing more, and
    // the read under way is ended.
    m_stopBuilds->store(true);
    if (m_build.isRunning() && m_reads && m_reads->interrupt)
        m_reads->interrupt();
    {
        // A wait the GUI thread's check lets through: the build uses this store, it was just
        // told to stop and its read ended, and the store goes only with the program's windows
        // at the quit (or with a window that keeps its own, which only tests make).
        const platform::GuiThreadCheck::Allowance stoppedBuild;
        platform::dropOrWaitFor(m_build);
    }
    // Freeing 100 000 entries takes a while: beside the rest of a quit rather than before it.
    if (m_snapshot)
        platform::runInBackground([snapshot = std::move(m_snapshot)]() mutable { snapshot.reset(); });
}

void PaletteIndexStore::prepare(const Reads &reads)
{
    Q_ASSERT(isGuiThread());
    if (!m_reads)
        m_reads = reads;
    if (!m_observing) {
        m_observing = true;
        // The ids are not read: any library change rebuilds all three lists.
        connect(&platform::StoredChanges::instance(), &platform::StoredChanges::libraryChanged, this, [this] {
            if (m_reads)
                m_coalescer.schedule(this, [this] { rebuild(); });
        });
    }
    if (!m_snapshot && !m_building)
        rebuild();
}

void PaletteIndexStore::rebuild()
{
    Q_ASSERT(isGuiThread());
    if (!m_reads)
        return;
    if (m_building) {
        m_needsRebuild = true;
        return;
    }
    m_building = true;
    const Hidden hidden = m_reads->hidden ? m_reads->hidden() : Hidden{};
    // A watcher rather than a continuation: its result always arrives through the event loop,
    // also when the build ended before it was watched, so rebuild() never finishes inside itself.
    // It dies with the store, which then never hears of a build still running.
    auto *watcher = new QFutureWatcher<Snapshot>(this);
    connect(watcher, &QFutureWatcher<Snapshot>::finished, this, [this, watcher] {
        watcher->deleteLater();
        finishBuild(watcher->result());
    });
    // Nobody waits for a build: the palette shows the snapshot it has meanwhile. Before the
    // first snapshot a palette shows the partial one, read first by the same worker: the GUI
    // thread never reads, since a read may wait behind long ones.
    const bool withPartial = !m_snapshot && !m_partial;
    m_build = platform::runInBackground([this, reads = *m_reads, hidden, stop = m_stopBuilds, withPartial] {
        return build(reads, hidden, stop, withPartial);
    });
    watcher->setFuture(m_build);
}

PaletteIndexStore::Snapshot PaletteIndexStore::build(const Reads &reads, const Hidden &hidden,
                                                     const std::shared_ptr<std::atomic_bool> &stop,
                                                     bool withPartial)
{
    const storage::SourcePages::IsCancelled stopped = [stop] { return stop->load(); };
    // The store outlives its build (its end waits for it); a call still queued when the store
    // goes is dropped.
    const auto handOver = [this, &stopped](Snapshot partial) {
        if (stopped())
            return;
        QMetaObject::invokeMethod(this, [this, partial = std::move(partial)]() mutable {
            takePartial(std::move(partial));
        }, Qt::QueuedConnection);
    };
    if (withPartial) {
        Snapshot partial = read(reads, partialMemoLimit, hidden, stopped);
        partial.isPartial = true;
        const bool more = partial.sources.size() + hidden.memos.size() >= partialMemoLimit;
        handOver(partial);
        // Then a wider one of the newest memos, in a fraction of the full build's time: a word
        // that only older memos hold is found long before the full build ends.
        if (more && !stopped())
            handOver(widened(reads, std::move(partial), widerPartialMemoLimit, hidden));
    }
    return read(reads, fullMemoLimit, hidden, stopped);
}

void PaletteIndexStore::takePartial(Snapshot partial)
{
    if (m_snapshot)
        return; // the full one is in already
    m_partial = std::move(partial);
    Q_EMIT partialReady();
}

void PaletteIndexStore::finishBuild(Snapshot snapshot)
{
    m_partial.reset();
    std::optional<Snapshot> old = std::exchange(m_snapshot, std::move(snapshot));
    ++m_generation;
    m_building = false;
    Q_EMIT generationChanged(m_generation);
    // The palettes hold the new snapshot now, so this is the old one's last holder: freeing
    // 100 000 entries, and handing back the heap the build read every memo into, take a
    // while, and nobody waits for them.
    platform::runInBackground([old = std::move(old)]() mutable {
        old.reset();
        releaseFreedHeap();
    });
    if (m_needsRebuild) {
        m_needsRebuild = false;
        rebuild();
    }
}

PaletteIndexStore::Snapshot PaletteIndexStore::partialSnapshot() const
{
    if (!m_reads)
        return {};
    const Hidden hidden = m_reads->hidden ? m_reads->hidden() : Hidden{};
    Snapshot snapshot = read(*m_reads, partialMemoLimit, hidden);
    snapshot.isPartial = true;
    return snapshot;
}

PaletteIndexStore::Snapshot PaletteIndexStore::widened(const Reads &reads, Snapshot partial, int memoLimit,
                                                       const Hidden &hidden)
{
    // The wiki pages and conversations are whole in every partial snapshot already.
    if (auto sources = reads.sources ? reads.sources(memoLimit) : std::nullopt) {
        Snapshot memos = buildEntries({}, std::move(*sources), {}, hidden);
        partial.sources = std::move(memos.sources);
        partial.sourceIndex = std::move(memos.sourceIndex);
    }
    return partial;
}

PaletteIndexStore::Snapshot PaletteIndexStore::read(const Reads &reads, int memoLimit,
                                                    const Hidden &hidden,
                                                    const storage::SourcePages::IsCancelled &isCancelled)
{
    // Three separate reads: one that fails leaves only its own list empty. None once cancelled.
    const auto cancelled = [&isCancelled] { return isCancelled && isCancelled(); };
    if (cancelled())
        return {};
    auto wikis = reads.wikis ? reads.wikis() : std::nullopt;
    if (reads.pagedSources && memoLimit == fullMemoLimit) {
        // Every memo's entry is made as its page comes: no list of every memo whole.
        auto memos = readPagedMemos(reads, memoLimit, hidden.memos, isCancelled);
        if (cancelled())
            return {};
        auto conversations = reads.conversations ? reads.conversations() : std::nullopt;
        Snapshot snapshot = buildEntries(wikis.value_or(QList<storage::Wiki>{}), {},
                                         conversations.value_or(QList<storage::Conversation>{}), hidden);
        if (memos) {
            snapshot.sources = std::move(memos->first);
            snapshot.sourceIndex = std::move(memos->second);
        }
        return snapshot;
    }
    if (cancelled())
        return {};
    auto sources = reads.sources ? reads.sources(memoLimit) : std::nullopt;
    if (cancelled())
        return {};
    auto conversations = reads.conversations ? reads.conversations() : std::nullopt;
    return buildEntries(wikis.value_or(QList<storage::Wiki>{}),
                        sources.value_or(QList<storage::Source>{}),
                        conversations.value_or(QList<storage::Conversation>{}), hidden);
}

std::optional<std::pair<QList<storage::PackedSource>, QList<PaletteSearch::Entry>>>
PaletteIndexStore::readPagedMemos(const Reads &reads, int memoLimit, const QSet<QString> &hidden,
                                  const storage::SourcePages::IsCancelled &isCancelled)
{
    QList<MemoEntry> memos;
    QSet<QString> folderNames;
    const bool walked = reads.pagedSources(isCancelled, [&](const QList<storage::Source> &page) {
        for (storage::Source source : page) {
            if (hidden.contains(source.id))
                continue;
            storage::PackedSource::shareFolderName(source, folderNames);
            memos.append({storage::PackedSource(source, storage::PackedSource::Preview::dropped),
                          PaletteSearch::entryOfHeads(source.displayTitle(), sourceBody(source))});
        }
        // Bounded however many memos there are beyond the limit.
        if (memos.size() > 2 * qsizetype(memoLimit))
            keepNewest(memos, memoLimit);
    });
    if (!walked) {
        logWarning(QStringLiteral("Reading the memos for the palette stopped before the end"));
        return std::nullopt;
    }
    keepNewest(memos, memoLimit);
    std::pair<QList<storage::PackedSource>, QList<PaletteSearch::Entry>> lists;
    lists.first.reserve(memos.size());
    lists.second.reserve(memos.size());
    for (MemoEntry &memo : memos) {
        lists.first.append(std::move(memo.row));
        lists.second.append(std::move(memo.entry));
    }
    return lists;
}

QString PaletteIndexStore::sourceBody(const storage::Source &source)
{
    QStringList lines;
    for (const std::optional<QString> *field :
         {&source.title, &source.summary, &source.content, &source.ocrText, &source.transcript,
          &source.userNote, &source.windowTitle})
        // Each field on its own: the user's note, after contents of any length, is still found.
        if (field->has_value())
            lines.append(PaletteSearch::head(**field));
    return lines.join(u'\n');
}

PaletteIndexStore::Snapshot PaletteIndexStore::buildEntries(QList<storage::Wiki> wikis,
                                                            QList<storage::Source> sources,
                                                            QList<storage::Conversation> conversations,
                                                            const Hidden &hidden)
{
    Snapshot snapshot;
    snapshot.wikis = without(std::move(wikis), hidden.wikis);
    sources = without(std::move(sources), hidden.memos);
    snapshot.conversations = without(std::move(conversations), hidden.conversations);
    snapshot.wikiIndex.reserve(snapshot.wikis.size());
    for (const storage::Wiki &wiki : std::as_const(snapshot.wikis))
        snapshot.wikiIndex.append(PaletteSearch::entry(wiki.title, wiki.summary.value_or(QString())));
    snapshot.sourceIndex.reserve(sources.size());
    snapshot.sources.reserve(sources.size());
    for (const storage::Source &source : std::as_const(sources)) {
        snapshot.sourceIndex.append(PaletteSearch::entryOfHeads(source.displayTitle(), sourceBody(source)));
        snapshot.sources.append(storage::PackedSource(source, storage::PackedSource::Preview::dropped));
    }
    return snapshot;
}

} // namespace quorlin::ui::palette
