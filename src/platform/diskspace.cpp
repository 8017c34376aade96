/*
 * Computes a volume's free bytes from statvfs, widening both factors first: 1000 blocks of 4096
 * bytes give 4,096,000.
 */
#include "platform/diskspace.h"

#include <QFile>

#include <sys/statvfs.h>

namespace quorlin::platform {

std::optional<qint64> availableBytes(const QString &folder)
{
    struct statvfs info {};
    if (folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

} // namespace quorlin::platform
