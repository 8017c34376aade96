#include "support/localhttpserver.h"

#include <httplib.h>

#include <chrono>

namespace quorlin::test {

LocalHttpServer::LocalHttpServer() : m_server(std::make_unique<httplib::Server>()) {}

LocalHttpServer::~LocalHttpServer()
{
    stop();
}

bool LocalHttpServer::start()
{
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        return false;
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        m_listenEnded = true;
    });
    // Generous: on a loaded machine a new thread may wait seconds for a processor; a server that
    // works returns as soon as it listens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!m_server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return m_server->is_running();
}

void LocalHttpServer::stop()
{
    if (m_thread.joinable()) {
        // A stop asked before the listening thread runs does nothing, and that thread would then
        // listen for ever: the stop waits until it runs (or has given up by itself).
        while (!m_server->is_running() && !m_listenEnded)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_server->stop();
        m_thread.join();
        m_afterStop.reserve(m_port);
    }
}

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

} // namespace quorlin::test
