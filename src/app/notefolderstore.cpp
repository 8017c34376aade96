/*
 * Keeps the GUI thread's picture of the note folder tree: the folder paths, which of them are
 * expanded or busy, and the memos whose note file is missing. Scans, moves and deletions run on
 * workers that hold their own copy of the repository; their results come back to the GUI thread,
 * where the members are changed without a lock. Folder listings end in applyFolders(), which drops
 * expanded paths that are gone and posts the change. A folder operation marks its path busy before
 * its work starts and clears it when the result is back.
 */
#include "app/notefolderstore.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/threading.h"
#include "platform/whenfinished.h"
#include "platform/workpool.h"
#include "capture/notedrag.h"
#include "processing/processingqueue.h"
#include "storage/databasequeue.h"
#include "storage/notefolders.h"
#include "storage/notefolderwatcher.h"
#include "storage/notereconciliation.h"
#include "storage/sourcenotefiles.h"
#include "storage/wikirepository.h"

#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <utility>

namespace quorlin::app {

// What a refresh computes on its worker.
struct NoteFolderStore::Scan {
    // applyScan() takes two things from it: the ids whose note file is missing and how many notes
    // were relinked.
    storage::NoteReconciliation reconciliation;
    QStringList folders;
};

namespace {

QSet<QString> restoredExpanded()
{
    const QVariant stored = platform::Settings::value(NoteFolderStore::expandedKey);
    QSet<QString> expanded;
    // Only a list of strings is a saved set; anything else is ignored as a whole.
    if (stored.typeId() == QMetaType::QString) {
        // A plain string counts as a set of one path, and an empty string as the empty set.
        if (!stored.toString().isEmpty())
            expanded.insert(stored.toString());
        return expanded;
    }
    if (stored.typeId() != QMetaType::QStringList && stored.typeId() != QMetaType::QVariantList)
        return expanded;
    for (const QVariant &item : stored.toList()) {
        // One item of another type voids the whole list: "Work" followed by a number gives the
        // empty set, not Work alone.
        if (item.typeId() != QMetaType::QString)
            return {};
        if (!item.toString().isEmpty())
            expanded.insert(item.toString());
    }
    return expanded;
}

void saveExpanded(const QSet<QString> &expanded)
{
    QStringList paths(expanded.begin(), expanded.end());
    // A QSet has no fixed order, so the sort makes equal sets give the same saved value.
    paths.sort();
    platform::Settings::setValue(NoteFolderStore::expandedKey, paths);
}

// The slash keeps out siblings that merely start alike: "Work/2024" is below "Work", "Workshop" is
// not.
bool isAtOrBelow(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

// The restored paths are not checked against the real folders here; the first applyFolders() drops
// those that no longer exist.
NoteFolderStore::NoteFolderStore(storage::SourceRepository repository, QObject *parent)
    : QObject(parent), m_repository(std::move(repository)), m_expanded(restoredExpanded())
{
}

NoteFolderStore::~NoteFolderStore()
{
    // The worker reads through the shared database queue, which the owner closes after this
    // store is gone; its result is not applied.
    if (m_scan) {
        // Disconnecting comes first, so the finished handler cannot run on a store that is being
        // destroyed.
        m_scan->disconnect(this);
        platform::dropOrWaitFor(m_scan->future());
    }
    if (m_listing) {
        m_listing->disconnect(this);
        platform::dropOrWaitFor(m_listing->future());
    }
}

void NoteFolderStore::listInBackground()
{
    Q_ASSERT(isGuiThread());
    // One listing is enough: m_listed is set by whichever result arrives first, this one or a
    // refresh's, and m_listing is set while this one runs.
    if (m_listed || m_listing)
        return;
    m_listing = new QFutureWatcher<QStringList>(this);
    // Connected before setFuture(), so a listing that ends at once still reaches the handler.
    connect(m_listing, &QFutureWatcher<QStringList>::finished, this, [this] {
        const QStringList folders = m_listing->result();
        // The handler runs inside the watcher's own signal, so the watcher is deleted later, not
        // here.
        m_listing->deleteLater();
        m_listing = nullptr;
        // A refresh that came back first listed them as they are now.
        if (!m_listed)
            applyFolders(folders, false);
    });
    // The worker gets its own copy of the locations and no pointer to the store, so it touches no
    // member.
    m_listing->setFuture(QtConcurrent::run(&platform::workPool(), [locations = m_repository.locations()] {
        return storage::NoteFolders::listFolders(locations);
    }));
}

void NoteFolderStore::setLastError(const std::optional<QString> &error)
{
    Q_ASSERT(isGuiThread());
    // An error equal to the one held emits nothing; the same text is signalled again only after
    // the error was changed or cleared in between.
    if (m_lastError == error)
        return;
    m_lastError = error;
    Q_EMIT lastErrorChanged();
}

void NoteFolderStore::start()
{
    Q_ASSERT(isGuiThread());
    refresh();
    // A repeated start() scans again but keeps the one watcher and the one connection to the
    // application.
    if (m_watcher)
        return;
    m_watcher = new storage::NoteFolderWatcher(m_repository.locations().notesDirectory(),
                                               [this] { refresh(); }, this);
    m_watcher->start();
    // The cast gives null under a plain QCoreApplication; then the watcher alone triggers further
    // scans.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    // Coming back to the program scans again, which picks up changes made in
                    // another program meanwhile.
                    if (state == Qt::ApplicationActive)
                        refresh();
                });
    }
}

