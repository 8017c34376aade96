#include "storage/databaseerror.h"

#include <sqlite3.h>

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

bool DatabaseError::isConstraint() const
{
    return m_kind == Kind::sqlite && primaryCode() == SQLITE_CONSTRAINT;
}

DatabaseError DatabaseError::withContext(const QString &context) const
{
    DatabaseError error = *this;
    error.m_message = context + QStringLiteral(": ") + m_message;
    return error;
}

QString DatabaseError::description() const
{
    return QStringLiteral("데이터베이스 오류: %1").arg(m_message);
}

} // namespace quorlin::storage
