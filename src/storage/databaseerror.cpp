#include "storage/databaseerror.h"

#include <sqlite3.h>

namespace quorlin::storage {

bool DatabaseError::isCorruption() const
{
    return primaryCode() == SQLITE_CORRUPT || primaryCode() == SQLITE_NOTADB;
}

bool DatabaseError::isConstraint() const
{
    return primaryCode() == SQLITE_CONSTRAINT;
}

QString DatabaseError::description() const
{
    return QStringLiteral("데이터베이스 오류: %1").arg(m_message);
}

} // namespace quorlin::storage
