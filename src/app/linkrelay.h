#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace quorlin::app {

// Keeps one running instance for the "quorlin" links. The desktop entry registers the program as
// the handler of "x-scheme-handler/quorlin", so the browser's sign-in callback starts the program
// again with the link as its argument; that second start hands the link to the running instance
// through a local socket and ends.
//
// The socket lies in the user's runtime folder and only the user may connect. Whatever arrives
// is still untrusted: only one line of at most maxLinkBytes that parses as a "quorlin:" link is
// passed on, and its receiver (the sign-in controller) checks the link itself. Every line gets an
// answer, "ok" or "refused", so the second start always knows that an instance is running.
//
// Threads: GUI thread only.
class LinkRelay : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maxLinkBytes = 8 * 1024;

    explicit LinkRelay(QString serverName = defaultServerName(), QObject *parent = nullptr);
    ~LinkRelay() override;

    // "<runtime folder>/quorlin-links": private to the user (XDG_RUNTIME_DIR is mode 0700).
    static QString defaultServerName();

    // The first argument that starts with "quorlin:", or none.
    static std::optional<QString> linkArgument(const QStringList &arguments);

    // Makes this process the running instance. False when another instance already answers on
    // the socket (send the link there instead) or the socket cannot be made. A socket left
    // behind by an instance that crashed is replaced.
    bool listen();
    bool isListening() const;

    // What became of a link handed to the running instance.
    enum class Delivery {
        accepted,   // the running instance took the link
        refused,    // the running instance answered that it will not take it (not a valid
                    // "quorlin:" link, or longer than maxLinkBytes)
        noInstance, // nobody listens: this start is the only instance
        unanswered, // an instance listens but gave no answer in time
    };

    // The second start's half: delivers link to the running instance. Only noInstance lets this
    // start carry on as the instance; with any other outcome an instance is already running, and
    // a start that carried on would be a second one beside it. Blocks for at most a few seconds;
    // call it before any window exists.
    static Delivery sendToRunningInstance(const QString &link,
                                          const QString &serverName = defaultServerName());

Q_SIGNALS:
    // A link of the "quorlin" scheme that another start of the program handed over.
    void linkReceived(const QUrl &link);

private:
    void acceptConnections();
    void readLink(QLocalSocket *socket);

    QString m_serverName;
    QLocalServer *m_server = nullptr; // child of this
};

} // namespace quorlin::app
