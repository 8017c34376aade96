#include "workspace/decodingerror.h"

namespace quorlin::workspace {

DecodingError DecodingError::typeMismatch(CodingPath path, QString debugDescription)
{
    DecodingError error;
    error.m_kind = Kind::typeMismatch;
    error.m_path = std::move(path);
    error.m_debugDescription = std::move(debugDescription);
    return error;
}

DecodingError DecodingError::keyNotFound(CodingPath path, const QString &key)
{
    DecodingError error;
    error.m_kind = Kind::keyNotFound;
    error.m_path = std::move(path);
    error.m_key = key;
    error.m_debugDescription = QStringLiteral("No value associated with key \"%1\".").arg(key);
    return error;
}

DecodingError DecodingError::dataCorrupted(CodingPath path, QString debugDescription)
{
    DecodingError error;
    error.m_kind = Kind::dataCorrupted;
    error.m_path = std::move(path);
    error.m_debugDescription = std::move(debugDescription);
    return error;
}

QString DecodingError::description() const
{
    return QStringLiteral("저장된 작업 공간 정보를 읽지 못했어요.");
}

} // namespace quorlin::workspace
