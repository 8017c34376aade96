#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace quorlin::app {

// Keeps one running instance of the program per user. Every later start hands its request to
// the running instance through a local socket and ends: a "quorlin:" link when it was given one
// (the desktop entry registers the program as the handler of "x-scheme-handler/quorlin", so the
// browser's sign-in callback starts the program again with the link), else the request to show
// and activate its main window (activateRequest).
//
// Which process is the instance is decided by a lock file beside the socket, held for the
// instance's life: two starts at once cannot both win, and the lock of an instance that died
// (whatever killed it) is recognised by its process being gone and taken over, together with the
// socket file it left.
//
// The socket lies in the user's runtime folder and only the user may connect. Whatever arrives
// is still untrusted: only one line of at most maxLinkBytes that is activateRequest or parses as a
// "quorlin:" link is passed on, and a link's receiver (the sign-in controller) checks the link
// itself. Every line gets an answer, "ok" or "refused", so a later start always knows that an
// instance is running.
//
// Threads: GUI thread only.
class LinkRelay : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maxLinkBytes = 8 * 1024;
    // The line a start without a link sends: the running instance is to show and activate its
    // main window.
    static constexpr QLatin1String activateRequest{"activate"};

    explicit LinkRelay(QString serverName = defaultServerName(), QObject *parent = nullptr);
    ~LinkRelay() override;

    // "<runtime folder>/quorlin-links": private to the user (XDG_RUNTIME_DIR is mode 0700).
    static QString defaultServerName();

    // The first argument that starts with "quorlin:", or none.
    static std::optional<QString> linkArgument(const QStringList &arguments);

    enum class Listening {
        listening,     // this process is the running instance now
        otherInstance, // another live process holds the lock: hand the request over instead
        failed,        // the lock or the socket cannot be made (no usable runtime folder)
    };

    // Makes this process the running instance: takes the lock "<server name>.lock", replaces a
    // socket file left by an instance that died and listens. Calling it again while listening
    // answers listening; after close() it answers failed.
    Listening listen();
    bool isListening() const;
    // Stops taking requests (at quit) but keeps the lock until the relay is destroyed, so that a
    // start made meanwhile waits for this instance to end instead of running beside it.
    void close();

    // What became of a request handed to the running instance.
    enum class Delivery {
        accepted,   // the running instance took the request
        refused,    // the running instance answered that it will not take it (neither
                    // activateRequest nor a valid "quorlin:" link, or longer than maxLinkBytes)
        noInstance, // nobody listens: this start is the only instance
        unanswered, // an instance listens but gave no answer in time
    };

    // The later start's half: delivers request (a link or activateRequest) to the running instance.
    // With any outcome but noInstance an instance is already running, and a start that carried
    // on would be a second one beside it. Blocks for at most a few seconds; call it before any
    // window exists.
    static Delivery sendToRunningInstance(const QString &request,
                                          const QString &serverName = defaultServerName());

    // What a start does while the instance it found holds the lock without listening (starting,
    // or still ending after its quit).
    struct EndingWait {
        // How long the start waits before it tells the user.
        std::chrono::milliseconds noticeAfter{2000};
        // Tells the user that the start waits (once, after noticeAfter); none: nobody is told.
        std::function<void()> showNotice;
        // Takes the notice away once the wait is over, whichever way it ended.
        std::function<void()> hideNotice;
        // Whether this start was told to end meanwhile (a signal): it gives up.
        std::function<bool()> isEnding;
    };

    // A start's choice between the two roles, made before it opens anything: becomes the running
    // instance through relay (none: carry on; also when the lock or the socket cannot be made, so
    // that a system without a usable runtime folder still starts, as before), or hands its
    // request (the first "quorlin:" argument, else activateRequest) to the instance that holds the
    // lock and answers the exit status of this start: 0 when the instance took the request,
    // 1 when it refused or did not answer. An instance that holds the lock but does not listen
    // is starting or ending: the start waits for it to answer or let go, however long that takes
    // (a start that gave up would leave the user with nothing), and tells the user as wait says.
    // On the GUI thread the wait keeps the events going, so the notice shows and a signal is read.
    static std::optional<int> becomeInstanceOrHandOver(LinkRelay &relay,
                                                       const QStringList &arguments,
                                                       const EndingWait &wait);
    // The same, telling nobody.
    static std::optional<int> becomeInstanceOrHandOver(LinkRelay &relay,
                                                       const QStringList &arguments);

Q_SIGNALS:
    // A link of the "quorlin" scheme that another start of the program handed over.
    void linkReceived(const QUrl &link);
    // Another start of the program, given no link, asked the instance to show itself.
    void activateRequested();

private:
    void acceptConnections();
    void readLink(QLocalSocket *socket);

    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock; // held while this process is the instance
    QLocalServer *m_server = nullptr;  // child of this
    bool m_closed = false;
};

} // namespace quorlin::app
