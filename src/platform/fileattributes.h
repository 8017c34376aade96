#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorlin::platform {

// Extended attributes of files. Names are given without a namespace ("com.quorlin.source-id");
// Linux only lets unprivileged programs use the "user." namespace, so it is prefixed here and
// nowhere else. Symbolic links are followed.
//
// Threads: any thread; stateless.
class FileAttributes {
public:
    FileAttributes() = delete;

    // The attribute's name as the kernel sees it: "user." + name.
    static QByteArray systemName(const QString &name);

    // Creates or replaces the attribute with exactly value's bytes (no terminating zero).
    // Returns false when the file is missing, not writable, or its file system keeps no user
    // attributes; the file is unchanged then.
    static bool set(const QString &path, const QString &name, const QByteArray &value);

    // The attribute's bytes; none when the file is missing, has no such attribute, the value
    // is empty, or the file system keeps no user attributes.
    static std::optional<QByteArray> get(const QString &path, const QString &name);
};

} // namespace quorlin::platform