bool NoteFolderStore::isRefreshing() const
{
    return m_scan != nullptr;
}

void NoteFolderStore::refresh()
{
    Q_ASSERT(isGuiThread());
    // Scans never overlap. The running one may already have passed the place that changed, so one
    // more follows it, however many calls came in: three calls during a scan still make a single
    // further scan.
    if (m_scan) {
        m_refreshAgain = true;
        return;
    }
    m_scan = new QFutureWatcher<Scan>(this);
    connect(m_scan, &QFutureWatcher<Scan>::finished, this, [this] {
        const Scan scan = m_scan->result();
        m_scan->deleteLater();
        // Cleared before the result is applied and before the refresh() below, which would
        // otherwise take this finished scan for a running one and only set the flag again.
        m_scan = nullptr;
        applyScan(scan);
        if (std::exchange(m_refreshAgain, false))
            refresh();
    });
    m_scan->setFuture(platform::runInBackground([repository = m_repository] {
        Scan scan;
        scan.reconciliation = storage::reconcileNoteFiles(repository);
        scan.folders = storage::NoteFolders::listFolders(repository.locations());
        return scan;
    }));
}

// Merges the new result into the list shown: ids still missing keep their order, ids found again
// go, and new ones are appended unless snoozed. With a, b shown, c, b, d missing and d snoozed,
// the list becomes b, c.
void NoteFolderStore::applyScan(const Scan &scan)
{
    const QStringList &gone = scan.reconciliation.missing;
    QStringList missing;
    for (const QString &id : m_missingSourceIds) {
        if (gone.contains(id))
            missing.append(id);
    }
    for (const QString &id : gone) {
        if (!missing.contains(id) && !m_snoozed.contains(id))
            missing.append(id);
    }
    setMissingSourceIds(missing);
    // A relinked note is announced even when the list of folders is the same as before.
    applyFolders(scan.folders, scan.reconciliation.relinked > 0);
}

// Lists the folders on the calling GUI thread, so m_folders is current when this returns. The
// operations here pass true because they change memos or rows even where the folder list stays
// equal.
void NoteFolderStore::reload(bool notify)
{
    Q_ASSERT(isGuiThread());
    applyFolders(storage::NoteFolders::listFolders(m_repository.locations()), notify);
}

void NoteFolderStore::applyFolders(const QStringList &folders, bool notify)
{
    // Compared before m_folders is replaced. The first listing emits foldersChanged() even when it
    // equals the list held, so an empty library is also reported as listed.
    const bool changed = folders != m_folders;
    const bool first = !std::exchange(m_listed, true);
    if (changed || first) {
        m_folders = folders;
        Q_EMIT foldersChanged();
    }
    // Checked against the new list, so an expanded folder that was renamed must have its path
    // rewritten before this runs, or it would be dropped and shown closed.
    QSet<QString> pruned;
    for (const QString &path : std::as_const(m_expanded)) {
        if (m_folders.contains(path))
            pruned.insert(path);
    }
    if (pruned != m_expanded)
        setExpanded(pruned);
    // Posted last, when the folders and the expanded set already agree. A first listing without a
    // difference posts nothing unless notify asks for it.
    if (changed || notify)
        platform::EventBus::instance().post(events::noteFoldersChanged);
}

