#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QThread>

#include <type_traits>
#include <utility>

namespace quorlin::platform {

// Calls done(result) on context's thread once future finishes with a result (done() for a
// QFuture<void>), never after context is gone and never for a cancelled future or one that
// ended in an exception.
//
// Use this instead of QFuture::then(context, ...): Qt 6.4 runs such a continuation on the worker
// thread after it has woken those waiting for the future, and there it reads its context
// pointer and posts to the context. An owner that waits for its work in its destructor and is
// then destroyed races that post, and a loaded machine turns the race into a crash. A watcher
// owned by context is detached from the future under the future's own lock when context goes.
//
// A future already finished, given on context's thread, is handed over at once, as
// QFuture::then does.
template <typename T, typename Done>
void whenFinished(const QFuture<T> &future, QObject *context, Done &&done)
{
    if (future.isFinished() && QThread::currentThread() == context->thread()) {
        if (future.isCanceled())
            return;
        if constexpr (std::is_void_v<T>)
            done();
        else
            done(future.result());
        return;
    }
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, done = std::forward<Done>(done)]() mutable {
                         watcher->deleteLater();
                         if (watcher->isCanceled())
                             return;
                         if constexpr (std::is_void_v<T>)
                             done();
                         else
                             done(watcher->result());
                     });
    watcher->setFuture(future);
}

} // namespace quorlin::platform
