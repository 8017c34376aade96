#pragma once

#include "storage/conversation.h"

#include <QList>
#include <QObject>
#include <QString>

namespace quorlin::storage {
class ConversationRepository;
}

namespace quorlin::app {

class UndoableDeletion;

// The sidebar's recent conversations of one window: the newest updated first, at most 50, none
// that waits for an undoable deletion; and the title search of the sidebar's filter under the
// same rules. Nothing observes the database, so refreshOnLibraryChanges() reloads the list on
// each library-change notification (no debouncing). Before the window's start hands it the
// repository the list is empty and searches find nothing. Read errors give an empty list.
//
// GUI thread only (asserted). deletion must outlive it; so must the repository given.
class SidebarRecents : public QObject {
    Q_OBJECT

public:
    static constexpr int limit = 50;

    explicit SidebarRecents(const UndoableDeletion &deletion, QObject *parent = nullptr);

    const QList<storage::Conversation> &conversations() const { return m_conversations; }
    const storage::ConversationRepository *store() const { return m_store; }
    // Sets the repository to read from (null: none); reads nothing by itself.
    void setStore(const storage::ConversationRepository *store);

    // Reloads conversations(); always announces, also an equal list.
    void refresh();
    // The conversations whose title contains text (trimmed; blank finds nothing), newest first,
    // at most 50, without pending deletions. Changes nothing.
    QList<storage::Conversation> search(const QString &title) const;
    // Calls refresh() on every library-change notification from now on. Call once.
    void refreshOnLibraryChanges();

Q_SIGNALS:
    void conversationsChanged();
    void storeChanged();

private:
    QList<storage::Conversation> visible(const QList<storage::Conversation> &read) const;

    const UndoableDeletion &m_deletion;
    const storage::ConversationRepository *m_store = nullptr;
    QList<storage::Conversation> m_conversations;
};

} // namespace quorlin::app
