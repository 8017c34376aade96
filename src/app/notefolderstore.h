#pragma once

#include "storage/sourcerepository.h"

namespace quorlin::storage {
class NoteFolderError;
}

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin::processing {
class ProcessingQueue;
}
namespace quorlin::storage {
class NoteFolderWatcher;
class WikiRepository;
} // namespace quorlin::storage

namespace quorlin::app {

// The memo folders as the views see them: every folder under the notes folder (paths relative
// to it, "/" between components, in NoteFolders::listFolders order), the expanded set of the
// folder tree (saved under "noteFoldersExpanded"), the memos whose note file vanished outside
// the program, the ones the user put off, and the last failure text of a folder operation.
// The disk and database work belongs to storage::NoteFolders and reconcileNoteFiles; the store
// keeps the derived state and announces "noteFoldersChanged".
//
// One per process, owned by AppState. Each value's signal fires only when it changed.
//
// Threads: GUI thread only (asserted). refresh(), renameFolder(), deleteFolder() and the moves
// of memos run their disk and database work on a worker and apply the result back on the GUI
// thread; everything else is synchronous.
class NoteFolderStore : public QObject {
    Q_OBJECT

public:
    static inline const QString expandedKey = QStringLiteral("noteFoldersExpanded");

    // Restores the expanded set (anything but a list of strings gives an empty set); lists no
    // folders until start() or reload().
    explicit NoteFolderStore(storage::SourceRepository repository, QObject *parent = nullptr);
    ~NoteFolderStore() override;

