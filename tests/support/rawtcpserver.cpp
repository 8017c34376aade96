#include "support/rawtcpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorlin::test {

namespace {

// How often the serving thread wakes to notice that the server is being destroyed.
constexpr int pollMilliseconds = 50;
constexpr qsizetype maxHeadBytes = 64 * 1024;

// Reads until the end of the request head, the peer closing, or a second of silence.
bool readHead(int connection)
{
    QByteArray head;
    char buffer[4096];
    while (!head.contains("\r\n\r\n") && head.size() < maxHeadBytes) {
        pollfd ready{connection, POLLIN, 0};
        if (::poll(&ready, 1, 1000) <= 0)
            return false;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        head.append(buffer, qsizetype(n));
    }
    return head.contains("\r\n\r\n");
}

} // namespace

RawTcpServer::RawTcpServer(QByteArray reply) : m_reply(std::move(reply)) {}

RawTcpServer::~RawTcpServer()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

bool RawTcpServer::start()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::listen(m_listener, 8) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
    return true;
}

QString RawTcpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

int RawTcpServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void RawTcpServer::serve()
{
    while (!m_stopping) {
        pollfd ready{m_listener, POLLIN, 0};
        if (::poll(&ready, 1, pollMilliseconds) <= 0)
            continue;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        if (readHead(connection)) {
            {
                std::lock_guard lock(m_mutex);
                ++m_requests;
            }
            qsizetype sent = 0;
            while (sent < m_reply.size()) {
                const ssize_t n = ::send(connection, m_reply.constData() + sent,
                                         size_t(m_reply.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
        }
        ::close(connection);
    }
}

} // namespace quorlin::test
