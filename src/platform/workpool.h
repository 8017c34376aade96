#pragma once

#include <QFuture>
#include <QThreadPool>

namespace quorlin::platform {

// The pool for the program's own background work (reads, index builds, housekeeping, imports).
//
// Not Qt's global pool: Qt's raster engine splits large fills over the global pool and waits
// for the pieces on the GUI thread. With long work holding every thread of that pool, painting
// stalled until a task ended, and with it the event loop: the window froze for seconds at a time
// on a busy machine, and a quit signal waited behind it.
QThreadPool &workPool();

// For an owner going away that needs no result: work not yet started is dropped, work that runs
// is waited for. A wait alone runs work not yet started on the waiting thread (Qt takes it from
// the pool), so a quit ran whole reads and index builds on the GUI thread.
template <typename T>
void dropOrWaitFor(QFuture<T> future)
{
    future.cancel();
    future.waitForFinished();
}

} // namespace quorlin::platform
