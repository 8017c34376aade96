#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace quorlin::services {

// Runs work() on pool, then done(result) on the GUI thread unless receiver is gone by then. The
// result goes back through the application object, which outlives every receiver; the pointer is
// checked there, on the GUI thread. A receiver that owns pool waits for it in its destructor, so
// work never outlives the objects it was handed.
template <typename Receiver, typename Work, typename Done>
void runInBackground(QThreadPool &pool, Receiver *receiver, Work work, Done done)
{
    QPointer<Receiver> self(receiver);
    pool.start([self, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done = std::move(done), result = std::move(result)]() mutable {
                if (self)
                    done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

} // namespace quorlin::services
