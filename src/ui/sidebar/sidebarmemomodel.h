#pragma once

#include "platform/coalescer.h"
#include "platform/rangedlistmodel.h"
#include "storage/source.h"
#include "workspace/memosortorder.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace quorlin::platform {
class StoredChanges;
}

namespace quorlin::ui::sidebar {

// The memos of the sidebar's memo tree, without widgets. Its rows are the memos in no folder, in
// the library's stored order; beside them it keeps the memos filed in each folder (same order),
// the folder totals with every ancestor counted, and a lookup by id. Memos waiting for an undoable
// deletion are left out.
//
// A reload makes two reads (filed memos, memos in no folder) on a worker thread, which also sorts
// and tabulates; the result comes back as ranges (the first load as one insertion). Stored changes
// reach the model in one place (follow()): memos named by id are read again, one light row each,
// and each is placed as one range (changed in place, or removed and inserted where the order puts
// it); notices that name no memo, folder changes and pending deletions reload. Either waits for
// the coalescing delay after the last notice of a burst. One read runs at a time: what comes in
// meanwhile waits for it and is read next.
//
// Threads: GUI thread only; the Reads run on a worker thread.
class SidebarMemoModel : public platform::RangedListModel<storage::Source> {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, SourceRole };

    // Light list rows, newest capture first; a failed read is logged and gives none.
    struct Reads {
        std::function<QList<storage::Source>()> filed; // every memo whose folder is set
        std::function<QList<storage::Source>()> root;  // every memo in no folder
        // The rows of those ids that still exist; none when the read failed.
        std::function<std::optional<QList<storage::Source>>(const QStringList &ids)> rows;
    };
    struct Setup {
        Reads reads;
        // The memos hidden by a pending deletion (GUI thread).
        std::function<QSet<QString>()> hiddenIds;
        platform::DelayedCalls *calls = nullptr; // null: the system's
        std::chrono::milliseconds delay{250};
        workspace::SortOrder order = workspace::SortOrder::captured;
    };

    // What a reload computes off the GUI thread.
    struct Tables {
        QList<storage::Source> root;
        QHash<QString, QList<storage::Source>> filed;
        QHash<QString, int> folderTotals;
        QHash<QString, QString> folderOfMemo;
    };
    static Tables tabulate(QList<storage::Source> filed, QList<storage::Source> root,
                           const QSet<QString> &hidden, workspace::SortOrder order);
    // The folders a memo in path counts towards: path and each ancestor, nearest first.
    static QStringList countedFolders(const QString &path);

    explicit SidebarMemoModel(Setup setup, QObject *parent = nullptr);
    // Waits for a read still running: the reads reach stores the owner may release next.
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

    // True once the first reload has come back; false while any read is running.
    bool hasLoaded() const { return m_loaded; }
    bool isReading() const { return m_reading; }

    const QList<storage::Source> &rootMemos() const { return m_rows; }
    const QHash<QString, QList<storage::Source>> &filed() const { return m_tables.filed; }
    const QHash<QString, int> &folderTotals() const { return m_tables.folderTotals; }
    // A memo shown anywhere in the tree.
    std::optional<storage::Source> memo(const QString &id) const;
    // The folder of a filed memo; none for a memo in no folder or unknown.
    std::optional<QString> folderOf(const QString &id) const;

Q_SIGNALS:
    // The filed memos or the folder totals changed.
    void filedChanged();
    // A reload's results are in (after the ranges).
    void reloaded();

private:
    void flush();
    void finishReload(Tables tables);
    void finishRead();
    void applyRows(const QStringList &ids, const QList<storage::Source> &rows);
    void placeRoot(const storage::Source &memo);
    void removeRoot(const QString &id);
    bool removeFiled(const QString &id);
    void countTotals();
    qsizetype rootIndex(const QString &id) const;
    bool sortsBefore(const storage::Source &a, const storage::Source &b) const;
    // Whether memo belongs above row in the root list.
    bool goesAbove(const storage::Source &memo, const storage::Source &row) const;

    Setup m_setup;
    platform::Coalescer m_coalescer;
    workspace::SortOrder m_order = workspace::SortOrder::captured;
    Tables m_tables; // root lives in m_rows
    bool m_reloadWanted = false;
    QStringList m_changedIds;
    QFuture<void> m_read;
    bool m_reading = false;
    bool m_flushAgain = false;
    bool m_closing = false;
    bool m_loaded = false;
};

} // namespace quorlin::ui::sidebar
