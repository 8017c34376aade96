#include "ui/library/librarymodel.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/graphemes.h"
#include "platform/heapretention.h"
#include "platform/log.h"
#include "platform/quitsteps.h"
#include "platform/settings.h"
#include "platform/storedchanges.h"
#include "platform/threading.h"
#include "platform/whenfinished.h"
#include "platform/workpool.h"
#include "storage/databasequeue.h"
#include "storage/notefolders.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcerevision.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

namespace quorlin::ui::library {

using storage::PackedSource;
using storage::Source;
using storage::SqlConnection;

// What one read off the GUI thread brings back; an absent part failed (its error says why) or
// was not asked for.
struct LibraryModel::LoadedMemos {
    QHash<QString, std::optional<QString>> bodyHeads;
    std::optional<QList<PackedSource>> rows; // packed off the GUI thread
    bool complete = false;                   // rows holds every memo
    std::optional<Source> last;              // the last row read, where the next page starts
    QString rowsError;
    std::optional<QHash<QString, QStringList>> membership;
    std::optional<qint64> wikiCount;
    QString wikiError;
    std::optional<QSet<QString>> textMatches; // hashed off the GUI thread: all 100 000 may match
    std::optional<QHash<QString, int>> folderCounts; // each folder's own memos, as stored
    QSet<QString> folderNames; // the folder names of the rows read, each kept once
};

LibraryModel::LibraryModel(Setup setup, QObject *parent)
    : RangedListModel(parent), m_setup(std::move(setup)), m_reload(reloadDelay, *m_setup.calls)
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(m_setup.sources && m_setup.wikis);
    m_state.item = effectiveItem(m_setup.item);
    m_state.timeZone = m_setup.timeZone;
    m_state.sortOrder =
        sortOrderFromName(platform::Settings::value(sortOrderKey).toString());
    subscribeToChanges();
    // A pending deletion is never lost: quitting commits it.
    platform::QuitSteps::add(platform::QuitSteps::Step::commitLibraryDeletions, this,
                             [this] { commitPendingDeletion(); });
    // One screen's choice of order shows in every other.
    connect(&platform::Settings::notifier(), &platform::SettingsNotifier::changed, this,
            [this](const QString &key) {
                if (key != sortOrderKey)
                    return;
                m_state.sortOrder =
                    sortOrderFromName(platform::Settings::value(sortOrderKey).toString());
                Q_EMIT changed();
            });
}

LibraryModel::~LibraryModel()
{
    if (m_applySearchCall)
        m_applySearchCall->cancel();
    hide();
    // A screen going away never waits for storage: a read not yet started is dropped, one that
    // runs stops before its next page, and nothing of either comes back. The writes go on alone
    // until done; whoever owns the repositories waits for them before closing the database.
    m_closing = true;
    m_stopReads->store(true);
    for (QFuture<void> &read : m_reads)
        read.cancel();
    m_writes.close(platform::SerialStore::Close::detach);
    // The rows of a deletion still running are no longer held here; its notices, posted when it
    // ends, take them out of every other list.
    if (!m_committingIds.isEmpty() && m_setup.holdPendingIds)
        m_setup.holdPendingIds({});
    // Freeing 100 000 rows and as many search matches takes tens of milliseconds the user would
    // see as a stall on leaving the library; the views that pointed into them are gone.
    platform::runInBackground([rows = std::exchange(m_rows, {}), state = std::exchange(m_state, {})]() mutable {
        rows = {};
        state = {};
    });
}

void LibraryModel::subscribeToChanges()
{
    // The one place the stored changes reach this model. A full load reads the membership too,
    // so a page update while one is pending asks for nothing more; it never turns a pending full
    // load into a membership load, which would leave a memo saved just before it unshown.
    if (!m_setup.changes)
        return;
    platform::StoredChanges &changes = *m_setup.changes;
    const auto reloadAll = [this] {
        m_fullLoadPending = true;
        m_reload.schedule(this, [this] {
            m_fullLoadPending = false;
            load();
        });
    };
    for (const auto signal : {&platform::StoredChanges::sourcesSaved, &platform::StoredChanges::sourcesProcessed,
                              &platform::StoredChanges::sourcesReprocessed})
        connect(&changes, signal, this, reloadAll);
    connect(&changes, &platform::StoredChanges::noteFoldersChanged, this, reloadAll);
    connect(&changes, &platform::StoredChanges::pendingDeletionsChanged, this, reloadAll);
    connect(&changes, &platform::StoredChanges::wikisUpdated, this, [this] {
        if (!m_fullLoadPending)
            m_reload.schedule(this, [this] { loadWikiMembership(); });
    });
}

