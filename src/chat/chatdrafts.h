#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

namespace quorlin::chat {

// What a conversation's question box held when it was last changed: its text and attached files,
// in the order added.
struct ChatDraft {
    QString text;
    QList<QUrl> attachments;

    // Empty text (no character at all; nothing is trimmed) and no file.
    bool isEmpty() const { return text.isEmpty() && attachments.isEmpty(); }
    bool operator==(const ChatDraft &) const = default;
};

// The unsent question of each conversation, so that leaving a conversation and coming back finds
// its box as it was. Kept in memory for the run of the program only, never written anywhere.
// Two views of one conversation share its entry; the later change wins.
//
// Invariant: no entry is empty (store() removes instead).
//
// GUI thread only (asserted). The program keeps one, on the application state; tests make
// their own.
class ChatDrafts {
public:
    // The conversation's draft, or an empty one when it has none.
    ChatDraft draft(const QString &conversationId) const;
    // Replaces the conversation's entry with draft, or removes it when draft is empty.
    void store(const QString &conversationId, const ChatDraft &draft);
    bool contains(const QString &conversationId) const { return m_drafts.contains(conversationId); }

private:
    QHash<QString, ChatDraft> m_drafts;
};

} // namespace quorlin::chat
