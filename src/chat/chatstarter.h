#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace quorlin::storage {
class ConversationRepository;
class MessageRepository;
} // namespace quorlin::storage

namespace quorlin::chat {

// Finds the conversation a question from the home page goes to: the most recently updated
// conversation that has no message yet, else a new one titled "새 대화". Keeps no state.
//
// GUI thread only (asserted); waits for the database queue.
class ChatStarter {
public:
    static const QString newTitle;       // "새 대화"
    static const QString failureMessage; // "새 대화를 만들지 못했어요"

    // The current time; empty means the system clock.
    using Clock = std::function<QDateTime()>;

    // Runs exactly one of open (with the conversation's id) and onFailure (with failureMessage),
    // once, before it returns. A conversation whose messages cannot be counted is passed over as
    // if it had some; a failed list read or save logs "[Quorlin] Failed to create conversation: "
    // with the error and leaves no row behind. The reused conversation is not changed; a new one
    // gets an upper-case UUID and the time twice (created, updated), each read from now.
    static void startConversation(const storage::ConversationRepository &conversations,
                                  const storage::MessageRepository &messages,
                                  const std::function<void(const QString &conversationId)> &open,
                                  const std::function<void(const QString &message)> &onFailure,
                                  const Clock &now = {});
};

} // namespace quorlin::chat