// Keeps the order of m_folders. Without a parent it gives the paths that have none themselves, the
// top level.
QStringList NoteFolderStore::children(const std::optional<QString> &parent) const
{
    QStringList result;
    for (const QString &path : m_folders) {
        if (storage::NoteFolders::parentPath(path) == parent)
            result.append(path);
    }
    return result;
}

bool NoteFolderStore::hasChildren(const QString &path) const
{
    for (const QString &folder : m_folders) {
        if (storage::NoteFolders::parentPath(folder) == path)
            return true;
    }
    return false;
}

void NoteFolderStore::toggle(const QString &path)
{
    Q_ASSERT(isGuiThread());
    QSet<QString> expanded = m_expanded;
    // remove() returns false when the path was not in the set, so this one call closes an open
    // folder or finds that it has to be opened.
    if (!expanded.remove(path))
        expanded.insert(path);
    setExpanded(expanded);
}

void NoteFolderStore::reveal(const std::optional<QString> &path)
{
    Q_ASSERT(isGuiThread());
    if (!path)
        return;
    QSet<QString> expanded = m_expanded;
    // Opens the folder itself and each one above it: for "A/B/C" that is "A/B/C", "A/B" and "A".
    for (std::optional<QString> step = path; step; step = storage::NoteFolders::parentPath(*step))
        expanded.insert(*step);
    setExpanded(expanded);
}

// Carries the open state over to the new paths. With from "Work" and to "Jobs", "Work" becomes
// "Jobs" and "Work/2024" keeps its tail "/2024" and becomes "Jobs/2024".
void NoteFolderStore::renameExpanded(const QString &from, const QString &to)
{
    Q_ASSERT(isGuiThread());
    QSet<QString> expanded = m_expanded;
    bool matched = false;
    // Walks the member while the copy is changed, since altering the set being walked would
    // invalidate the iteration.
    for (const QString &path : std::as_const(m_expanded)) {
        if (!isAtOrBelow(path, from))
            continue;
        matched = true;
        expanded.remove(path);
        expanded.insert(to + path.mid(from.size()));
    }
    if (!matched)
        return;
    setExpanded(expanded);
}

// Looks upwards only: while "A/B" is busy, "A/B/C" is busy too, but "A" is not.
bool NoteFolderStore::isBusy(const QString &path) const
{
    return std::any_of(m_busy.begin(), m_busy.end(),
                       [&](const QString &busy) { return isAtOrBelow(path, busy); });
}

// Looks both ways: while "A/B" is busy, "A" is refused as well, because an operation on it would
// take the busy folder along.
bool NoteFolderStore::touchesBusy(const QString &path) const
{
    return std::any_of(m_busy.begin(), m_busy.end(), [&](const QString &busy) {
        return isAtOrBelow(path, busy) || isAtOrBelow(busy, path);
    });
}

void NoteFolderStore::setBusy(const QString &path, bool busy)
{
    // The set holds no counts, so one release ends the busy state. That suffices because
    // operations start only after touchesBusy() has ruled out an overlap.
    if (busy ? m_busy.contains(path) : !m_busy.contains(path))
        return;
    if (busy)
        m_busy.insert(path);
    else
        m_busy.remove(path);
    Q_EMIT busyFoldersChanged();
}

bool NoteFolderStore::renameFolder(const QString &path, const QString &name)
{
    // Moving the directory and rewriting the rows of a large folder takes seconds, and longer
    // behind another program's lock.
    return relocateFolder(path, std::nullopt, [path, name](const storage::SourceRepository &repository) {
        return storage::NoteFolders::rename(path, name, repository);
    });
}

bool NoteFolderStore::moveFolder(const QString &path, const std::optional<QString> &destination)
{
    // The rows of every memo inside are rewritten, behind another program's lock too.
    return relocateFolder(path, destination, [path, destination](const storage::SourceRepository &repository) {
        return storage::NoteFolders::move(path, destination, repository);
    });
}