QVariant LibraryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const storage::PackedSource &row = m_rows.at(index.row());
    // Only the whole-row role needs the row unpacked.
    switch (role) {
    case Qt::DisplayRole:
        return row.displayTitle();
    case workspace::MemoRowRoles::id:
        return row.id;
    case workspace::MemoRowRoles::source: {
        Source source = row.source();
        source.bodyHead = m_bodyHeads.value(row.id);
        return workspace::MemoRowRoles::data(source, role);
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryModel::roleNames() const
{
    return workspace::MemoRowRoles::names(RangedListModel::roleNames());
}

template <typename T, typename Read, typename Done>
void LibraryModel::startRead(Read read, Done done)
{
    m_reads.removeIf([](const QFuture<void> &running) { return running.isFinished(); });
    ++m_runningReads;
    QFuture<T> future = QtConcurrent::run(&platform::workPool(), std::move(read));
    m_reads.append(QFuture<void>(future));
    platform::whenFinished(future, this, [this, done = std::move(done)](const T &result) {
        --m_runningReads;
        if (!m_closing)
            done(result);
    });
}

template <typename Write, typename Done>
void LibraryModel::startWrite(Write write, Done done)
{
    ++m_runningReads;
    m_writes.run(std::move(write), [this, done = std::move(done)](const auto &result) {
        --m_runningReads;
        done(result);
    });
}

QSet<QString> LibraryModel::hiddenIds() const
{
    QSet<QString> hidden = m_setup.hiddenMemoIds ? m_setup.hiddenMemoIds() : QSet<QString>();
    for (const Source &memo : m_pendingDeletion)
        hidden.insert(memo.id);
    hidden += m_committingIds;
    return hidden;
}

void LibraryModel::setRows(const QList<PackedSource> &rows)
{
    setRowsDiffed(rows, [](const PackedSource &memo) { return memo.id; });
}

void LibraryModel::sourcesRemoved(const QStringList &ids)
{
    Q_ASSERT(isGuiThread());
    const QSet<QString> gone(ids.begin(), ids.end());
    removeRowsWhere([&](const PackedSource &memo) { return gone.contains(memo.id); });
    for (const QString &id : ids)
        m_bodyHeads.remove(id);
    Q_EMIT changed();
}

std::optional<std::optional<QString>> LibraryModel::bodyHead(const QString &id) const
{
    const auto known = m_bodyHeads.constFind(id);
    if (known == m_bodyHeads.constEnd())
        return std::nullopt;
    return *known;
}

void LibraryModel::readBodyHeads(const QStringList &ids)
{
    Q_ASSERT(isGuiThread());
    QStringList unknown;
    for (const QString &id : ids) {
        if (!m_bodyHeads.contains(id) && !m_bodyHeadsAsked.contains(id))
            unknown.append(id);
    }
    rereadBodyHeads(unknown);
}

void LibraryModel::rereadBodyHeads(const QStringList &ids)
{
    QStringList asked;
    for (const QString &id : ids) {
        if (!m_bodyHeadsAsked.contains(id))
            asked.append(id);
    }
    if (asked.isEmpty())
        return;
    for (const QString &id : std::as_const(asked))
        m_bodyHeadsAsked.insert(id);
    ++m_bodyHeadReads;
    storage::DatabaseQueue *queue = &m_setup.sources->dbQueue();
    startRead<LoadedMemos>(
        [queue, asked] {
            LoadedMemos loaded;
            auto read = queue->read(
                [&](SqlConnection &db) { return storage::SourceRepository::bodyHeads(db, asked); });
            if (read.ok())
                loaded.bodyHeads = read.value();
            else
                loaded.rowsError = read.error().description();
            return loaded;
        },
        [this, asked](const LoadedMemos &loaded) {
            --m_bodyHeadReads;
            for (const QString &id : asked)
                m_bodyHeadsAsked.remove(id);
            if (!loaded.rowsError.isEmpty()) {
                logWarning(QStringLiteral("Failed to read the memos' previews: ") + loaded.rowsError);
                return;
            }
            // A memo gone meanwhile shows no head until its row goes, and is not asked for again.
            for (const QString &id : asked)
                m_bodyHeads.insert(id, loaded.bodyHeads.value(id));
            Q_EMIT bodyHeadsRead();
        });
}

void LibraryModel::sourcesChanged(const QStringList &ids)
{
    Q_ASSERT(isGuiThread());
    if (ids.isEmpty())
        return;
    storage::DatabaseQueue *queue = &m_setup.sources->dbQueue();
    startRead<LoadedMemos>(
        [queue, ids] {
            LoadedMemos loaded;
            auto read = queue->read([&](SqlConnection &db) {
                QList<PackedSource> rows;
                for (const QString &id : ids) {
                    if (std::optional<Source> row = storage::SourceRepository::listRow(db, id)) {
                        // As a load reads them: the head is the previews' (bodyHead()).
                        row->bodyHead.reset();
                        rows.append(PackedSource(*row));
                    }
                }
                return rows;
            });
            if (read.ok())
                loaded.rows = read.value();
            else
                loaded.rowsError = read.error().description();
            return loaded;
        },
        [this, ids](const LoadedMemos &loaded) {
            if (!loaded.rows) {
                logWarning(QStringLiteral("Failed to load sources: ") + loaded.rowsError);
                return;
            }
            finishChangedRows(ids, *loaded.rows);
            rereadBodyHeads(ids);
        });
}

void LibraryModel::finishChangedRows(const QStringList &ids, const QList<PackedSource> &rows)
{
    const QSet<QString> hidden = hiddenIds();
    QHash<QString, PackedSource> fresh;
    for (const PackedSource &row : rows) {
        if (!hidden.contains(row.id))
            fresh.insert(row.id, row);
    }
    QList<PackedSource> next;
    next.reserve(m_rows.size() + fresh.size());
    const QSet<QString> asked(ids.begin(), ids.end());
    // The other rows stay as they are; the asked ones are replaced, dropped or placed by their
    // capture time, newest first, after the rows captured at the same time.
    for (const PackedSource &memo : std::as_const(m_rows)) {
        if (!asked.contains(memo.id))
            next.append(memo);
    }
    for (const PackedSource &row : std::as_const(fresh)) {
        const auto at = std::find_if(next.begin(), next.end(), [&](const PackedSource &memo) {
            return memo.capturedAt() < row.capturedAt();
        });
        next.insert(at, row);
    }
    setRows(next);
    Q_EMIT changed();
}

void LibraryModel::hide()
{
    m_reload.cancel();
    commitPendingDeletion();
}

void LibraryModel::post(const QString &name)
{
    if (m_setup.bus)
        m_setup.bus->post(name);
}

void LibraryModel::postDeleted(platform::EventBus *bus, const QStringList &ids)
{
    // Observers close the tabs of exactly these memos; an empty list only refreshes.
    if (bus)
        bus->post(events::sourceDeleted, {}, QVariant::fromValue(ids));
}

void LibraryModel::postDeleted(const QStringList &ids)
{
    postDeleted(m_setup.bus, ids);
}

void LibraryModel::sharePendingIds()
{
    if (!m_setup.holdPendingIds)
        return;
    QSet<QString> ids = m_committingIds;
    for (const Source &memo : std::as_const(m_pendingDeletion))
        ids.insert(memo.id);
    m_setup.holdPendingIds(ids);
}

void LibraryModel::scheduleDeletion(const QList<Source> &memos)
{
    Q_ASSERT(isGuiThread());
    if (m_setup.commitSharedDeletion)
        m_setup.commitSharedDeletion();
    commitPendingDeletion();
    QSet<QString> ids;
    QStringList idList;
    for (const Source &memo : memos) {
        if (!ids.contains(memo.id))
            idList.append(memo.id);
        ids.insert(memo.id);
    }
    m_pendingDeletion = memos;
    sharePendingIds();
    removeRowsWhere([&](const PackedSource &source) { return ids.contains(source.id); });
    postDeleted(idList);
    m_deletionCommit = m_setup.calls->callLater(deletionUndoDelay, this, [this] {
        m_deletionCommit.reset();
        commitPendingDeletion();
    });
    Q_EMIT changed();
}

// What a committed deletion did, off the GUI thread.
struct LibraryModel::CommittedDeletion {
    QStringList deleted;
    int failures = 0;
};

void LibraryModel::commitPendingDeletion()
{
    Q_ASSERT(isGuiThread());
    if (m_deletionCommit) {
        m_deletionCommit->cancel();
        m_deletionCommit.reset();
    }
    if (m_pendingDeletion.isEmpty())
        return;
    const QList<Source> memos = std::exchange(m_pendingDeletion, {});
    // The memos stay hidden everywhere until their rows are gone.
    QSet<QString> committing;
    for (const Source &memo : memos)
        committing.insert(memo.id);
    m_committingIds += committing;
    const quint64 loadsBefore = m_loadGeneration;
    // The files and rows go on the model's writer; the notices are posted from there, so they
    // follow even when the screen is gone before the deletion ends.
    startWrite(
        [sources = m_setup.sources, wikis = m_setup.wikis, bus = m_setup.bus, memos] {
            CommittedDeletion result;
            QSet<QString> touchedWikis;
            QSet<QString> done;
            for (const Source &memo : memos) {
                if (done.contains(memo.id))
                    continue;
                done.insert(memo.id);
                // Deleted as its row is now: a folder deletion or move since the memo was loaded
                // may have moved its note file.
                const auto gone = storage::SourceNoteFiles(*sources).deleteMemo(memo.id);
                if (!gone.ok()) {
                    logWarning(QStringLiteral("Failed to delete source ") + memo.id + QStringLiteral(": ")
                               + gone.error().description());
                    ++result.failures;
                    continue;
                }
                if (!gone.value())
                    continue; // already gone: nothing of it was deleted here
                result.deleted.append(memo.id);
                for (const QString &id : *gone.value())
                    touchedWikis.insert(id);
            }
            if (!touchedWikis.isEmpty()) {
                logIfFailed(wikis->refreshMemberCounts(QStringList(touchedWikis.begin(), touchedWikis.end())),
                            QStringLiteral("Recounting wiki members"));
                if (bus)
                    bus->post(events::wikiUpdated);
            }
            postDeleted(bus, result.deleted);
            return result;
        },
        [this, committing, loadsBefore](const CommittedDeletion &result) {
            m_committingIds -= committing;
            sharePendingIds();
            // A load that read while the rows were still there must not bring them back.
            if (result.failures > 0 || loadsBefore != m_loadGeneration)
                load(); // reads the membership too
            else
                loadWikiMembership();
            if (result.failures > 0)
                m_actionError = deletionFailureText(result.failures);
            Q_EMIT changed();
        });
}

void LibraryModel::undoDeletion()
{
    Q_ASSERT(isGuiThread());
    undoMemoDeletion();
    undoFolderDeletion();
}

void LibraryModel::undoMemoDeletion()
{
    if (m_deletionCommit) {
        m_deletionCommit->cancel();
        m_deletionCommit.reset();
    }
    if (m_pendingDeletion.isEmpty())
        return;
    m_pendingDeletion.clear();
    sharePendingIds();
    postDeleted({});
    load();
}

void LibraryModel::dismissActionError()
{
    m_actionError.reset();
    Q_EMIT changed();
}

std::optional<QString> LibraryModel::undoBannerMessage() const
{
    int folders = 0;
    if (m_deletedFolders) {
        for (const QString &path : m_deletedFolders->paths) {
            const bool inside = std::any_of(
                m_deletedFolders->paths.begin(), m_deletedFolders->paths.end(),
                [&](const QString &other) {
                    return other != path && path.startsWith(other + u'/');
                });
            if (!inside)
                ++folders;
        }
    }
    return undoBannerText(static_cast<int>(m_pendingDeletion.size()), folders);
}

namespace {

// Whether folder is one of roots or inside one.
bool libraryFolderIsUnderAny(const std::optional<QString> &folder, const QStringList &roots)
{
    return std::any_of(roots.begin(), roots.end(), [&](const QString &root) {
        return itemKeeps(workspace::LibraryItem::folder(root), folder);
    });
}

} // namespace

// What a folder deletion or its undo did, off the GUI thread.
struct LibraryModel::FolderWrite {
    QStringList removedTree; // the folders under the deleted paths, as they were before
    QStringList gone;        // the deleted paths no longer on disk
    std::optional<QString> error;
    int failures = 0; // memos not moved back
};

QStringList LibraryModel::deletedFolderPaths() const
{
    return m_deletedFolders ? m_deletedFolders->paths : QStringList();
}

void LibraryModel::deleteFolders(const QStringList &requested)
{
    Q_ASSERT(isGuiThread());
    // Only real names inside the notes folder reach the disk; the notes folder itself is no
    // folder to delete.
    QStringList paths;
    for (const QString &path : requested) {
        if (!path.isEmpty() && workspace::LibraryItem::isSafeFolderPath(path))
            paths.append(path);
    }
    if (paths.isEmpty())
        return;
    QList<QPair<QString, std::optional<QString>>> affected;
    for (const PackedSource &memo : std::as_const(m_rows)) {
        if (std::optional<QString> folder = memo.folder(); libraryFolderIsUnderAny(folder, paths))
            affected.append({memo.id, folder});
    }
    // The folders go on the model's writer, parents first; the list reads again when they are gone.
    startWrite(
        [sources = m_setup.sources, bus = m_setup.bus, paths] {
            const storage::FolderTreeDeletion deletion =
                storage::NoteFolders::deleteFolders(paths, *sources, [bus] {
                    if (bus)
                        bus->post(events::noteFoldersChanged);
                });
            FolderWrite write;
            write.removedTree = deletion.removedTree;
            write.gone = deletion.gone;
            write.error = deletion.error;
            return write;
        },
        [this, affected](const FolderWrite &write) { finishFolderDeletion(write, affected); });
}

void LibraryModel::finishFolderDeletion(const FolderWrite &write,
                                        const QList<QPair<QString, std::optional<QString>>> &affected)
{
    if (write.error)
        m_folderError = write.error;
    load();
    if (write.gone.isEmpty()) {
        Q_EMIT changed();
        return;
    }
    DeletedFolders record;
    for (const QString &folder : write.removedTree) {
        if (libraryFolderIsUnderAny(folder, write.gone))
            record.paths.append(folder);
    }
    if (record.paths.isEmpty())
        record.paths = write.gone;
    record.memos = affected;
    m_deletedFolders = record;
    if (m_folderUndoTimer)
        m_folderUndoTimer->cancel();
    m_folderUndoTimer = m_setup.calls->callLater(deletionUndoDelay, this, [this] {
        m_folderUndoTimer.reset();
        m_deletedFolders.reset();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void LibraryModel::undoFolderDeletion()
{
    if (!m_deletedFolders)
        return;
    const DeletedFolders record = *std::exchange(m_deletedFolders, std::nullopt);
    if (m_folderUndoTimer) {
        m_folderUndoTimer->cancel();
        m_folderUndoTimer.reset();
    }
    // Parents before their subfolders.
    QStringList toRebuild = record.paths;
    for (const auto &[id, folder] : record.memos) {
        if (folder && !toRebuild.contains(*folder))
            toRebuild.append(*folder);
    }
    std::stable_sort(toRebuild.begin(), toRebuild.end(), [](const QString &a, const QString &b) {
        return a.split(u'/', Qt::SkipEmptyParts).size() < b.split(u'/', Qt::SkipEmptyParts).size();
    });
    // Rebuilt and moved back on the model's writer; the list reads again when it is done.
    startWrite(
        [sources = m_setup.sources, bus = m_setup.bus, toRebuild, memos = record.memos] {
            const storage::DataLocations &locations = sources->locations();
            FolderWrite write;
            QSet<QString> existing;
            for (const QString &folder : storage::NoteFolders::listFolders(locations))
                existing.insert(folder);
            for (const QString &path : std::as_const(toRebuild)) {
                if (!workspace::LibraryItem::isSafeFolderPath(path))
                    continue;
                std::optional<QString> parent;
                for (const QString &component : path.split(u'/', Qt::SkipEmptyParts)) {
                    const QString prefix = parent ? *parent + u'/' + component : component;
                    if (!existing.contains(prefix)) {
                        auto created = storage::NoteFolders::create(locations, component, parent);
                        if (created.ok()) {
                            existing.insert(created.value());
                            if (bus)
                                bus->post(events::noteFoldersChanged);
                        } else {
                            write.error = created.error().description();
                        }
                    }
                    parent = prefix;
                }
            }
            QHash<QString, QStringList> groups; // folder -> memo ids; "" key for the top level
            QHash<QString, std::optional<QString>> targets;
            for (const auto &[id, folder] : memos) {
                const QString key = folder ? u'/' + *folder : QString();
                groups[key].append(id);
                targets.insert(key, folder);
            }
            for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
                write.failures += static_cast<int>(
                    storage::NoteFolders::moveSources(group.value(), targets.value(group.key()), *sources).size());
            }
            if (bus)
                bus->post(events::noteFoldersChanged);
            return write;
        },
        [this](const FolderWrite &write) {
            if (write.error)
                m_folderError = write.error;
            if (write.failures > 0)
                m_folderError = moveBackFailureText(write.failures);
            load();
        });
}

QString LibraryModel::moveBackFailureText(int failures)
{
    return QStringLiteral("메모 %1개를 옮기지 못했어요. 파일이 열려 있거나 이름이 겹치는지 확인해 주세요.")
        .arg(failures);
}

std::optional<QString> LibraryModel::undoBannerText(int memos, int folders)
{
    if (memos > 0 && folders > 0)
        return QStringLiteral("메모 %1개와 폴더 %2개를 삭제했어요").arg(memos).arg(folders);
    if (memos > 0)
        return QStringLiteral("메모 %1개를 삭제했어요").arg(memos);
    if (folders > 0)
        return QStringLiteral("폴더 %1개를 삭제했어요").arg(folders);
    return std::nullopt;
}

QString LibraryModel::deletionFailureText(int failures)
{
    return QStringLiteral("메모 %1개를 지우지 못했어요. 다시 시도해 주세요.").arg(failures);
}

void LibraryModel::show()
{
    Q_ASSERT(isGuiThread());
    if (m_state.item.kind == workspace::LibraryItem::Kind::today) {
        const QDateTime now = m_setup.now();
        m_state.dateFilter = DateRangeFilter::between(now, now, m_state.timeZone);
    }
    load();
    scheduleSearch(true);
}

void LibraryModel::readPages(storage::DatabaseQueue &queue, const Source *after, int pages,
                             const std::atomic_bool &stop, LoadedMemos &into)
{
    QList<PackedSource> packed;
    std::optional<Source> last = after ? std::optional<Source>(*after) : std::nullopt;
    for (int done = 0; done < pages; ++done) {
        if (stop.load()) {
            into.rowsError = QStringLiteral("the screen went away");
            return;
        }
        const bool first = done == 0 && !after;
        const int rows = first ? firstPageRows : pageRows;
        // One read per page: what others ask for (the GUI thread first) goes in between. The
        // first page's rows are shown at once: their heads come with them.
        using storage::SourceRepository;
        auto read = queue.read([&](SqlConnection &db) {
            return SourceRepository::fetchListPage(db, SourceRepository::ListPageOrder::newestCapture,
                                                   last ? &*last : nullptr, rows,
                                                   first ? SourceRepository::BodyHead::read
                                                         : SourceRepository::BodyHead::left);
        });
        if (!read.ok()) {
            into.rowsError = read.error().description();
            return;
        }
        if (takePage(read.value(), first, rows, packed, last, into))
            break;
    }
    into.last = last;
    into.rows = std::move(packed);
}

bool LibraryModel::takePage(QList<Source> &page, bool first, int rows, QList<PackedSource> &packed,
                            std::optional<Source> &last, LoadedMemos &into)
{
    for (Source &row : page) {
        if (first)
            into.bodyHeads.insert(row.id, std::exchange(row.bodyHead, std::nullopt));
        PackedSource::shareFolderName(row, into.folderNames);
        packed.append(PackedSource(row));
    }
    if (page.size() < rows) {
        into.complete = true;
        return true;
    }
    last = page.last();
    return false;
}

void LibraryModel::readFirstTurn(storage::DatabaseQueue &queue, bool withMembership, LoadedMemos &into)
{
    // One turn at the queue for everything the first rows need: behind a busy start-up each turn
    // waits for the long reads ahead of it.
    struct Turn {
        QList<Source> page;
        QHash<QString, int> folderCounts;
        std::optional<QHash<QString, QStringList>> membership;
        std::optional<qint64> wikiCount;
        QString wikiError;
    };
    using storage::SourceRepository;
    auto read = queue.read([&](SqlConnection &db) {
        Turn turn;
        turn.page = SourceRepository::fetchListPage(db, SourceRepository::ListPageOrder::newestCapture,
                                                    nullptr, firstPageRows,
                                                    SourceRepository::BodyHead::read);
        turn.folderCounts = SourceRepository::countByFolder(db, {});
        if (withMembership) {
            // A failed membership read leaves the rows shown.
            try {
                turn.membership = storage::WikiRepository::wikisBySource(db);
                turn.wikiCount = storage::WikiRepository::count(db);
            } catch (const storage::DatabaseError &error) {
                turn.wikiError = error.description();
            }
        }
        return turn;
    });
    if (!read.ok()) {
        into.rowsError = read.error().description();
        into.wikiError = into.rowsError;
        return;
    }
    Turn &turn = read.value();
    QList<PackedSource> packed;
    std::optional<Source> last;
    takePage(turn.page, true, firstPageRows, packed, last, into);
    into.last = last;
    into.rows = std::move(packed);
    into.folderCounts = std::move(turn.folderCounts);
    if (withMembership) {
        into.membership = std::move(turn.membership);
        into.wikiCount = turn.wikiCount;
        into.wikiError = turn.wikiError;
    }
}

void LibraryModel::load()
{
    Q_ASSERT(isGuiThread());
    const quint64 generation = ++m_loadGeneration;
    // A full load brings the membership too: a membership load still running is outdated.
    ++m_membershipGeneration;
    storage::DatabaseQueue *queue = &m_setup.sources->dbQueue();
    storage::DatabaseQueue *wikiQueue = &m_setup.wikis->dbQueue();
    // The newest memos first, on their own: the list shows them while the rest are read.
    startRead<LoadedMemos>(
        [queue, wikiQueue] {
            LoadedMemos loaded;
            readFirstTurn(*queue, queue == wikiQueue, loaded);
            if (queue != wikiQueue)
                readMembership(*wikiQueue, loaded);
            return loaded;
        },
        [this, generation](const LoadedMemos &loaded) { finishFirstPage(generation, loaded); });
}

void LibraryModel::finishFirstPage(quint64 generation, const LoadedMemos &first)
{
    if (generation != m_loadGeneration)
        return; // a newer load follows
    if (!first.rows || first.complete) {
        if (!m_loaded)
            m_bodyHeads.insert(first.bodyHeads);
        finishLoad(generation, first);
        return;
    }
    // Shown at once on the first load only: a reload keeps the whole list until the new one is in.
    if (!m_loaded) {
        m_bodyHeads.insert(first.bodyHeads);
        const QSet<QString> hidden = hiddenIds();
        QList<PackedSource> rows = *first.rows;
        rows.removeIf([&](const PackedSource &source) { return hidden.contains(source.id); });
        setRows(rows);
        m_newestRowsOnly = true;
        m_storedFolderCounts = first.folderCounts;
        applyMembership(first);
        Q_EMIT changed();
    }
    storage::DatabaseQueue *queue = &m_setup.sources->dbQueue();
    startRead<LoadedMemos>(
        [queue, first, stop = m_stopReads] {
            LoadedMemos loaded;
            loaded.folderNames = first.folderNames;
            readPages(*queue, first.last ? &*first.last : nullptr, std::numeric_limits<int>::max(),
                      *stop, loaded);
            if (loaded.rows) {
                // Exactly as long as the list: the model keeps it for as long as it shows it.
                QList<PackedSource> all;
                all.reserve(first.rows->size() + loaded.rows->size());
                all += *first.rows;
                all += *loaded.rows;
                loaded.rows = std::move(all);
            }
            loaded.membership = first.membership;
            loaded.wikiCount = first.wikiCount;
            loaded.wikiError = first.wikiError;
            return loaded;
        },
        [this, generation](const LoadedMemos &loaded) { finishLoad(generation, loaded); });
}

void LibraryModel::readMembership(storage::DatabaseQueue &queue, LoadedMemos &into)
{
    auto membership = queue.read(
        [](SqlConnection &db) { return storage::WikiRepository::wikisBySource(db); });
    if (!membership.ok()) {
        into.wikiError = membership.error().description();
        return;
    }
    into.membership = membership.value();
    auto count = queue.read([](SqlConnection &db) { return storage::WikiRepository::count(db); });
    if (!count.ok()) {
        into.wikiError = count.error().description();
        return;
    }
    into.wikiCount = count.value();
}

void LibraryModel::finishLoad(quint64 generation, const LoadedMemos &loaded)
{
    if (generation != m_loadGeneration)
        return; // a newer load follows
    if (loaded.rows) {
        const QSet<QString> hidden = hiddenIds();
        // Shared with the read's result, which lives on with its future: copied only when a
        // hidden row is left out.
        QList<PackedSource> rows = *loaded.rows;
        rows.removeIf([&](const PackedSource &source) { return hidden.contains(source.id); });
        setRows(rows);
        // The first read went through every memo, a page at a time, and has let go of the
        // pages; later reads reuse what it freed.
        if (!std::exchange(m_loaded, true))
            platform::runInBackground([] { releaseFreedHeap(); });
        m_newestRowsOnly = false;
        // The bodies may have changed since their heads were read.
        QStringList shown;
        for (const PackedSource &row : std::as_const(m_rows)) {
            if (m_bodyHeads.contains(row.id))
                shown.append(row.id);
        }
        const QSet<QString> kept(shown.cbegin(), shown.cend());
        m_bodyHeads.removeIf([&](const auto &known) { return !kept.contains(known.key()); });
        rereadBodyHeads(shown);
    } else {
        logWarning(QStringLiteral("Failed to load sources: ") + loaded.rowsError);
    }
    applyMembership(loaded);
    Q_EMIT changed();
}

void LibraryModel::loadWikiMembership()
{
    Q_ASSERT(isGuiThread());
    const quint64 generation = ++m_membershipGeneration;
    storage::DatabaseQueue *queue = &m_setup.wikis->dbQueue();
    startRead<LoadedMemos>(
        [queue] {
            LoadedMemos loaded;
            readMembership(*queue, loaded);
            return loaded;
        },
        [this, generation](const LoadedMemos &loaded) {
            if (generation != m_membershipGeneration)
                return;
            if (applyMembership(loaded))
                Q_EMIT changed();
        });
}

bool LibraryModel::applyMembership(const LoadedMemos &loaded)
{
    if (!loaded.membership) {
        logWarning(QStringLiteral("Failed to load wiki membership: ") + loaded.wikiError);
        return false;
    }
    m_state.wikiMembership = *loaded.membership;
    if (!loaded.wikiCount) {
        logWarning(QStringLiteral("Failed to load wiki membership: ") + loaded.wikiError);
        return true;
    }
    m_wikiCount = static_cast<int>(*loaded.wikiCount);
    if (const std::optional<WikiFilter> wanted = std::exchange(m_wikiFilterOnLoad, std::nullopt);
        wanted && m_wikiCount >= 1)
        m_state.wikiFilter = *wanted;
    // A wiki filter cannot stay on while there is no page.
    if (m_wikiCount == 0)
        m_state.wikiFilter = WikiFilter::all;
    return true;
}

void LibraryModel::setKindFilter(KindFilter filter)
{
    m_state.kindFilter = filter;
    Q_EMIT changed();
}

void LibraryModel::setWikiFilter(WikiFilter filter)
{
    m_state.wikiFilter = filter;
    Q_EMIT changed();
}

void LibraryModel::setWikiFilterIfPagesExist(WikiFilter filter)
{
    // A read of previews counts no wiki pages.
    if (m_runningReads > m_bodyHeadReads) {
        m_wikiFilterOnLoad = filter;
        return;
    }
    if (m_wikiCount >= 1)
        setWikiFilter(filter);
}

void LibraryModel::setDateFilter(const std::optional<DateRangeFilter> &filter)
{
    m_state.dateFilter = filter;
    Q_EMIT changed();
}

void LibraryModel::setSortOrder(SortOrder order)
{
    // The settings' change notice sets the order here as in every other screen.
    platform::Settings::setValue(sortOrderKey, sortOrderName(order));
}

void LibraryModel::setSelectedIDs(const QSet<QString> &ids)
{
    m_state.selectedIDs = ids;
    Q_EMIT changed();
}

void LibraryModel::setSearchText(const QString &text)
{
    m_searchText = text;
    scheduleSearch(false);
}

void LibraryModel::submitSearch()
{
    scheduleSearch(true);
}

void LibraryModel::scheduleSearch(bool immediate)
{
    Q_ASSERT(isGuiThread());
    if (m_applySearchCall) {
        m_applySearchCall->cancel();
        m_applySearchCall.reset();
    }
    const QString text = m_searchText.trimmed();
    if (immediate || text.isEmpty()) {
        applySearch(text);
        return;
    }
    m_applySearchCall = m_setup.calls->callLater(searchApplyDelay, this, [this, text] {
        m_applySearchCall.reset();
        applySearch(text);
    });
}

void LibraryModel::applySearch(const QString &text)
{
    if (text == m_state.appliedSearch)
        return;
    m_state.appliedSearch = text;
    runSearchMatches(text);
    runSemanticSearch(text);
    Q_EMIT changed();
}

void LibraryModel::runSearchMatches(const QString &text)
{
    const quint64 generation = ++m_textGeneration;
    m_state.textMatchIDs.clear();
    if (text.isEmpty())
        return;
    storage::DatabaseQueue *queue = &m_setup.sources->dbQueue();
    startRead<LoadedMemos>(
        [queue, text] {
            LoadedMemos loaded;
            auto read = queue->read([&](SqlConnection &db) {
                return storage::SourceRepository::idsContaining(db, text);
            });
            if (read.ok())
                loaded.textMatches = QSet<QString>(read.value().cbegin(), read.value().cend());
            else
                loaded.rowsError = read.error().description();
            return loaded;
        },
        [this, generation](const LoadedMemos &loaded) {
            if (generation != m_textGeneration)
                return;
            if (!loaded.textMatches) {
                logWarning(QStringLiteral("Searching the memos failed: ") + loaded.rowsError);
                return;
            }
            m_state.textMatchIDs = *loaded.textMatches;
            Q_EMIT changed();
        });
}

void LibraryModel::clearSemanticMatches()
{
    m_state.semanticMatchIDs.clear();
    m_wikiMatches.clear();
    m_semanticSearching = false;
}

void LibraryModel::runSemanticSearch(const QString &query)
{
    // Whatever runs now may no longer write.
    const quint64 generation = ++m_searchGeneration;
    const QString q = query.trimmed();
    if (platform::graphemeCount(q) < 2 || !m_setup.semanticSearch) {
        clearSemanticMatches();
        return;
    }
    m_semanticSearching = true;
    QPointer<LibraryModel> self(this);
    const bool started = m_setup.semanticSearch(q, [self, generation](
                                                       std::optional<SemanticMatches> matches,
                                                       QString error) {
        // The screen may be gone, or a newer search may have started.
        if (!self || generation != self->m_searchGeneration)
            return;
        self->m_semanticSearching = false;
        if (!matches) {
            logWarning(QStringLiteral("Semantic search failed: ") + error);
        } else {
            self->m_state.semanticMatchIDs = matches->memoIDs;
            self->m_wikiMatches = matches->wikis;
        }
        Q_EMIT self->changed();
    });
    if (!started)
        clearSemanticMatches();
}

} // namespace quorlin::ui::library
