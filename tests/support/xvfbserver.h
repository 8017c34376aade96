#pragma once

#include <QString>

#include <sys/types.h>

namespace quorlin::test {

// A private X server for the tests that need a real one: Xvfb on a free display number that it
// picks itself (-displayfd), with no TCP listener and one 1280x800 screen. It dies with the
// test process even when that crashes.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // Starts the server and waits until it reports its display number. False with a reason in
    // error when Xvfb cannot be started or ends before reporting.
    bool start(QString *error);

    // ":N" once started.
    QString display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QString m_display;
};

} // namespace quorlin::test
