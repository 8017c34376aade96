#include "support/xvfbserver.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorlin::test {

XvfbServer::~XvfbServer()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool XvfbServer::start(QString *error)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        *error = QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // The server must not outlive a test process that crashed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        ::close(fds[0]);
        const int writeEnd = ::dup(fds[1]); // dup drops O_CLOEXEC, so Xvfb inherits it
        char fdText[16];
        std::snprintf(fdText, sizeof fdText, "%d", writeEnd);
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
        }
        // -noreset: by default the server resets when its last client goes, and refuses the
        // connections made meanwhile; a program started while a test's xdotool had just
        // disconnected then could not open its display.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fdText, "-screen", "0", "1280x800x24",
                 "-nolisten", "tcp", "-nocursor", "-noreset", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    m_pid = pid;
    ::close(fds[1]);

    // Xvfb writes the display number and a line break once it accepts connections.
    QByteArray number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number.append(c);
    ::close(fds[0]);
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    if (!ok) {
        *error = QStringLiteral("Xvfb reported no display (is the package xvfb installed?)");
        return false;
    }
    m_display = QStringLiteral(":%1").arg(display);
    return true;
}

} // namespace quorlin::test