    const QStringList &folders() const { return m_folders; }
    // True once a listing has been applied (start() or reload()); until then folders() knows
    // nothing yet rather than that there are none.
    bool hasListed() const { return m_listed; }
    const QSet<QString> &expanded() const { return m_expanded; }
    const QStringList &missingSourceIds() const { return m_missingSourceIds; }
    const QSet<QString> &snoozed() const { return m_snoozed; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    // Views that run folder operations set the failure; the view that shows it clears it.
    void setLastError(const std::optional<QString> &error);

    // Refreshes; the first call also starts watching the notes folder (a refresh per burst of
    // changes) and refreshing whenever the application becomes active again.
    void start();
    // Lists the folders off the GUI thread and applies the list as reload(false) does, unless a
    // listing was applied first; no reconciliation. The views' first listing while the start-up
    // work, which must end before start(), still runs.
    void listInBackground();
    // Reconciles note files with the rows and re-lists the folders off the GUI thread, then
    // updates missingSourceIds and applies the list as reload() does (posting when a note file
    // was relinked). A refresh asked for while one runs runs once more after it.
    void refresh();
    // True while a refresh is on its worker or waiting to be applied.
    bool isRefreshing() const;
    // Re-lists the folders now, drops expanded paths that no longer exist (saving the set) and
    // posts "noteFoldersChanged" when the list changed or notify is true. A missing notes
    // folder lists nothing.
    void reload(bool notify);

    // The direct child folders of parent (none: the top level), in folders() order.
    QStringList children(const std::optional<QString> &parent) const;
    bool hasChildren(const QString &path) const;

    void toggle(const QString &path);
    // Expands path and its ancestors and saves; none does nothing.
    void reveal(const std::optional<QString> &path);
    // Carries the expanded state of from and everything below it over to to; saves only when
    // something matched.
    void renameExpanded(const QString &from, const QString &to);

    // The folders a rename or a deletion is under way for. Their rows, and those of the folders
    // inside them, show it and take no action until it is back.
    const QSet<QString> &busyFolders() const { return m_busy; }
    // Whether path is busy, or lies inside a busy folder.
    bool isBusy(const QString &path) const;
    // Renames path's folder to name (NoteFolders::rename) on a worker, path busy meanwhile. Back
    // on the GUI thread it carries the expanded state over, announces the move
    // (postNoteFolderMoved) and reloads with a notice, or sets lastError. Returns false and does
    // nothing when path, a folder around it or one inside it is busy.
    bool renameFolder(const QString &path, const QString &name);
    // Deletes path's folder as the library does (NoteFolders::deleteFolders) on a worker, path busy
    // meanwhile; back on the GUI thread it reloads with a notice, lastError set on a failure.
    // Returns false as renameFolder does.
    bool deleteFolder(const QString &path);
    // Moves path's folder into destination (none: the top level) under a free name
    // (NoteFolders::move) on a worker, path busy meanwhile; back on the GUI thread it carries the
    // expanded state over, reveals destination, announces the move and reloads with a notice, or
    // sets lastError. Returns false as renameFolder does.
    bool moveFolder(const QString &path, const std::optional<QString> &destination);

    // What a move of memos did: the ids now in the target folder (also those already there), and
    // those that could not be moved.
    struct MovedMemos {
        QStringList moved;
        QStringList failed;
    };
    using MoveDone = std::function<void(const MovedMemos &)>;
    // Files the memos into target (none or "": the top level) on a worker, the memos busy
    // meanwhile (isMemoBusy); back on the GUI thread it reloads with a notice, sets lastError to
    // how many could not be moved when some could not (an id of no stored memo among them), and
    // then calls done, when given.
    void moveSources(const QStringList &ids, const std::optional<QString> &target, MoveDone done = {});
    // As moveSources, for the ids a drag carries (any program can put such a text on a drag):
    // those of no stored memo are left out, neither moved nor failed.
    void moveDroppedSources(const QStringList &ids, const std::optional<QString> &target, MoveDone done = {});
    // Whether a move of this memo is under way; its rows take no action until it is back.
    bool isMemoBusy(const QString &id) const { return m_busyMemos.contains(id); }

    // Answers to the vanished-files alert; each empties missingSourceIds at once, does its disk
    // and database work on a worker and reloads when it is back.
    // deleteMissing looks again just before deleting: a memo whose note file came back (in
    // place or elsewhere, relinked by the check) is kept. Pages of deleted memos are recounted
    // and "wikiUpdated" is posted once when there were any.
    void deleteMissing(const storage::WikiRepository &wikis);
    // Clears the note path of each vanished memo (folder kept) and hands it to queue for a new
    // note, when there is a queue.
    void regenerateMissing(const std::shared_ptr<processing::ProcessingQueue> &queue);
    // Puts the current vanished ids off until the program restarts.
    void snoozeMissing();

Q_SIGNALS:
    // The list changed, or the first listing came in (even an empty one).
    void foldersChanged();
    void expandedChanged();
    void missingSourceIdsChanged();
    void lastErrorChanged();
    void busyFoldersChanged();
    void busyMemosChanged();

private:
    struct Scan;

    void applyScan(const Scan &scan);
    void applyFolders(const QStringList &folders, bool notify);
    void setExpanded(const QSet<QString> &expanded);
    void setMissingSourceIds(const QStringList &ids);
    // Whether path, a folder around it or one inside it is busy.
    bool touchesBusy(const QString &path) const;
    void setBusy(const QString &path, bool busy);
    void moveOnWorker(const QStringList &ids, const std::optional<QString> &target, bool droppedOnly, MoveDone done);
    // A folder's rename or move: run on a worker with the folder busy meanwhile; then the open
    // folders follow it, destination (when given) is shown, and the notice goes out.
    bool relocateFolder(const QString &path, const std::optional<std::optional<QString>> &destination,
                        std::function<Result<QString, storage::NoteFolderError>(const storage::SourceRepository &)> work);

    storage::SourceRepository m_repository;
    QStringList m_folders;
    bool m_listed = false;
    QSet<QString> m_expanded;
    QStringList m_missingSourceIds;
    QSet<QString> m_snoozed;
    std::optional<QString> m_lastError;
    QSet<QString> m_busy;
    QHash<QString, int> m_busyMemos; // id -> moves under way
    storage::NoteFolderWatcher *m_watcher = nullptr; // child; null before start()
    QFutureWatcher<Scan> *m_scan = nullptr;          // child; the refresh on its worker
    bool m_refreshAgain = false;
    QFutureWatcher<QStringList> *m_listing = nullptr; // child; while listInBackground() runs
};

// Announces that a folder path changed ("noteFolderMoved" with "from" and "to"); nothing when
// the two are equal.
void postNoteFolderMoved(const QString &from, const QString &to);

} // namespace quorlin::app
