#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/message.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quorlin::storage {

class DatabaseQueue;

// Reads and writes the rows of table "message". Each call is one read or one write
// (a transaction) on the shared queue; every database error (a row with an unknown role
// included: the whole read fails) is passed on as the failed Result, nothing is retried or
// logged. Messages are ordered by created_at, oldest first (equal times: in insertion order).
//
// Threads: any thread. A small value holding a reference to the queue; it takes no locks.
class MessageRepository {
public:
    explicit MessageRepository(DatabaseQueue &queue) : m_dbQueue(&queue) {}
    DatabaseQueue &dbQueue() const { return *m_dbQueue; }

    // Every message of the conversation, oldest first.
    Result<QList<Message>, DatabaseError> messages(const QString &conversationId) const;
    // The newest limit messages of the conversation, oldest first (none for a limit below 1).
    Result<QList<Message>, DatabaseError> recentMessages(const QString &conversationId,
                                                         int limit) const;
    Result<qint64, DatabaseError> count(const QString &conversationId) const;
    // Message::save in a write of its own; a message of a missing conversation fails with the
    // foreign-key error and nothing is written.
    Result<void, DatabaseError> save(const Message &message) const;
    // Replaces the message's reference list with "memo:" + each id, in order, joined with ",".
    // No ids: nothing changes. An unknown message id changes nothing and is no error.
    Result<void, DatabaseError> updateSourceIds(const QStringList &memoIds,
                                                const QString &messageId) const;

private:
    DatabaseQueue *m_dbQueue;
};

} // namespace quorlin::storage
