/*
 * Runs the message table's queries on the shared database queue. Row reads go through one helper
 * that turns each row into a Message inside the queue's read, so an exception from a bad row ends
 * that read. Saving leaves the SQL to Message, while the reference list has an UPDATE of its own.
 */
#include "storage/messagerepository.h"

#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"

#include <algorithm>

namespace quorlin::storage {

namespace {

QList<Message> messageList(SqlConnection &db, const QString &sql, const QVariantList &args)
{
    QList<Message> result;
    for (const QVariantMap &row : db.queryAll(sql, args))
        result.append(Message::fromRow(row));
    return result;
}

} // namespace

Result<QList<Message>, DatabaseError>
MessageRepository::messages(const QString &conversationId) const
{
    return m_dbQueue->read([&](SqlConnection &db) {
        // The ids are UUID text and say nothing about order, so rowid breaks ties between equal
        // times.
        return messageList(db,
                           QStringLiteral("SELECT * FROM message WHERE conversation_id = ? "
                                          "ORDER BY created_at ASC, rowid ASC"),
                           {conversationId});
    });
}

Result<QList<Message>, DatabaseError>
MessageRepository::recentMessages(const QString &conversationId, int limit) const
{
    return m_dbQueue->read([&](SqlConnection &db) {
        // Sorting downwards lets LIMIT keep the newest rows: of messages 1 to 5, a limit of 2
        // reads 5, 4, and the reversal gives 4, 5. A negative limit is raised to 0 because SQLite
        // takes a negative LIMIT as no limit.
        QList<Message> newestFirst =
            messageList(db,
                        QStringLiteral("SELECT * FROM message WHERE conversation_id = ? "
                                       "ORDER BY created_at DESC, rowid DESC LIMIT ?"),
                        {conversationId, std::max(limit, 0)});
        std::reverse(newestFirst.begin(), newestFirst.end());
        return newestFirst;
    });
}

Result<qint64, DatabaseError> MessageRepository::count(const QString &conversationId) const
{
    return m_dbQueue->read([&](SqlConnection &db) {
        return db
            .queryValue(QStringLiteral("SELECT COUNT(*) FROM message WHERE conversation_id = ?"),
                        {conversationId})
            .toLongLong();
    });
}

Result<void, DatabaseError> MessageRepository::save(const Message &message) const
{
    return m_dbQueue->write([&](SqlConnection &db) { message.save(db); });
}

Result<void, DatabaseError> MessageRepository::updateSourceIds(const QStringList &memoIds,
                                                               const QString &messageId) const
{
    // Returns before a write is opened, so this method cannot be used to clear a list.
    if (memoIds.isEmpty())
        return {};
    QStringList references;
    for (const QString &id : memoIds)
        references.append(QStringLiteral("memo:") + id);
    // Ids "a" and "b" give "memo:a,memo:b".
    const QString list = references.join(u',');
    return m_dbQueue->write([&](SqlConnection &db) {
        // Sets this column alone, whereas save() would write the whole message again.
        db.execute(QStringLiteral("UPDATE message SET source_ids = ? WHERE id = ?"),
                   {list, messageId});
    });
}

} // namespace quorlin::storage
