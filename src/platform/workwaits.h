#pragma once

#include "platform/guithreadcheck.h"

#include <QFuture>
#include <QThread>
#include <QThreadPool>

#include <source_location>

namespace quorlin::platform {

// The program's waits for work of its own: a future, a pool or a thread. Each passes the GUI
// thread's check first (GuiThreadCheck, Wait::work), whether or not the work is still under way,
// so a wait that only a slow machine or another program's lock would lengthen fails every time
// it is made there. where names the caller for the check's log.
//
// Threads: any thread; on the GUI thread only under an Allowance once the windows are up.

// Blocks until future has finished (as QFuture::waitForFinished, which may run work not yet
// started on the calling thread).
template <typename T>
void waitForFuture(QFuture<T> future, const std::source_location &where = std::source_location::current())
{
    GuiThreadCheck::check(GuiThreadCheck::Wait::work, "waitForFuture", where);
    future.waitForFinished();
}

// Blocks until every task given to pool has run.
inline void waitForPool(QThreadPool &pool, const std::source_location &where = std::source_location::current())
{
    GuiThreadCheck::check(GuiThreadCheck::Wait::work, "waitForPool", where);
    pool.waitForDone();
}

// As waitForPool, for the destructor of an object that lives as long as the program (a service,
// a part of the application state): it ends only at the quit, after the event loop, having told
// its work to stop first, so the GUI thread's check lets this wait through.
inline void waitForPoolAtExit(QThreadPool &pool)
{
    const GuiThreadCheck::Allowance atExit;
    pool.waitForDone();
}

// Blocks until thread has ended.
inline void waitForThread(QThread &thread, const std::source_location &where = std::source_location::current())
{
    GuiThreadCheck::check(GuiThreadCheck::Wait::work, "waitForThread", where);
    thread.wait();
}

} // namespace quorlin::platform
