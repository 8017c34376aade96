#pragma once

#include "platform/coalescer.h"
#include "platform/rangedlistmodel.h"
#include "storage/source.h"
#include "workspace/memorowroles.h"
#include "workspace/memosortorder.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorlin::platform {
class StoredChanges;
}

namespace quorlin::storage {
class SqlConnection;
}

namespace quorlin::ui::sidebar {

// The memos of the sidebar's memo tree, without widgets. Its rows are the first memos in no
// folder, in the library's stored order: as many as the tree wants (rootWanted, which grows as the
// tree scrolls towards its end), read a page at a time, beside how many there are (rootTotal). It
// also keeps the memos filed directly in each open folder (same order; a closed folder's memos are
// not held), how many memos each folder holds with every ancestor counted, a lookup by id, and
// the memos whose title holds the search text. Memos waiting for an undoable deletion are left
// out, and so are memos that cannot be decoded, by the rows and the counts alike
// (SourceRepository::countShown): a count is the rows a folder or "더 보기" opens to.
//
// A reload reads, in one turn of the database on a worker thread, the counts of memos in no
// folder and per folder, the open folders' memos and the first page; the result comes back as
// ranges (the first load as one insertion), and further pages follow, one per read, until the
// rows wanted are in. A page is the last only when it holds fewer rows than asked for: the
// database reads past a row that cannot be decoded (logged once) without ending the page. Opening a folder reads its memos off the GUI thread; closing one lets them
// go. The orders by time are paged by the database; the title order (computed from each memo's
// shown title) walks the memos in pieces and keeps only the rows wanted. Stored changes reach the
// model in one place (follow()): memos named by id are read again, one light row each, with the
// counts, and each is placed as one range (changed in place, or removed and inserted where the
// order puts it; a memo that goes below the rows read is left to its page; one in a closed folder
// only changes the counts); notices that name no memo, folder changes and pending deletions
// reload. Either waits for the coalescing delay after the last notice of a burst. One read runs
// at a time: what comes in meanwhile waits for it and is read next. The search walks every memo,
// filed or not, in pieces.
//
// Threads: GUI thread only; the Reads run on a worker thread. A read left when the model goes
// does nothing more once it has the database, and no read is waited for: one never started is
// dropped, and a walk stops between its pieces.
class SidebarMemoModel : public platform::RangedListModel<storage::Source> {
    Q_OBJECT

public:
    enum Role { IdRole = workspace::MemoRowRoles::id, SourceRole = workspace::MemoRowRoles::source };
    static constexpr int all = -1; // rootWanted: every memo in no folder

    // The light rows of changed memos that still exist, and how many memos are in no folder.
    struct ChangedRows {
        QList<storage::Source> rows;
        int rootTotal = 0;
        // How many memos are filed directly in each folder (SourceRepository::countShown),
        // leaving out excluded; none: not read, the counts stay as they are.
        std::optional<QHash<QString, int>> folderCounts;
    };
    struct Reads {
        // Runs work with the database held; false when that failed (logged).
        std::function<bool(const std::function<void(storage::SqlConnection &)> &work)> memos;
        // The rows of those ids, the count of memos in no folder and the counts per folder,
        // leaving out excluded, read together; none when the read failed.
        std::function<std::optional<ChangedRows>(const QStringList &ids, const QStringList &excluded)> rows;
    };
    struct Setup {
        Reads reads;
        // The memos hidden by a pending deletion (GUI thread).
        std::function<QSet<QString>()> hiddenIds;
        platform::DelayedCalls *calls = nullptr; // null: the system's
        std::chrono::milliseconds delay{250};
        workspace::SortOrder order = workspace::SortOrder::captured;
        int rootWanted = 10;
        // Rows per page after the first; memos per piece of a walk.
        int pageSize = 1000;
    };

    // What a reload computes off the GUI thread.
    struct Tables {
        QList<storage::Source> root;
        // The open folders' memos only.
        QHash<QString, QList<storage::Source>> filed;
        // Memos filed directly in each folder, every folder's, open or not.
        QHash<QString, int> folderCounts;
        QHash<QString, int> folderTotals;
        QHash<QString, QString> folderOfMemo;
        int rootTotal = 0;
        // root holds every memo in no folder that can be read: rootTotal is its length, and a
        // change keeps it so (a count of the stored rows would take in those that cannot be read).
        bool rootComplete = false;
    };
    static Tables tabulate(QList<storage::Source> filed, QList<storage::Source> root,
                           const QSet<QString> &hidden, workspace::SortOrder order);
    // The totals with every ancestor counted, from the memos filed directly in each folder.
    static QHash<QString, int> totalsOf(const QHash<QString, int> &folderCounts);
    // The folders a memo in path counts towards: path and each ancestor, nearest first.
    static QStringList countedFolders(const QString &path);

