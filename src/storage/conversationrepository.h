#pragma once

#include "platform/result.h"
#include "storage/conversation.h"
#include "storage/databaseerror.h"
#include "storage/message.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::storage {

class DatabaseQueue;

// A conversation as a list of them shows it: the row, its number of messages and its newest
// message (none without messages, or when that message cannot be decoded).
struct ConversationOverview {
    Conversation conversation;
    qint64 messageCount = 0;
    std::optional<Message> newest;

    bool operator==(const ConversationOverview &) const = default;
};

// Reads and writes the rows of table "conversation". Each call is one read or one write
// (a transaction) on the shared queue; every database error is passed on as the failed Result,
// nothing is retried or logged. Lists are ordered by updated_at, newest first (rows with equal
// times: the later inserted first).
//
// Threads: any thread. A small value holding a reference to the queue; it takes no locks.
class ConversationRepository {
public:
    // The numbers of recent conversations the command palette and the home page show.
    static constexpr int recentForPalette = 50;
    static constexpr int recentForHome = 8;

    explicit ConversationRepository(DatabaseQueue &queue) : m_dbQueue(&queue) {}
    DatabaseQueue &dbQueue() const { return *m_dbQueue; }

    // The row with that id; none when there is none.
    Result<std::optional<Conversation>, DatabaseError> fetch(const QString &id) const;
    Result<QList<Conversation>, DatabaseError> all() const;
    // Every conversation in the order of all(), each with its message count and newest message
    // (by created_at, then insertion), in one statement.
    Result<QList<ConversationOverview>, DatabaseError> overviews() const;
    // At most limit rows (none for a limit below 1).
    Result<QList<Conversation>, DatabaseError> recent(int limit) const;
    // Conversations whose title contains the query (trimmed), at most limit rows. "%", "_" and
    // "\" in the query match themselves; ASCII letters match in either case, every other
    // character (Hangul included) only exactly. A query of white space only gives no
    // conversations without reading the database.
    Result<QList<Conversation>, DatabaseError> search(const QString &title, int limit) const;
    // Deletes the conversations with those ids in one statement, their messages with them
    // (cascading key); unknown ids are skipped. The number of conversations deleted; an empty
    // list gives 0 without touching the database.
    Result<int, DatabaseError> remove(const QStringList &ids) const;
    // Conversation::save / Conversation::update in a write of their own.
    Result<void, DatabaseError> save(const Conversation &conversation) const;
    // Fails with the record-not-found error when the row is gone; nothing is inserted then.
    Result<void, DatabaseError> update(const Conversation &conversation) const;

    // The LIKE pattern of a title query: "%" + the trimmed query with "\" doubled and then
    // "%" and "_" escaped by "\" + "%", for "LIKE ? ESCAPE '\'"; none when the trimmed query is
    // empty. Pure.
    static std::optional<QString> titlePattern(const QString &query);

private:
    DatabaseQueue *m_dbQueue;
};

} // namespace quorlin::storage
