#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorlin::platform {

// bytes decoded as UTF-8, or none when they are not valid UTF-8 (never a text with
// replacement characters in it).
std::optional<QString> decodeUtf8Strict(const QByteArray &bytes);

} // namespace quorlin::platform
