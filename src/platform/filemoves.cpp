/*
 * Renames files and folders through POSIX calls, either refusing or accepting an occupied target,
 * and sets things aside under time-stamped names. Setting aside picks a free name first and then
 * uses the refusing move, whose own check covers a name taken in between. Failures come back as
 * the system's error text.
 */
#include "platform/filemoves.h"

#include <QDateTime>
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
    // Kept at once, because the calls of the fallback overwrite errno.
    int failure = errno;
    if (failure == EINVAL || failure == ENOSYS) {
        // A file system without RENAME_NOREPLACE: a hard link fails on an existing target, then
        // the old name goes. Folders cannot be linked; for them check, then rename.
        struct stat info {};
        // lstat looks at a link itself, so a link to a folder takes the hard-link way. A missing
        // source falls through to the rename below, which then reports the reason.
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

bool moveReplacing(const QString &from, const QString &to, QString *error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

QString freeDatedName(const QString &path, const QString &label)
{
    const QString dated = QStringLiteral("%1.%2-%3").arg(
        path, label, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    struct stat info {};
    // If the dated name and its "-2" are both taken, the loop ends with "-3". lstat also sees a
    // dangling link, which a check that follows links would call free.
    QString candidate = dated;
    for (int n = 2; ::lstat(QFile::encodeName(candidate).constData(), &info) == 0; ++n)
        candidate = QStringLiteral("%1-%2").arg(dated).arg(n);
    return candidate;
}

QString moveAsideDated(const QString &path, const QString &label, QString *error)
{
    const QString aside = freeDatedName(path, label);
    return moveNoReplace(path, aside, error) ? aside : QString();
}

} // namespace quorlin::platform
