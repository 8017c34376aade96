#include "platform/terminationsignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace quorlin::platform {

namespace {

// [0] is written by the handler, [1] read by the notifier; -1 while no instance is installed.
int socketEnds[2] = {-1, -1};
std::atomic_bool claimed{false};

void writeSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Nothing to do when it fails: the pair is full of unread signals already.
    [[maybe_unused]] const ssize_t written = ::write(socketEnds[0], &byte, 1);
    errno = savedErrno;
}

bool setHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

constexpr int handledSignals[] = {SIGINT, SIGTERM};

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (claimed.exchange(true))
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, socketEnds) != 0) {
        claimed = false;
        return;
    }
    m_notifier = new QSocketNotifier(socketEnds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    m_installed = true;
    for (int signalNumber : handledSignals)
        m_installed = setHandler(signalNumber, &writeSignal) && m_installed;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    for (int signalNumber : handledSignals)
        setHandler(signalNumber, SIG_DFL);
    delete m_notifier;
    for (int &end : socketEnds) {
        ::close(end);
        end = -1;
    }
    claimed = false;
}

void TerminationSignals::readPending()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t count = ::read(socketEnds[1], bytes, sizeof bytes);
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT received(bytes[i]);
    }
}

} // namespace quorlin::platform
