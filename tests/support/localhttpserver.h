#pragma once

#include "support/closedport.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace quorlin::test {

// A cpp-httplib server on 127.0.0.1 on a free port, listening on its own thread from start()
// until the object is destroyed. Register handlers on server() before start().
class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    httplib::Server &server() { return *m_server; }

    // Binds and starts listening; returns once the server accepts connections. False when no
    // port could be bound, or when the listening thread did not run within a generous bound.
    bool start();
    // Stops serving; until this object is destroyed the port stays reserved and refuses
    // connections, so a parallel test cannot start a server on it.
    void stop();

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" without a trailing slash.
    QString baseUrl() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<bool> m_listenEnded = false; // the listening thread's loop has returned
    int m_port = -1;
    ClosedPort m_afterStop;
};

} // namespace quorlin::test
