#include "platform/regularfileread.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlin::platform {

namespace {

RegularFileRead notRead(RegularFileRead::Outcome outcome, const QString &reason)
{
    RegularFileRead read;
    read.outcome = outcome;
    read.reason = reason;
    return read;
}

RegularFileRead failedWith(int error)
{
    return notRead(RegularFileRead::Outcome::failed, QString::fromLocal8Bit(std::strerror(error)));
}

// What is at the path when it is not a regular file, in words for the log.
QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

RegularFileRead readRegularFile(const QString &path, qint64 maxBytes)
{
    using Outcome = RegularFileRead::Outcome;
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a device may already do something.
    struct stat seen {};
    if (::lstat(name.constData(), &seen) != 0)
        return errno == ENOENT ? notRead(Outcome::missing, QString()) : failedWith(errno);
    if (!S_ISREG(seen.st_mode))
        return notRead(Outcome::refused, kindOf(seen.st_mode));
    // Whatever was put there since is refused here or by the look at what was opened.
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT)
            return notRead(Outcome::missing, QString());
        return errno == ELOOP ? notRead(Outcome::refused, kindOf(S_IFLNK)) : failedWith(errno);
    }
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        return failedWith(errno);
    if (!S_ISREG(opened.st_mode))
        return notRead(Outcome::refused, kindOf(opened.st_mode));
    const QString tooLarge = QStringLiteral("longer than %1 bytes").arg(maxBytes);
    if (opened.st_size > maxBytes)
        return notRead(Outcome::tooLarge, tooLarge);

    RegularFileRead read;
    read.outcome = Outcome::read;
    // One byte of room past the size seen: the end shows without growing the buffer, and a file
    // that grew since shows too.
    read.bytes.resize(qsizetype(std::min<qint64>(opened.st_size, maxBytes) + 1));
    qsizetype filled = 0;
    for (;;) {
        if (filled > maxBytes)
            return notRead(Outcome::tooLarge, tooLarge);
        if (filled == read.bytes.size())
            read.bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, qint64(filled) * 2)));
        const ssize_t got = ::read(file.get(), read.bytes.data() + filled, size_t(read.bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failedWith(errno);
        }
        if (got == 0)
            break;
        filled += got;
    }
    read.bytes.truncate(filled);
    return read;
}

} // namespace quorlin::platform
