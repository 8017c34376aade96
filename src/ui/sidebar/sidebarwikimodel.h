#pragma once

#include "platform/rangedlistmodel.h"
#include "storage/wiki.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace quorlin::platform {
class StoredChanges;
}

namespace quorlin::ui::sidebar {

// The pages of the sidebar's wiki tree, without widgets: every page but those waiting for an
// undoable deletion, newest update first (the store's order).
//
// A reload reads every page on a worker thread and comes back as ranges against what is shown:
// pages gone are removed, new ones inserted, a page whose fields changed in place is changed,
// and a page that changed place (an update puts it first) is removed and inserted where it now
// belongs, so no reload resets the model. Stored changes reach the model in one place (follow()):
// page updates and pending deletions reload, once for all the notices of one turn. One read runs
// at a time: a reload asked for meanwhile runs once it is in.
//
// Threads: GUI thread only; the read runs on a worker thread.
class SidebarWikiModel : public platform::RangedListModel<storage::Wiki> {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, FolderRole };

    struct Setup {
        // Every page, newest update first; a failed read gives none (logged). Worker thread.
        std::function<QList<storage::Wiki>()> read;
        // The pages hidden by a pending deletion (GUI thread).
        std::function<QSet<QString>()> hiddenIds;
    };

    explicit SidebarWikiModel(Setup setup, QObject *parent = nullptr);
    // Waits for a read still running: it reaches stores the owner may release next.
    ~SidebarWikiModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Connects to changes' signals; the model's only subscription.
    void follow(platform::StoredChanges &changes);
    // Reads every page again (off the GUI thread); the ranges follow when the read is in.
    void reload();
    // Reloads once the current turn's notices are all in.
    void scheduleReload();
    // Shows pages (newest update first) as a read that gave them would.
    void setWikis(const QList<storage::Wiki> &pages);

    const QList<storage::Wiki> &wikis() const { return m_rows; }
    // True once a read has come back (or pages were set).
    bool hasLoaded() const { return m_loaded; }
    // While a read is running or a reload is due.
    bool isReading() const { return m_reading || m_reloadQueued; }

private:
    Setup m_setup;
    QFuture<void> m_read;
    bool m_reading = false;
    bool m_readAgain = false;
    bool m_reloadQueued = false;
    bool m_closing = false;
    bool m_loaded = false;
};

} // namespace quorlin::ui::sidebar
