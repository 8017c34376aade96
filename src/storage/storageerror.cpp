#include "storage/storageerror.h"

#include <QFileInfo>

namespace quorlin::storage {

StorageError::StorageError(DatabaseError error)
    : m_kind(Kind::database), m_database(std::move(error))
{
}

StorageError StorageError::file(QString path, QString reason)
{
    StorageError error;
    error.m_kind = Kind::file;
    error.m_path = std::move(path);
    error.m_reason = std::move(reason);
    return error;
}

QString StorageError::reason() const
{
    return m_kind == Kind::database ? m_database.message() : m_reason;
}

QString StorageError::description() const
{
    if (m_kind == Kind::database)
        return m_database.description();
    return QStringLiteral("파일을 저장하지 못했습니다: %1 (%2)")
        .arg(QFileInfo(m_path).fileName(), m_reason);
}

} // namespace quorlin::storage
