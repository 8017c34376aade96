#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace quorlin::test {

// A bare TCP server on 127.0.0.1 on a free port that answers every connection with fixed bytes,
// whatever they are: for clients that must cope with peers that do not speak HTTP. Each
// connection's request head (up to the first empty line) is read and kept, then the reply is
// written and the connection closed.
//
// Threads: serves on its own thread from start() until destroyed; the accessors lock.
class RawTcpServer {
public:
    explicit RawTcpServer(QByteArray reply);
    ~RawTcpServer();
    RawTcpServer(const RawTcpServer &) = delete;
    RawTcpServer &operator=(const RawTcpServer &) = delete;

    // Binds a free port and starts serving; false when no socket could be made.
    bool start();

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" without a trailing slash.
    QString baseUrl() const;
    // How many connections sent a complete request head.
    int requestCount() const;

private:
    void serve();

    const QByteArray m_reply;
    int m_listener = -1;
    int m_port = 0;
    std::atomic_bool m_stopping{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    int m_requests = 0; // guarded by m_mutex
};

} // namespace quorlin::test
