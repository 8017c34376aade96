#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <functional>

namespace quorlin::app {

// Calls next on context's thread once future has finished. A watcher, unlike a continuation, also
// reports a future that was cancelled (an engine that refused work after it stopped), so a chain
// of steps never stalls on one. The watcher belongs to context: when context dies first, next is
// never called.
inline void onFinished(const QFuture<void> &future, QObject *context, std::function<void()> next)
{
    auto *watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, next = std::move(next)] {
                         watcher->deleteLater();
                         next();
                     });
    watcher->setFuture(future);
}

} // namespace quorlin::app
