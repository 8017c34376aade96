#pragma once

#include "platform/workpriority.h"
#include "platform/workwaits.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <source_location>
#include <utility>

namespace quorlin::platform {

// The pool for the program's own background work (reads, index builds, housekeeping, imports).
//
// Not Qt's global pool: Qt's raster engine splits large fills over the global pool and waits
// for the pieces on the GUI thread. With long work holding every thread of that pool, painting
// stalled until a task ended, and with it the event loop: the window froze for seconds at a time
// on a busy machine, and a quit signal waited behind it.
QThreadPool &workPool();

// The pool of work nobody waits for (start-up housekeeping, index builds, recoveries): its
// threads are background threads (enterBackground()), so what the user asked for (the GUI
// thread, the work pool's reads) goes first, for the processors and for the database. Only
// runInBackground() starts work on it.
QThreadPool &backgroundPool();

// Makes the calling thread a background thread when it is one of the background pool's; a thread
// that took work over from the pool while waiting for it keeps its priority.
void enterBackgroundOnPoolThread();

// Runs work on the background pool as QtConcurrent runs it on a pool; its future is
// QtConcurrent's (dropOrWaitFor drops it while it waits).
template <typename Work>
auto runInBackground(Work &&work)
{
    return QtConcurrent::run(&backgroundPool(), [work = std::forward<Work>(work)]() mutable {
        enterBackgroundOnPoolThread();
        return work();
    });
}

// For an owner going away that needs no result: work not yet started is dropped, work that runs
// is waited for. A wait alone runs work not yet started on the waiting thread (Qt takes it from
// the pool), so a quit ran whole reads and index builds on the GUI thread. A wait like any other
// for the GUI thread's check (waitForFuture): a screen going away uses drop() instead.
template <typename T>
void dropOrWaitFor(QFuture<T> future, const std::source_location &where = std::source_location::current())
{
    future.cancel();
    waitForFuture(future, where);
}

// For an owner going away whose work uses only what outlives the owner (a database queue, a
// repository): work not yet started is dropped, work that runs goes on alone and its result goes
// unread. Nothing waits, so the GUI thread may call it; whoever owns what the work uses waits for
// the pool before releasing it (the application state waits for workPool() at its end).
template <typename T>
void drop(QFuture<T> future)
{
    future.cancel();
}

} // namespace quorlin::platform
