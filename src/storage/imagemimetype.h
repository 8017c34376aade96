#pragma once

#include <QString>

#include <optional>

namespace quorlin::storage {

// The MIME type of the images the AI model accepts, by the path's extension (any letter case):
// png, jpg/jpeg, gif, webp. None for any other extension or none. Never fails; any thread.
std::optional<QString> imageMimeType(const QString &path);

} // namespace quorlin::storage