    explicit SidebarMemoModel(Setup setup, QObject *parent = nullptr);
    // Stops the read still running, without waiting for it.
    ~SidebarMemoModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Connects to changes' signals; the model's only subscription.
    void follow(platform::StoredChanges &changes);
    // Starts a reload now.
    void reload();
    // Reads the named memos again after the coalescing delay (an empty list: reload).
    void memosChanged(const QStringList &ids);
    // Reloads after the coalescing delay.
    void scheduleReload();
    // Sorts by order from now on (reloads when it differs).
    void setOrder(workspace::SortOrder order);
    workspace::SortOrder order() const { return m_order; }
    // How many memos in no folder to hold (all: every one); more are read, fewer dropped.
    void setRootWanted(int wanted);
    int rootWanted() const { return m_wanted; }
    // The folders whose memos are held: newly opened ones are read, closed ones let go.
    void setOpenFolders(const QSet<QString> &open);
    const QSet<QString> &openFolders() const { return m_open; }
    // Finds the memos whose shown title holds text (as the tree compares: lower case); an empty
    // text drops the results.
    void setSearch(const QString &text);

    // True once the first reload has come back; false while any read is running or a page is
    // waiting for its turn.
    bool hasLoaded() const { return m_loaded; }
    bool isReading() const { return m_reading || m_pageQueued; }

    const QList<storage::Source> &rootMemos() const { return m_rows; }
    // How many memos are in no folder (the rows hold the first of them).
    int rootTotal() const { return m_tables.rootTotal; }
    const QHash<QString, QList<storage::Source>> &filed() const { return m_tables.filed; }
    const QHash<QString, int> &folderTotals() const { return m_tables.folderTotals; }
    // The memos found for the search text, in order; searchFound: they are in for the text.
    const QList<storage::Source> &searchResults() const { return m_searchResults; }
    bool searchFound() const { return m_searchFound; }
    // A memo shown anywhere in the tree.
    std::optional<storage::Source> memo(const QString &id) const;
    // The folder of a filed memo; none for a memo in no folder or unknown.
    std::optional<QString> folderOf(const QString &id) const;

Q_SIGNALS:
    // The filed memos or the folder totals changed.
    void filedChanged();
    // The count of memos in no folder changed.
    void rootTotalChanged();
    // The search results are in.
    void searchChanged();
    // A reload's results are in (after the ranges).
    void reloaded();

private:
    struct Shared;
    void flush();
    template <typename Result, typename Work, typename Done>
    void startRead(Work work, Done done);
    void finishReload(Tables tables);
    void finishFolderRead(const QStringList &folders, QList<storage::Source> rows,
                          const QHash<QString, int> &counts);
    void finishRead();
    // Adds the rows not held yet at the end; how many were added.
    qsizetype appendPage(QList<storage::Source> rows);
    // The ids of the rows held, made again only after the rows changed other than by appendPage,
    // so a page read after tens of thousands of rows costs what the page does.
    const QSet<QString> &heldIds();
    void applyRows(const QStringList &ids, const ChangedRows &changed);
    void placeRoot(const storage::Source &memo, int total);
    void removeRoot(const QString &id);
    bool removeFiled(const QString &id);
    void setCounts(const QHash<QString, int> &counts);
    void trimRoot();
    // Rows still missing from what is wanted.
    int missingRows() const;
    qsizetype rootIndex(const QString &id) const;
    bool sortsBefore(const storage::Source &a, const storage::Source &b) const;
    // Whether memo belongs above row in the root list.
    bool goesAbove(const storage::Source &memo, const storage::Source &row) const;

    Setup m_setup;
    std::shared_ptr<Shared> m_shared;
    platform::Coalescer m_coalescer;
    workspace::SortOrder m_order = workspace::SortOrder::captured;
    int m_wanted = 10;
    Tables m_tables; // root lives in m_rows
    std::optional<QSet<QString>> m_heldIds; // see heldIds(); none: to be made again
    bool m_appending = false; // appendPage() inserts, keeping m_heldIds
    QSet<QString> m_open;
    // Open folders whose memos are not held yet.
    QSet<QString> m_foldersWanted;
    bool m_reloadWanted = false;
    QStringList m_changedIds;
    QString m_search;
    bool m_searchWanted = false;
    QList<storage::Source> m_searchResults;
    bool m_searchFound = false;
    bool m_reading = false;
    bool m_flushAgain = false;
    bool m_pageQueued = false; // the next page is read at the next turn of the event loop
    bool m_loaded = false;
};

} // namespace quorlin::ui::sidebar
