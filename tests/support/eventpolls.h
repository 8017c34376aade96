#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace quorlin::test {

// How long a wait for something that must happen may take before the test fails. Generous, so
// that a loaded machine never fails a correct program: a wait returns as soon as its condition
// holds, so only a failing test ever waits this long.
inline constexpr std::chrono::milliseconds patience = std::chrono::seconds(30);

// Runs the event loop until done() holds, for at most within. Returns done()'s last value.
//
// The loop sleeps until an event arrives, so a condition that follows an event (a signal, a
// window's state, a reply) is seen at once; a short wake-up also catches conditions no event
// announces in this thread (another thread's counter, a file appearing).
inline bool processEventsUntil(const std::function<bool()> &done,
                               std::chrono::milliseconds within = patience)
{
    if (done())
        return true;
    const QDeadlineTimer deadline(within);
    QTimer wakeUp;
    wakeUp.start(std::chrono::milliseconds(5));
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Outside a running loop, objects released with deleteLater() go only when asked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done())
            return true;
    }
    return done();
}

// Delivers posted events until a pass finds none left: queued calls, layout requests, deferred
// deletions, and the ones those post in turn. Runs no timers and reads nothing from the window
// system. False when the events never run dry (something that keeps posting itself).
inline bool drainPostedEvents()
{
    // Counts what a pass delivers: every posted event goes through the application's filters.
    class Counter : public QObject {
    public:
        int delivered = 0;
        bool eventFilter(QObject *, QEvent *) override
        {
            ++delivered;
            return false;
        }
    };
    Counter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    bool dry = false;
    for (int pass = 0; pass < 1000 && !dry; ++pass) {
        counter.delivered = 0;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dry = counter.delivered == 0;
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
    return dry;
}

} // namespace quorlin::test
