/*
 * Converts a chat message to and from a row of its table. fromRow and toRow use the same column
 * constants and the same role table, so a column added to one must be added to the other. save()
 * hands the toRow map to the shared row writer, with the id as key.
 */
#include "storage/message.h"

#include "platform/enumnames.h"
#include "storage/recordrow.h"

namespace quorlin::storage {

namespace {

const platform::EnumName<MessageRole> messageRoleNames[]{
    {MessageRole::user, QLatin1String("user")},
    {MessageRole::assistant, QLatin1String("assistant")},
};

} // namespace

QString messageRoleName(MessageRole role)
{
    return platform::enumName(messageRoleNames, role);
}

std::optional<MessageRole> messageRoleFromName(const QString &name)
{
    return platform::enumFromName(messageRoleNames, name);
}

Message Message::fromRow(const QVariantMap &row)
{
    using namespace recordrow;
    Message message;
    message.id = text(row, Columns::id);
    message.conversationId = text(row, Columns::conversationId);
    const QString role = text(row, Columns::role);
    const std::optional<MessageRole> parsedRole = messageRoleFromName(role);
    // An unknown role throws instead of falling back to the member's default, which would show the
    // text as the user's.
    if (!parsedRole)
        throw decodingError(Columns::role, QStringLiteral("unknown role ") + role);
    message.role = *parsedRole;
    message.content = text(row, Columns::content);
    // The one column read as optional: the table lets source_ids be NULL, and a message without
    // references has none.
    message.sourceIds = optionalText(row, Columns::sourceIds);
    message.createdAt = dateTime(row, Columns::createdAt);
    return message;
}

QVariantMap Message::toRow() const
{
    using recordrow::stored;
    return {
        {Columns::id, id},
        {Columns::conversationId, conversationId},
        {Columns::role, messageRoleName(role)},
        {Columns::content, content},
        {Columns::sourceIds, stored(sourceIds)},
        {Columns::createdAt, stored(createdAt)},
    };
}

void Message::save(SqlConnection &db) const
{
    recordrow::saveRow(db, tableName, {Columns::id}, toRow());
}

} // namespace quorlin::storage
