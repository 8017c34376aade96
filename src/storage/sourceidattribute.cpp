#include "storage/sourceidattribute.h"

#include "platform/fileattributes.h"

namespace quorlin::storage {

void setSourceIdAttribute(const QString &id, const QString &path)
{
    platform::FileAttributes::set(path, sourceIdAttributeName, id.toUtf8());
}

std::optional<QString> sourceIdAttribute(const QString &path)
{
    const auto value = platform::FileAttributes::get(path, sourceIdAttributeName);
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(*value);
}

} // namespace quorlin::storage
