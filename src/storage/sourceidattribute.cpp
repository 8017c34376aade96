/*
 * Converts a memo id to UTF-8 and back around one extended attribute of a file, and builds the
 * ownership check on that read.
 */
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

bool carriesOtherSourceId(const QString &path, const QString &id)
{
    const std::optional<QString> owner = sourceIdAttribute(path);
    // The optional is tested first, so it is dereferenced only when set.
    return owner && *owner != id;
}

} // namespace quorlin::storage
