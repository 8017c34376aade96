#pragma once

#include "platform/result.h"

#include <QString>

namespace quorlin::storage {

// A failure reported by SQLite (with its result code) or by the storage layer itself (with a
// kind of its own and no SQLite code).
class DatabaseError : public QuorlinError {
public:
    enum class Kind {
        sqlite,       // SQLite reported it; code() says what
        notFound,     // the row an operation needs does not exist
        closed,       // the database was closed (see DatabaseQueue::close)
        invalidValue, // a stored value could not be decoded
    };

    DatabaseError() = default;
    // An error SQLite reported, with its result code and, for an I/O failure, the operating
    // system's error number behind it (sqlite3_system_errno; 0 when unknown).
    DatabaseError(int code, QString message, int systemErrno = 0)
        : m_code(code), m_message(std::move(message)), m_systemErrno(systemErrno)
    {
    }

    static DatabaseError notFound(QString message);
    static DatabaseError closed();
    static DatabaseError invalidValue(QString message);

    Kind kind() const { return m_kind; }
    // SQLite's result code (extended codes are kept); 0 for errors of our own kinds.
    int code() const { return m_code; }
    int primaryCode() const { return m_code & 0xff; }
    QString message() const { return m_message; }
    // True when SQLite says the file is damaged or not a database at all.
    bool isCorruption() const;
    // True for a foreign-key, unique or check violation (including those raised by triggers).
    bool isConstraint() const;
    // True when another connection held a lock past the connection's wait (SQLITE_BUSY or
    // SQLITE_LOCKED): nothing is wrong with the file, a later try may succeed.
    bool isLocked() const;
    // True when the disk (or SQLite's size limit) left no room for the write: SQLITE_FULL, or
    // an I/O failure or a file that could not be made for want of space (ENOSPC, EDQUOT), as
    // when the write-ahead log's shared memory cannot grow, or a write refused by a connection
    // opened as the file stands (FileSharing::asItStands).
    bool isFull() const;
    int systemErrno() const { return m_systemErrno; }
    bool isNotFound() const { return m_kind == Kind::notFound; }
    bool isClosed() const { return m_kind == Kind::closed; }

    // The same error (kind and code kept) with context + ": " before its message.
    DatabaseError withContext(const QString &context) const;

    // Korean, and never SQLite's English for a lock or a full disk: those are told as
    // lockedText and noSpaceText.
    QString description() const override;

    // What the user is told when another program holds the database.
    static const QString lockedText;
    // What the user is told when a save found no room on the disk.
    static const QString noSpaceText;

private:
    DatabaseError(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind = Kind::sqlite;
    int m_code = 0;
    QString m_message;
    int m_systemErrno = 0;
};

} // namespace quorlin::storage
