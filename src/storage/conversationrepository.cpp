/*
 * Builds the SQL for the conversation table and runs it through the queue, one read or write per
 * call. Rows come back as column maps, which Conversation::fromRow() and Message::fromRow() decode
 * inside the same call, so a decoding error surfaces as that call's error unless it is caught
 * here. Saving and updating are left to the conversation's own bodies, run inside a write opened
 * here.
 */
#include "storage/conversationrepository.h"

#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace quorlin::storage {

namespace {

// The rowid breaks ties of equal times, so the order is stable from one read to the next.
const QString newestFirst = QStringLiteral(" ORDER BY updated_at DESC, rowid DESC");

// Needs SQL that selects all of the conversation's columns. One row that fromRow() cannot decode
// throws out of the loop, so the whole read fails instead of giving a shortened list.
QList<Conversation> conversations(SqlConnection &db, const QString &sql,
                                  const QVariantList &args = {})
{
    QList<Conversation> result;
    for (const QVariantMap &row : db.queryAll(sql, args))
        result.append(Conversation::fromRow(row));
    return result;
}

} // namespace

Result<std::optional<Conversation>, DatabaseError>
ConversationRepository::fetch(const QString &id) const
{
    // The return type is spelled out because the two returns have different types, std::nullopt
    // and Conversation, from which none could be deduced.
    return m_dbQueue->read([&](SqlConnection &db) -> std::optional<Conversation> {
        const auto row =
            db.queryOne(QStringLiteral("SELECT * FROM conversation WHERE id = ?"), {id});
        if (!row)
            return std::nullopt;
        return Conversation::fromRow(*row);
    });
}

Result<QList<Conversation>, DatabaseError> ConversationRepository::all() const
{
    return m_dbQueue->read([](SqlConnection &db) {
        return conversations(db, QStringLiteral("SELECT * FROM conversation") + newestFirst);
    });
}

// The inner SELECT picks a single rowid, so the join adds at most one message and a conversation
// is never repeated. Without messages it gives NULL, which matches nothing, and LEFT JOIN still
// keeps the conversation. The sort repeats newestFirst with the prefix "c.", because a bare rowid
// would not say which of the two tables is meant; change both together.
Result<QList<ConversationOverview>, DatabaseError> ConversationRepository::overviews() const
{
    // The newest message is found through the conversation index, as recentMessages() finds it;
    // its columns come under names of their own beside the conversation's.
    static const QString sql = QStringLiteral(
        "SELECT c.id, c.title, c.created_at, c.updated_at, "
        "(SELECT COUNT(*) FROM message WHERE conversation_id = c.id) AS message_count, "
        "n.id AS newest_id, n.role AS newest_role, n.content AS newest_content, "
        "n.source_ids AS newest_source_ids, n.created_at AS newest_created_at "
        "FROM conversation c LEFT JOIN message n ON n.rowid = "
        "(SELECT rowid FROM message WHERE conversation_id = c.id "
        "ORDER BY created_at DESC, rowid DESC LIMIT 1) "
        "ORDER BY c.updated_at DESC, c.rowid DESC");
    return m_dbQueue->read([](SqlConnection &db) {
        QList<ConversationOverview> result;
        for (const QVariantMap &row : db.queryAll(sql)) {
            ConversationOverview overview;
            overview.conversation = Conversation::fromRow(row);
            overview.messageCount = row.value(QStringLiteral("message_count")).toLongLong();
            // A NULL id means that the LEFT JOIN found no message, so there is nothing to decode
            // and newest stays empty.
            if (!row.value(QStringLiteral("newest_id")).isNull()) {
                // Message::fromRow() looks values up by the message table's own column names, so
                // the newest_ aliases are mapped back to them. The query does not select the
                // message's conversation_id; the join already fixes it to this conversation's id.
                const QVariantMap newest{
                    {Message::Columns::id, row.value(QStringLiteral("newest_id"))},
                    {Message::Columns::conversationId, overview.conversation.id},
                    {Message::Columns::role, row.value(QStringLiteral("newest_role"))},
                    {Message::Columns::content, row.value(QStringLiteral("newest_content"))},
                    {Message::Columns::sourceIds, row.value(QStringLiteral("newest_source_ids"))},
                    {Message::Columns::createdAt, row.value(QStringLiteral("newest_created_at"))},
                };
                // A message that cannot be decoded leaves its conversation without a newest one,
                // not the whole list unread.
                try {
                    // When this throws, messageCount still includes the message: a conversation
                    // can report 3 messages and no newest one.
                    overview.newest = Message::fromRow(newest);
                } catch (const DatabaseError &) {
                }
            }
            result.append(overview);
        }
        return result;
    });
}

Result<QList<Conversation>, DatabaseError> ConversationRepository::recent(int limit) const
{
    return m_dbQueue->read([limit](SqlConnection &db) {
        // SQLite takes a negative LIMIT as no limit at all, so -1 passed through would return
        // every row; raised to 0 it returns none.
        return conversations(db, QStringLiteral("SELECT * FROM conversation") + newestFirst +
                                     QStringLiteral(" LIMIT ?"),
                             {std::max(limit, 0)});
    });
}

std::optional<QString> ConversationRepository::titlePattern(const QString &query)
{
    QString text = query.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The backslash first: the ones added for "%" and "_" must not be doubled.
    text.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    text.replace(QStringLiteral("%"), QStringLiteral("\\%"));
    text.replace(QStringLiteral("_"), QStringLiteral("\\_"));
    // For the query " 50%_a " the trimmed text is 50%_a, the escapes make it 50\%\_a, and the
    // result is %50\%\_a%. Only the outer two signs act as wildcards, which lets the text stand
    // anywhere in the title.
    return QStringLiteral("%") + text + QStringLiteral("%");
}

Result<QList<Conversation>, DatabaseError> ConversationRepository::search(const QString &title,
                                                                          int limit) const
{
    const std::optional<QString> pattern = titlePattern(title);
    if (!pattern)
        return QList<Conversation>();
    return m_dbQueue->read([&](SqlConnection &db) {
        return conversations(db,
                             QStringLiteral("SELECT * FROM conversation WHERE title LIKE ? "
                                            "ESCAPE '\\'") +
                                 newestFirst + QStringLiteral(" LIMIT ?"),
                             {*pattern, std::max(limit, 0)});
    });
}

Result<int, DatabaseError> ConversationRepository::remove(const QStringList &ids) const
{
    if (ids.isEmpty())
        return 0;
    // One statement for any number of ids: they travel as one JSON array parameter, so no
    // list of placeholders can outgrow SQLite's parameter limit.
    const QString idArray =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
    // IN tests membership, so an id listed twice still deletes one row: for the ids a, a and x
    // with only a stored, the result is 1.
    return m_dbQueue->write([&](SqlConnection &db) {
        db.execute(QStringLiteral(
                       "DELETE FROM conversation WHERE id IN (SELECT value FROM json_each(?))"),
                   {idArray});
        // Read inside the same write, straight after the DELETE, since a later statement would
        // replace the count. SQLite leaves rows removed by a cascading key out of it, so deleted
        // messages do not add to the number.
        return db.changes();
    });
}

Result<void, DatabaseError> ConversationRepository::save(const Conversation &conversation) const
{
    return m_dbQueue->write([&](SqlConnection &db) { conversation.save(db); });
}

Result<void, DatabaseError> ConversationRepository::update(const Conversation &conversation) const
{
    return m_dbQueue->write([&](SqlConnection &db) { conversation.update(db); });
}

} // namespace quorlin::storage
