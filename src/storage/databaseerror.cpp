/*
 * Makes the storage layer's own errors and sorts SQLite's into the few cases callers treat
 * differently: damage, lock, full disk and constraint. The sorting rests on the kind, the primary
 * result code and, for a full disk, the system's error number; description() then picks the user's
 * text from it.
 */
#include "storage/databaseerror.h"

#include <sqlite3.h>

#include <cerrno>

namespace quorlin::storage {

DatabaseError DatabaseError::notFound(QString message)
{
    return DatabaseError(Kind::notFound, std::move(message));
}

DatabaseError DatabaseError::closed()
{
    return DatabaseError(Kind::closed, QStringLiteral("the database is closed"));
}

DatabaseError DatabaseError::invalidValue(QString message)
{
    return DatabaseError(Kind::invalidValue, std::move(message));
}

bool DatabaseError::isCorruption() const
{
    return m_kind == Kind::sqlite
           && (primaryCode() == SQLITE_CORRUPT || primaryCode() == SQLITE_NOTADB);
}

bool DatabaseError::isLocked() const
{
    // primaryCode() keeps the low byte, so extended codes count too: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, SQLITE_BUSY.
    return m_kind == Kind::sqlite && (primaryCode() == SQLITE_BUSY || primaryCode() == SQLITE_LOCKED);
}

bool DatabaseError::isFull() const
{
    if (m_kind != Kind::sqlite)
        return false;
    if (primaryCode() == SQLITE_FULL)
        return true;
    // SQLite reports a shared memory or a companion file it could not make as an I/O error, and
    // a connection opened without its log for want of room refuses writes as read-only.
    const bool noRoom = m_systemErrno == ENOSPC || m_systemErrno == EDQUOT;
    // The error number alone does not decide: a constraint failure carrying ENOSPC is still no
    // full disk.
    return noRoom
           && (primaryCode() == SQLITE_IOERR || primaryCode() == SQLITE_CANTOPEN || primaryCode() == SQLITE_READONLY);
}

bool DatabaseError::isConstraint() const
{
    return m_kind == Kind::sqlite && primaryCode() == SQLITE_CONSTRAINT;
}

DatabaseError DatabaseError::withContext(const QString &context) const
{
    // Copying keeps the code and error number, so isLocked() and the other tests answer as before.
    DatabaseError error = *this;
    error.m_message = context + QStringLiteral(": ") + m_message;
    return error;
}

const QString DatabaseError::lockedText =
    QStringLiteral("다른 프로그램이 데이터베이스를 쓰고 있어요. 잠시 후 다시 시도해 주세요.");
const QString DatabaseError::noSpaceText = QStringLiteral("저장하지 못했어요. 저장 공간을 확인해 주세요.");

QString DatabaseError::description() const
{
    if (isLocked())
        return lockedText;
    if (isFull())
        return noSpaceText;
    return QStringLiteral("데이터베이스 오류: %1").arg(m_message);
}

} // namespace quorlin::storage
