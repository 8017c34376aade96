#pragma once

#include <QString>

namespace quorlin::platform {

// Moves (renames) from to to on the same file system, failing when anything already exists at
// to, also an empty folder: POSIX rename() would silently replace it. Files and folders alike.
// Returns true on success; on failure sets *error (when given) to a readable reason and leaves
// both paths as they were.
bool moveNoReplace(const QString &from, const QString &to, QString *error = nullptr);

} // namespace quorlin::platform