// The outer optional of shown tells whether to reveal anything: a rename passes none, a move
// passes its destination, whose own nullopt is the top level and opens nothing. True means only
// that the work was started; a failure arrives later through setLastError().
bool NoteFolderStore::relocateFolder(
    const QString &path, const std::optional<std::optional<QString>> &shown,
    std::function<Result<QString, storage::NoteFolderError>(const storage::SourceRepository &)> work)
{
    Q_ASSERT(isGuiThread());
    // Asked before setBusy(), since the path would otherwise collide with itself. Both run on the
    // GUI thread, so no second operation can slip in between.
    if (touchesBusy(path))
        return false;
    setBusy(path, true);
    auto done = QtConcurrent::run(&platform::workPool(),
                                  [repository = m_repository, work = std::move(work)] { return work(repository); });
    platform::whenFinished(done, this, [this, path, shown](const Result<QString, storage::NoteFolderError> &result) {
        setBusy(path, false);
        if (!result.ok()) {
            setLastError(result.error().description());
            return;
        }
        // Must come before reload(), whose pruning would close the folder under its old path.
        renameExpanded(path, result.value());
        if (shown)
            reveal(*shown);
        // Posted before reload() posts the general change, so the old and new paths are announced
        // first.
        postNoteFolderMoved(path, result.value());
        reload(true);
    });
    return true;
}

bool NoteFolderStore::deleteFolder(const QString &path)
{
    Q_ASSERT(isGuiThread());
    if (touchesBusy(path))
        return false;
    setBusy(path, true);
    auto deleted = QtConcurrent::run(&platform::workPool(), [repository = m_repository, path] {
        // The action handed over only posts an event and leaves the store's members alone, as it
        // may run on the worker.
        return storage::NoteFolders::deleteFolders({path}, repository, [] {
            platform::EventBus::instance().post(events::noteFoldersChanged);
        });
    });
    platform::whenFinished(deleted, this, [this, path](const storage::FolderTreeDeletion &deletion) {
        setBusy(path, false);
        if (deletion.error)
            setLastError(deletion.error);
        // Listed again after an error too, since part of the tree may be gone by then.
        reload(true);
    });
    return true;
}

void NoteFolderStore::moveSources(const QStringList &ids, const std::optional<QString> &target, MoveDone done)
{
    moveOnWorker(ids, target, false, std::move(done));
}

void NoteFolderStore::moveDroppedSources(const QStringList &ids, const std::optional<QString> &target,
                                         MoveDone done)
{
    moveOnWorker(ids, target, true, std::move(done));
}

void NoteFolderStore::moveOnWorker(const QStringList &ids, const std::optional<QString> &target, bool droppedOnly,
                                   MoveDone done)
{
    Q_ASSERT(isGuiThread());
    // An empty folder value means the top level, as a stored "" does.
    const std::optional<QString> folder = target && !target->isEmpty() ? target : std::nullopt;
    // Each memo is kept once, in the order given: a, b, a becomes a, b. Duplicates would otherwise
    // be counted and moved twice.
    QStringList unique;
    for (const QString &id : ids) {
        if (!unique.contains(id))
            unique.append(id);
    }
    // A count, not a flag, because moves of the same memo may overlap: with two under way, the
    // first to finish leaves 1 and the memo stays busy.
    for (const QString &id : std::as_const(unique))
        ++m_busyMemos[id];
    if (!unique.isEmpty())
        Q_EMIT busyMemosChanged();
    // Each memo's note file is moved and its row rewritten, behind another program's lock too.
    auto moved = QtConcurrent::run(&platform::workPool(), [repository = m_repository, unique, folder, droppedOnly] {
        QStringList asked = unique;
        // Dropped ids are first narrowed to the memos that exist; an id left out here ends up
        // neither in moved nor in failed.
        if (droppedOnly)
            asked = capture::NoteDrag::existingMemoIds(capture::NoteDrag::Payload::memos(unique), repository);
        MovedMemos result;
        result.failed = storage::NoteFolders::moveSources(asked, folder, repository);
        for (const QString &id : std::as_const(asked)) {
            if (!result.failed.contains(id))
                result.moved.append(id);
        }
        return result;
    });
    platform::whenFinished(moved, this, [this, unique, done = std::move(done)](const MovedMemos &result) {
        // Releases each id counted above, including those the worker left out, or they would stay
        // busy.
        for (const QString &id : unique) {
            if (--m_busyMemos[id] <= 0)
                m_busyMemos.remove(id);
        }
        if (!unique.isEmpty())
            Q_EMIT busyMemosChanged();
        if (!result.failed.isEmpty()) {
            setLastError(QStringLiteral("메모 %1개를 옮기지 못했어요. 파일이 열려 있거나 이름이 겹치는지 확인해 주세요.")
                             .arg(result.failed.size()));
        }
        // Comes before done, so the caller's action already finds the current folders and any
        // error set.
        reload(true);
        if (done)
            done(result);
    });
}

