#include "chat/chatstarter.h"

#include "platform/log.h"
#include "platform/threading.h"
#include "storage/conversation.h"
#include "storage/conversationrepository.h"
#include "storage/messagerepository.h"

#include <QUuid>

namespace quorlin::chat {

const QString ChatStarter::newTitle = QStringLiteral("새 대화");
const QString ChatStarter::failureMessage = QStringLiteral("새 대화를 만들지 못했어요");

void ChatStarter::startConversation(const storage::ConversationRepository &conversations,
                                    const storage::MessageRepository &messages,
                                    const std::function<void(const QString &)> &open,
                                    const std::function<void(const QString &)> &onFailure,
                                    const Clock &now)
{
    Q_ASSERT(isGuiThread());
    const auto fail = [&](const QString &description) {
        logWarning(QStringLiteral("Failed to create conversation: ") + description);
        onFailure(failureMessage);
    };
    const auto all = conversations.all();
    if (!all.ok()) {
        fail(all.error().description());
        return;
    }
    // Newest first, so two questions in a row whose first got no message share a conversation.
    for (const storage::Conversation &conversation : all.value()) {
        const auto count = messages.count(conversation.id);
        if (count.ok() && count.value() == 0) {
            open(conversation.id);
            return;
        }
    }
    const Clock clock = now ? now : Clock([] { return QDateTime::currentDateTimeUtc(); });
    storage::Conversation made;
    made.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    made.title = newTitle;
    made.createdAt = clock();
    made.updatedAt = clock();
    const auto saved = conversations.save(made);
    if (!saved.ok()) {
        fail(saved.error().description());
        return;
    }
    open(made.id);
}

} // namespace quorlin::chat
