/*
 * Stores and reads small byte values beside a file's contents through the kernel's xattr calls.
 * Writing and reading build the attribute name in the same helper, so both reach the same entry.
 */
#include "platform/fileattributes.h"

#include <QFile>

#include <sys/xattr.h>

namespace quorlin::platform {

QByteArray FileAttributes::systemName(const QString &name)
{
    return QByteArrayLiteral("user.") + name.toUtf8();
}

bool FileAttributes::set(const QString &path, const QString &name, const QByteArray &value)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray attribute = systemName(name);
    return ::setxattr(file.constData(), attribute.constData(), value.constData(),
                      size_t(value.size()), 0)
        == 0;
}

std::optional<QByteArray> FileAttributes::get(const QString &path, const QString &name)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray attribute = systemName(name);
    // A null buffer of size 0 only asks for the value's length. Errors give -1 and an empty value
    // gives 0, so an empty value that was stored reads back as none.
    const ssize_t size = ::getxattr(file.constData(), attribute.constData(), nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    QByteArray buffer(qsizetype(size), '\0');
    const ssize_t read = ::getxattr(file.constData(), attribute.constData(), buffer.data(),
                                    size_t(buffer.size()));
    if (read <= 0)
        return std::nullopt;
    // The value may have shrunk between the two calls; a grown value fails the second call.
    buffer.truncate(qMin(qsizetype(read), buffer.size()));
    return buffer;
}

} // namespace quorlin::platform