// The worker holds only a pointer to wikis, so that object must outlive the work started here.
void NoteFolderStore::deleteMissing(const storage::WikiRepository &wikis)
{
    Q_ASSERT(isGuiThread());
    // The list is emptied at once and the worker gets the copy. A memo that could not be deleted
    // shows up again at a later scan if its file is still missing.
    const QStringList ids = m_missingSourceIds;
    setMissingSourceIds({});
    // Matching every note file again and deleting rows and files takes seconds in a large
    // library, and longer behind another program's lock: a worker's job.
    auto deleted = QtConcurrent::run(&platform::workPool(), [repository = m_repository, wikis = &wikis, ids] {
        // The list may be minutes old: a file put back since then (or moved and now relinked)
        // must not cost the user the memo, so the note files are matched again first.
        const QStringList stillGone = storage::reconcileNoteFiles(repository).missing;
        const storage::SourceNoteFiles files(repository);
        QStringList touched;
        // Deletes only ids that were on the list and are still missing: with a, b listed and b, c
        // missing now, only b goes.
        for (const QString &id : ids) {
            if (!stillGone.contains(id))
                continue;
            const auto deletion = files.deleteMemo(id);
            if (!logIfFailed(deletion, QStringLiteral("Deleting memo ") + id) || !deletion.value())
                continue;
            for (const QString &page : *deletion.value()) {
                if (!touched.contains(page))
                    touched.append(page);
            }
        }
        // Done once after all deletions, so a page that lost several memos is recounted a single
        // time, and the event follows the recount.
        if (!touched.isEmpty()) {
            logIfFailed(wikis->refreshMemberCounts(touched), QStringLiteral("Recounting wiki members"));
            platform::EventBus::instance().post(events::wikiUpdated, {}, QVariant(touched));
        }
    });
    platform::whenFinished(deleted, this, [this] { reload(true); });
}

void NoteFolderStore::regenerateMissing(const std::shared_ptr<processing::ProcessingQueue> &queue)
{
    Q_ASSERT(isGuiThread());
    const QStringList ids = m_missingSourceIds;
    setMissingSourceIds({});
    auto cleared = QtConcurrent::run(&platform::workPool(), [repository = m_repository, ids] {
        for (const QString &id : ids) {
            // The folder is read first because updatePlacement() writes it together with the value
            // emptied here; handing it back leaves the memo in its folder.
            const auto source = repository.dbQueue().read(
                [&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
            if (!source.ok() || !source.value())
                continue;
            [[maybe_unused]] const auto written = repository.dbQueue().write([&](storage::SqlConnection &db) {
                storage::SourceRepository::updatePlacement(db, id, std::nullopt, source.value()->folder);
            });
        }
    });
    // The queue runs each retry on its own thread; nothing here waits for the notes.
    platform::whenFinished(cleared, this, [this, queue = std::weak_ptr(queue), ids] {
        if (const std::shared_ptr<processing::ProcessingQueue> running = queue.lock()) {
            for (const QString &id : ids)
                running->retry(id);
        }
        reload(true);
    });
}

void NoteFolderStore::snoozeMissing()
{
    Q_ASSERT(isGuiThread());
    // Both steps are needed: applyScan() consults the snoozed ids only when adding new ones, so an
    // id left in the list would stay there.
    for (const QString &id : m_missingSourceIds)
        m_snoozed.insert(id);
    setMissingSourceIds({});
}

void NoteFolderStore::setExpanded(const QSet<QString> &expanded)
{
    // An equal set neither writes the settings nor emits, so callers may pass an unchanged copy.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    // Every change is kept at once, so the next launch opens the same folders.
    saveExpanded(m_expanded);
    Q_EMIT expandedChanged();
}

void NoteFolderStore::setMissingSourceIds(const QStringList &ids)
{
    if (ids == m_missingSourceIds)
        return;
    m_missingSourceIds = ids;
    Q_EMIT missingSourceIdsChanged();
}

void postNoteFolderMoved(const QString &from, const QString &to)
{
    // A rename that ends at the same path is no move and is not announced.
    if (from == to)
        return;
    platform::EventBus::instance().post(events::noteFolderMoved,
                                        {{events::keys::from, from}, {events::keys::to, to}});
}

} // namespace quorlin::app
