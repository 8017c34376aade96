#pragma once

#include "platform/result.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace quorlin::storage {
class ConversationRepository;
} // namespace quorlin::storage

namespace quorlin::chat {

// Finds the conversation a question from the home page goes to: the most recently updated
// conversation that has no message yet, else a new one titled "새 대화". Keeps no state.
//
// Threads: any thread. It waits for the database queue, so the window calls it on a worker.
class ChatStarter {
public:
    static const QString newTitle;       // "새 대화"
    static const QString failureMessage; // "새 대화를 만들지 못했어요"

    // The current time; empty means the system clock.
    using Clock = std::function<QDateTime()>;

    // The id of the conversation to open, found with one read of the conversations with their
    // message counts and, when none is empty, made with one write; or failureMessage. A failed
    // read or save logs "[Quorlin] Failed to create conversation: " with the error and leaves no
    // row behind. The reused conversation is not changed; a new one gets an upper-case UUID and
    // the time twice (created, updated), each read from now.
    static Result<QString, QString> startConversation(const storage::ConversationRepository &conversations,
                                                      const Clock &now = {});
};

} // namespace quorlin::chat
