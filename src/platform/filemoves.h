#pragma once

#include <QString>

namespace quorlin::platform {

// Moves (renames) from to to on the same file system, failing when anything already exists at
// to, also an empty folder: POSIX rename() would silently replace it. Files and folders alike.
// Returns true on success; on failure sets *error (when given) to a readable reason and leaves
// both paths as they were.
bool moveNoReplace(const QString &from, const QString &to, QString *error = nullptr);

// Moves (renames) from to to on the same file system, replacing whatever file is at to: a
// symbolic link there is replaced itself, what it points at is left alone. Returns true on
// success; on failure sets *error (when given) to a readable reason and leaves both paths as
// they were.
bool moveReplacing(const QString &from, const QString &to, QString *error = nullptr);

// A name beside path at which nothing is yet: "<path>.<label>-<yyyyMMdd-HHmmss>" of the local
// time now, then the same with "-2", "-3", ... Nothing, not even a dangling link, is at it.
QString freeDatedName(const QString &path, const QString &label);

// Sets whatever is at path (a file, a link, a pipe...) aside under freeDatedName(path, label),
// never replacing anything. Returns the path it now has; empty on failure, with *error set (when
// given) and path left as it was.
QString moveAsideDated(const QString &path, const QString &label, QString *error = nullptr);

} // namespace quorlin::platform
