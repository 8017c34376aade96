#pragma once

#include <QString>

namespace quorlin::test {

// A port on 127.0.0.1 that refuses every connection: a socket bound to it that never listens.
// Holding the port keeps a parallel test from starting a server there, so "nobody answers" tests
// stay deterministic. reserve(0) takes a free port; reserve(port) a given one (for a server that
// just stopped).
class ClosedPort {
public:
    ClosedPort() = default;
    ~ClosedPort();
    ClosedPort(const ClosedPort &) = delete;
    ClosedPort &operator=(const ClosedPort &) = delete;

    // Binds port, 0 for any free one (releasing any port held before); false when it is taken.
    bool reserve(int port);
    void release();

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" without a trailing slash.
    QString baseUrl() const;

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace quorlin::test
