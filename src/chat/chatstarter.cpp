/*
 * Returns the id of a listed conversation that has no messages, or else saves a new one and
 * returns its id. A failure of either database step goes through the same helper, which logs the
 * error's description and hands the caller only the fixed message.
 */
#include "chat/chatstarter.h"

#include "platform/log.h"
#include "storage/conversation.h"
#include "storage/conversationrepository.h"

#include <QUuid>

namespace quorlin::chat {

const QString ChatStarter::newTitle = QStringLiteral("새 대화");
const QString ChatStarter::failureMessage = QStringLiteral("새 대화를 만들지 못했어요");

Result<QString, QString> ChatStarter::startConversation(const storage::ConversationRepository &conversations,
                                                        const Clock &now)
{
    const auto failed = [](const QString &description) {
        logWarning(QStringLiteral("Failed to create conversation: ") + description);
        return fail(failureMessage);
    };
    const auto overviews = conversations.overviews();
    if (!overviews.ok())
        return failed(overviews.error().description());
    // Newest first, so two questions in a row whose first got no message share a conversation.
    for (const storage::ConversationOverview &overview : overviews.value())
        if (overview.messageCount == 0)
            return overview.conversation.id;
    // Calling an empty std::function throws, so an empty now is replaced by the system clock in
    // UTC.
    const Clock clock = now ? now : Clock([] { return QDateTime::currentDateTimeUtc(); });
    storage::Conversation made;
    made.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    made.title = newTitle;
    made.createdAt = clock();
    made.updatedAt = clock();
    const auto saved = conversations.save(made);
    if (!saved.ok())
        return failed(saved.error().description());
    // Reached only after a successful save, so the id names a stored conversation.
    return made.id;
}

} // namespace quorlin::chat
