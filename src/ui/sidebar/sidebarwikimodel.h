#pragma once

#include "storage/wiki.h"
#include "ui/sidebar/sidebarreadlistmodel.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::platform {
class StoredChanges;
}

namespace quorlin::ui::sidebar {

// The pages of the sidebar's wiki tree, without widgets: every page but those waiting for an
// undoable deletion, newest update first (the store's order), read off the GUI thread as a
// SidebarReadListModel (a page updated to the top is removed and inserted, never a reset).
// Stored changes reach the model in one place (follow()): page updates and pending deletions
// reload, once for all the notices of one turn. A page's move runs on the model's worker after the
// reads asked before it, so the read its notice asks for sees it.
//
// Threads: GUI thread only; the reads and moves run in the order asked on the model's own worker
// thread.
class SidebarWikiModel : public SidebarReadListModel<storage::Wiki> {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, FolderRole };

    struct Setup {
        // Every page, newest update first; none when the read failed (logged). Worker thread.
        std::function<std::optional<QList<storage::Wiki>>()> read;
        // The pages hidden by a pending deletion (GUI thread).
        std::function<QSet<QString>()> hiddenIds;
        // Moves the page with that id, as stored now, into folder (none: out of every folder);
        // the failure's text, none when it moved or is gone. Worker thread.
        std::function<std::optional<QString>(const QString &id, const std::optional<QString> &folder)> move;
    };

    explicit SidebarWikiModel(Setup setup, QObject *parent = nullptr);
    ~SidebarWikiModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Connects to changes' signals; the model's only subscription.
    void follow(platform::StoredChanges &changes);
    // Moves the page off the GUI thread (see Setup::move), then done(failure) on the GUI thread
    // unless the model is gone by then.
    void moveWiki(const QString &id, const std::optional<QString> &folder,
                  std::function<void(const std::optional<QString> &failure)> done);
    // Shows pages (newest update first) as a read that gave them would.
    void setWikis(const QList<storage::Wiki> &pages);

    const QList<storage::Wiki> &wikis() const { return m_rows; }
    // While a move is running or its outcome not yet handed on.
    bool isMoving() const { return m_movesRunning > 0; }

Q_SIGNALS:
    // A read was shown (after its ranges), also one that changed no row.
    void readShown();

protected:
    std::function<std::optional<QList<storage::Wiki>>()> startRead() override;
    void showRead(const QList<storage::Wiki> &rows) override;

private:
    Setup m_setup;
    int m_movesRunning = 0;
};

} // namespace quorlin::ui::sidebar
