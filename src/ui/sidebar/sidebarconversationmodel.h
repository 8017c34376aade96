#pragma once

#include "storage/conversation.h"
#include "ui/sidebar/sidebarreadlistmodel.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace quorlin::platform {
class StoredChanges;
}

namespace quorlin::ui::sidebar {

// The conversations of the sidebar's conversation list, without widgets: the newest updated
// first, at most `limit`, none that waits for an undoable deletion; while the filter holds more
// than spaces and tabs, the conversations whose title contains it under the same rules instead.
// Read off the GUI thread as a SidebarReadListModel: an answered conversation that moves to the
// top is removed and inserted, never a reset. Stored changes reach the model in one place
// (follow()): library changes and pending deletions reload, once for all the notices of one
// turn; a filter that changes what is searched reads again at once.
//
// Threads: GUI thread only; the reads run on the model's own worker thread.
class SidebarConversationModel : public SidebarReadListModel<storage::Conversation> {
    Q_OBJECT

public:
    static constexpr int limit = 50;

    enum Role { IdRole = Qt::UserRole + 1, CreatedRole, UpdatedRole };

    struct Setup {
        // At most count conversations, the newest updated first; none when the read failed
        // (logged). Worker thread.
        std::function<std::optional<QList<storage::Conversation>>(int count)> readRecent;
        // At most count conversations whose title contains title, the newest first; none when
        // the read failed (logged). Worker thread.
        std::function<std::optional<QList<storage::Conversation>>(const QString &title, int count)> search;
        // The conversations hidden by a pending deletion (GUI thread).
        std::function<QSet<QString>()> hiddenIds;
    };

    explicit SidebarConversationModel(Setup setup, QObject *parent = nullptr);
    ~SidebarConversationModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Connects to changes' signals; the model's only subscription.
    void follow(platform::StoredChanges &changes);
    // Searches text from now on (spaces and tabs alone: none, the recent ones); reads again when
    // that changes what is searched.
    void setFilterText(const QString &text);

    const QList<storage::Conversation> &conversations() const { return m_rows; }
    // The filter holds more than spaces and tabs: the next read searches it.
    bool isFiltering() const;
    // The rows shown are the hits of a search (the read shown last was one).
    bool showsHits() const { return m_showsHits; }

Q_SIGNALS:
    // A read's rows are in place (after their ranges; also when nothing changed).
    void readShown();

protected:
    std::function<std::optional<QList<storage::Conversation>>()> startRead() override;
    void showRead(const QList<storage::Conversation> &rows) override;

private:
    Setup m_setup;
    QString m_filterText;
    bool m_readingHits = false; // the read running searches
    bool m_showsHits = false;
};

} // namespace quorlin::ui::sidebar
