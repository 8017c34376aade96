#include "platform/unwaitedwork.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace quorlin::platform {

namespace {

struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0; // guarded by mutex
};

// Never destroyed: work may end after the static destructors of an ordinary exit have run.
Running &running()
{
    static Running *const work = new Running;
    return *work;
}

} // namespace

UnwaitedWork::UnwaitedWork()
{
    std::lock_guard lock(running().mutex);
    ++running().count;
}

UnwaitedWork::~UnwaitedWork()
{
    Running &work = running();
    std::lock_guard lock(work.mutex);
    if (--work.count == 0)
        work.ended.notify_all();
}

bool UnwaitedWork::anyRunning()
{
    std::lock_guard lock(running().mutex);
    return running().count > 0;
}

void UnwaitedWork::waitForAll()
{
    Running &work = running();
    std::unique_lock lock(work.mutex);
    work.ended.wait(lock, [&work] { return work.count == 0; });
}

int UnwaitedWork::endProcess(int status)
{
    if (!anyRunning())
        return status;
    // Only the streams the exit must leave whole: the standard output and the log (Qt's
    // messages go to the standard error). Flushing every stream would take each one's lock, and
    // the work left running may hold one for as long as it reads (LibTorch reads a model
    // package of gigabytes in one fread).
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

} // namespace quorlin::platform
