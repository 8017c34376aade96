/*
 * Remembers unsent questions by conversation; draft() hands out a copy, so an edit is kept only
 * once the caller passes it to store().
 */
#include "chat/chatdrafts.h"

#include "platform/threading.h"

namespace quorlin::chat {

ChatDraft ChatDrafts::draft(const QString &conversationId) const
{
    Q_ASSERT(isGuiThread());
    return m_drafts.value(conversationId);
}

void ChatDrafts::store(const QString &conversationId, const ChatDraft &draft)
{
    Q_ASSERT(isGuiThread());
    if (draft.isEmpty())
        m_drafts.remove(conversationId);
    else
        m_drafts.insert(conversationId, draft);
}

} // namespace quorlin::chat
