#include "app/linkrelay.h"

#include "platform/log.h"
#include "services/authcontroller.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace quorlin::app {

namespace {

constexpr int connectMsecs = 1000;
constexpr int deliveryMsecs = 3000;
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");

bool isAppLink(const QString &text)
{
    return text.startsWith(QLatin1String("quorlin:"));
}

} // namespace

LinkRelay::LinkRelay(QString serverName, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

LinkRelay::~LinkRelay() = default;

QString LinkRelay::defaultServerName()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
        + QStringLiteral("/quorlin-links");
}

std::optional<QString> LinkRelay::linkArgument(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (isAppLink(arguments.at(i)))
            return arguments.at(i);
    }
    return std::nullopt;
}

bool LinkRelay::listen()
{
    if (isListening())
        return true;
    {
        QLocalSocket probe;
        probe.connectToServer(m_serverName);
        if (probe.waitForConnected(connectMsecs))
            return false;
    }
    // Nobody answers: any socket file left is from an instance that ended without cleaning up.
    QLocalServer::removeServer(m_serverName);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_serverName)) {
        logWarning(QStringLiteral("Link relay cannot listen: %1").arg(server->errorString()));
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &LinkRelay::acceptConnections);
    return true;
}

bool LinkRelay::isListening() const
{
    return m_server && m_server->isListening();
}

void LinkRelay::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setReadBufferSize(maxLinkBytes + 2);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLink(socket); });
        if (socket->bytesAvailable() > 0)
            readLink(socket);
    }
}

void LinkRelay::readLink(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        // A sender that never ends its line is not allowed to fill the memory.
        if (socket->bytesAvailable() > maxLinkBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(maxLinkBytes + 2).trimmed();
    socket->write(acknowledgement);
    socket->disconnectFromServer();

    const QString text = QString::fromUtf8(line);
    const QUrl link(text, QUrl::StrictMode);
    // The link may carry a sign-in code, so it is never written to the log.
    if (line.size() > maxLinkBytes || !isAppLink(text) || !link.isValid()) {
        logInfo(QStringLiteral("Link relay ignored a message that is not a quorlin link"));
        return;
    }
    Q_EMIT linkReceived(link);
}

bool LinkRelay::sendToRunningInstance(const QString &link, const QString &serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(connectMsecs))
        return false;
    socket.write(link.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(deliveryMsecs))
        return false;
    // The running instance answers once it has read the whole line.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(deliveryMsecs))
            return false;
    }
    return socket.readLine() == acknowledgement;
}

void routeLinksToSignIn(LinkRelay &relay, services::AuthController &auth,
                        const QStringList &arguments)
{
    QObject::connect(&relay, &LinkRelay::linkReceived, &auth,
                     &services::AuthController::handleAuthCallback);
    if (const std::optional<QString> link = LinkRelay::linkArgument(arguments))
        auth.handleAuthCallback(QUrl(*link, QUrl::StrictMode));
}

} // namespace quorlin::app
