#include "platform/undecodablenames.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace quorlin::platform {

QList<UndecodableEntry> undecodableEntries(const QString &folder)
{
    QList<UndecodableEntry> found;
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(QFile::encodeName(folder).constData()), &::closedir);
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (QFile::encodeName(QFile::decodeName(name)) == name)
            continue;
        struct stat status {};
        UndecodableEntry made{name};
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            made.isRegularFile = S_ISREG(status.st_mode);
            made.isFolder = S_ISDIR(status.st_mode);
        }
        found.append(made);
    }
    return found;
}

bool looksUndecodable(const QString &path)
{
    return path.contains(QChar::ReplacementCharacter);
}

} // namespace quorlin::platform
