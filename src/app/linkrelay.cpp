#include "app/linkrelay.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace quorlin::app {

namespace {

constexpr int connectMsecs = 1000;
constexpr int deliveryMsecs = 3000;
constexpr int handOverPauseMsecs = 100;
const QByteArray acceptedAnswer = QByteArrayLiteral("ok\n");
const QByteArray refusedAnswer = QByteArrayLiteral("refused\n");

bool isAppLink(const QString &text)
{
    return text.startsWith(QLatin1String("quorlin:"));
}

} // namespace

LinkRelay::LinkRelay(QString serverName, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

LinkRelay::~LinkRelay()
{
    // The socket goes before the lock: a start that takes the lock over finds nobody listening.
    close();
}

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

LinkRelay::Listening LinkRelay::listen()
{
    if (isListening())
        return Listening::listening;
    if (m_closed)
        return Listening::failed;
    if (!m_lock) {
        auto lock = std::make_unique<QLockFile>(m_serverName + QStringLiteral(".lock"));
        // Only a holder that is gone makes the lock stale, however long a live instance has run.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            if (lock->error() == QLockFile::LockFailedError)
                return Listening::otherInstance;
            logWarning(QStringLiteral("Link relay cannot take its lock %1 (error %2)")
                           .arg(m_serverName + QStringLiteral(".lock"))
                           .arg(int(lock->error())));
            return Listening::failed;
        }
        // Kept even when the socket cannot be made below: a later start then waits for this
        // one to end (telling the user) instead of running a second instance over the same data.
        m_lock = std::move(lock);
    }
    // The lock is ours: any socket file left is from an instance that ended without cleaning up.
    QLocalServer::removeServer(m_serverName);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_serverName)) {
        logWarning(QStringLiteral("Link relay cannot listen: %1").arg(server->errorString()));
        delete server;
        return Listening::failed;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &LinkRelay::acceptConnections);
    return Listening::listening;
}

bool LinkRelay::isListening() const
{
    return m_server && m_server->isListening();
}

void LinkRelay::close()
{
    m_closed = true;
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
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
    // One line per connection: once answered, whatever else arrives is left unread.
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    if (!socket->canReadLine()) {
        // A sender that never ends its line is not allowed to fill the memory; it is still told
        // that the link was refused, so it does not take itself for the only instance.
        if (socket->bytesAvailable() > maxLinkBytes) {
            logInfo(QStringLiteral("Link relay refused a message longer than a link"));
            socket->write(refusedAnswer);
            socket->disconnectFromServer();
        }
        return;
    }
    const QByteArray line = socket->readLine(maxLinkBytes + 2).trimmed();
    const QString text = QString::fromUtf8(line);
    if (text == activateRequest) {
        socket->write(acceptedAnswer);
        socket->disconnectFromServer();
        Q_EMIT activateRequested();
        return;
    }
    const QUrl link(text, QUrl::StrictMode);
    // The link may carry a sign-in code, so it is never written to the log.
    const bool isAccepted = line.size() <= maxLinkBytes && isAppLink(text) && link.isValid();
    socket->write(isAccepted ? acceptedAnswer : refusedAnswer);
    socket->disconnectFromServer();
    if (!isAccepted) {
        logInfo(QStringLiteral("Link relay refused a message that is not a quorlin link"));
        return;
    }
    Q_EMIT linkReceived(link);
}

LinkRelay::Delivery LinkRelay::sendToRunningInstance(const QString &request,
                                                     const QString &serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(connectMsecs))
        return Delivery::noInstance;
    // The running instance would refuse it after reading its first maxLinkBytes; deciding here
    // spares writing a line of any length into a socket that is about to close.
    const QByteArray line = request.toUtf8();
    if (line.size() > maxLinkBytes || line.contains('\n'))
        return Delivery::refused;
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(deliveryMsecs))
        return Delivery::unanswered;
    // The running instance answers once it has read the whole line.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(deliveryMsecs))
            return Delivery::unanswered;
    }
    const QByteArray answer = socket.readLine();
    if (answer == acceptedAnswer)
        return Delivery::accepted;
    return answer == refusedAnswer ? Delivery::refused : Delivery::unanswered;
}

std::optional<int> LinkRelay::becomeInstanceOrHandOver(LinkRelay &relay, const QStringList &arguments)
{
    return becomeInstanceOrHandOver(relay, arguments, EndingWait());
}

std::optional<int> LinkRelay::becomeInstanceOrHandOver(LinkRelay &relay,
                                                      const QStringList &arguments, const EndingWait &wait)
{
    const QString request = linkArgument(arguments).value_or(QString(activateRequest));
    const QDeadlineTimer noticeDeadline(wait.noticeAfter);
    bool noticeShown = false;
    const auto endWait = [&](std::optional<int> status) {
        if (noticeShown && wait.hideNotice)
            wait.hideNotice();
        return status;
    };
    // The events go on while the start waits on the GUI thread: the notice paints and answers,
    // and a signal that ends this start is read.
    const bool onGuiThread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    while (true) {
        switch (relay.listen()) {
        case Listening::listening:
            if (noticeShown)
                logInfo(QStringLiteral("The earlier Quorlin has ended: starting"));
            return endWait(std::nullopt);
        case Listening::failed:
            logWarning(QStringLiteral("Cannot take the links of later starts"));
            return endWait(std::nullopt);
        case Listening::otherInstance:
            break;
        }
        switch (sendToRunningInstance(request, relay.m_serverName)) {
        case Delivery::accepted:
            logInfo(request == activateRequest ? QStringLiteral("Quorlin is already running: asked it to show itself")
                                           : QStringLiteral("Quorlin is already running: handed the link over"));
            return endWait(0);
        case Delivery::refused:
            logWarning(QStringLiteral("Quorlin is already running and refused the request"));
            return endWait(1);
        case Delivery::unanswered:
            logWarning(QStringLiteral("Quorlin is already running but did not take the request"));
            return endWait(1);
        case Delivery::noInstance:
            break;
        }
        if (wait.isEnding && wait.isEnding()) {
            logWarning(QStringLiteral("Quorlin is already running but does not answer: this start ends"));
            return endWait(1);
        }
        if (!noticeShown && noticeDeadline.hasExpired()) {
            noticeShown = true;
            logInfo(QStringLiteral("Quorlin is still ending: waiting for it before starting"));
            if (wait.showNotice)
                wait.showNotice();
        }
        if (onGuiThread) {
            QEventLoop pause;
            QTimer::singleShot(handOverPauseMsecs, &pause, &QEventLoop::quit);
            pause.exec();
        } else {
            QThread::msleep(handOverPauseMsecs);
        }
    }
}

} // namespace quorlin::app
