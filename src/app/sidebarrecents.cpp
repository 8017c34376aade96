/*
 * Keeps a window's recent conversations and answers title searches, both read from the repository
 * and passed through visible(), which drops those pending deletion and cuts the rest to the limit.
 * A library change, once connected, leads to refresh(), which replaces the list and signals it.
 */
#include "app/sidebarrecents.h"

#include "app/undoabledeletion.h"
#include "platform/storedchanges.h"
#include "platform/eventnames.h"
#include "platform/threading.h"
#include "storage/conversationrepository.h"

namespace quorlin::app {

SidebarRecents::SidebarRecents(const UndoableDeletion &deletion, QObject *parent)
    : QObject(parent), m_deletion(deletion)
{
}

void SidebarRecents::setStore(const storage::ConversationRepository *store)
{
    Q_ASSERT(isGuiThread());
    if (store == m_store)
        return;
    // The old list stays in place until the next refresh(), so callers that switch repositories
    // need to call that too.
    m_store = store;
    Q_EMIT storeChanged();
}

void SidebarRecents::refresh()
{
    Q_ASSERT(isGuiThread());
    QList<storage::Conversation> read;
    if (m_store) {
        // Enough rows that hiding the pending ones still leaves a full list.
        auto recent = m_store->recent(int(m_deletion.hiddenConversationIds().size()) + limit);
        if (recent.ok())
            read = std::move(recent).value();
    }
    // After a failed read the list is replaced by an empty one, not kept.
    m_conversations = visible(read);
    Q_EMIT conversationsChanged();
}

QList<storage::Conversation> SidebarRecents::search(const QString &title) const
{
    Q_ASSERT(isGuiThread());
    if (!m_store)
        return {};
    auto found = m_store->search(title, int(m_deletion.hiddenConversationIds().size()) + limit);
    return found.ok() ? visible(found.value()) : QList<storage::Conversation>();
}

void SidebarRecents::refreshOnLibraryChanges()
{
    connect(&platform::StoredChanges::instance(), &platform::StoredChanges::libraryChanged, this,
            &SidebarRecents::refresh);
}

QList<storage::Conversation> SidebarRecents::visible(const QList<storage::Conversation> &read) const
{
    const QSet<QString> &hidden = m_deletion.hiddenConversationIds();
    QList<storage::Conversation> result;
    for (const storage::Conversation &conversation : read) {
        // With 3 pending deletions 53 rows are requested; if none of those 3 is among them, this
        // stops at 50.
        if (result.size() == limit)
            break;
        if (!hidden.contains(conversation.id))
            result.append(conversation);
    }
    return result;
}

} // namespace quorlin::app
