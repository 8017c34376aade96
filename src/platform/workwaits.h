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

// Blocks until thread has ended.
inline void waitForThread(QThread &thread, const std::source_location &where = std::source_location::current())
{
    GuiThreadCheck::check(GuiThreadCheck::Wait::work, "waitForThread", where);
    thread.wait();
}

} // namespace quorlin::platform
