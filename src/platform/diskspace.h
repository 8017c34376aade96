#pragma once

#include <QString>

#include <optional>

namespace quorlin::platform {

// The bytes that an ordinary user may still write on the volume that holds folder (statvfs:
// available blocks times the fragment size); nothing when the folder cannot be examined.
//
// Threads: any thread.
std::optional<qint64> availableBytes(const QString &folder);

} // namespace quorlin::platform
