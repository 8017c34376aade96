#include "platform/filemoves.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlin::platform {

bool moveNoReplace(const QString &from, const QString &to, QString *error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int failure = errno;
    if (failure == EINVAL || failure == ENOSYS) {
        // A file system without RENAME_NOREPLACE: a hard link fails on an existing target, then
        // the old name goes. Folders cannot be linked; for them check, then rename.
        struct stat info {};
        if (::lstat(source.constData(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            if (::link(source.constData(), target.constData()) == 0) {
                ::unlink(source.constData());
                return true;
            }
            failure = errno;
        } else if (::lstat(target.constData(), &info) == 0) {
            failure = EEXIST;
        } else if (::rename(source.constData(), target.constData()) == 0) {
            return true;
        } else {
            failure = errno;
        }
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(failure));
    return false;
}

} // namespace quorlin::platform
