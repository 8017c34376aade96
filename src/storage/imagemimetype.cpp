/*
 * Maps a path's extension to one of four image MIME types without opening the file.
 */
#include "storage/imagemimetype.h"

#include "storage/filetypes.h"

namespace quorlin::storage {

std::optional<QString> imageMimeType(const QString &path)
{
    const QString extension = lowerPathExtension(path);
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    // Narrower than imageFileExtensions(): "photo.heic" ends here, so imageDataURL returns none
    // for it.
    return std::nullopt;
}

} // namespace quorlin::storage
