#pragma once

#include <QObject>

class QSocketNotifier;

namespace quorlin::platform {

// Turns SIGINT and SIGTERM into a Qt signal on the thread that made this object, so the program
// can quit through its normal path (QCoreApplication::quit, then the quit's steps: the session
// saved, the queue stopped) instead of dying half-way through a write. The signal handler only
// writes the signal's number to one end of a socket pair, the one thing it may safely do; a
// socket notifier reads the other end on the event loop.
//
// One instance at a time per process; its destructor puts the default handlers back.
//
// Threads: create, use and destroy on one thread that runs an event loop (the GUI thread).
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // False when the socket pair or a handler could not be set up (or another instance holds
    // them); the signals then keep their default effect.
    bool isInstalled() const { return m_installed; }

Q_SIGNALS:
    // SIGINT or SIGTERM arrived; once per delivery.
    void received(int signalNumber);

private:
    void readPending();

    bool m_installed = false;
    QSocketNotifier *m_notifier = nullptr; // child of this
};

} // namespace quorlin::platform
