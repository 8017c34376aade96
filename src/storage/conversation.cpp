/*
 * Turns a conversation into a row of named column values and back, and passes that row to the
 * recordrow helpers, keyed by id, when it is written.
 */
#include "storage/conversation.h"

#include "storage/recordrow.h"

namespace quorlin::storage {

Conversation Conversation::fromRow(const QVariantMap &row)
{
    using namespace recordrow;
    Conversation conversation;
    conversation.id = text(row, Columns::id);
    conversation.title = text(row, Columns::title);
    conversation.createdAt = dateTime(row, Columns::createdAt);
    conversation.updatedAt = dateTime(row, Columns::updatedAt);
    return conversation;
}

QVariantMap Conversation::toRow() const
{
    using recordrow::stored;
    // Both writes send this whole row. A new column therefore has to be added here and in
    // fromRow() together.
    return {
        {Columns::id, id},
        {Columns::title, title},
        {Columns::createdAt, stored(createdAt)},
        {Columns::updatedAt, stored(updatedAt)},
    };
}

void Conversation::save(SqlConnection &db) const
{
    recordrow::saveRow(db, tableName, {Columns::id}, toRow());
}

void Conversation::update(SqlConnection &db) const
{
    recordrow::updateExistingRow(db, tableName, {Columns::id}, toRow());
}

} // namespace quorlin::storage
