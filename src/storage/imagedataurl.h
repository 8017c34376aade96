#pragma once

#include <QString>

#include <optional>

namespace quorlin::storage {

// The longer side, in pixels, above which an image is scaled down before it is sent to the AI
// model.
inline constexpr int maxImageSideForModel = 1536;

// An image file as a "data:<MIME type>;base64,<bytes>" URL for the AI model (note generation
// and chat attachments). Only the types of imageMimeType() qualify. An image whose longer side
// is at most maxImageSideForModel pixels travels as its unchanged file bytes, read without
// decoding the pixels; a larger one is decoded with its orientation applied, scaled to at most
// maxImageSideForModel on the longer side and sent as PNG (falling back to the file's bytes
// when it cannot be decoded).
//
// None for another extension (the file is then not read), a missing or unreadable file, or an
// image whose size cannot be read. Never fails otherwise; any thread.
std::optional<QString> imageDataURL(const QString &path);

} // namespace quorlin::storage
