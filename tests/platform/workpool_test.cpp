#include "platform/workpool.h"

#include "platform/guithreadcheck.h"
#include "platform/workwaits.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorlin::platform {
namespace {

// Qt's raster engine blends a large fill in pieces over Qt's global pool and waits for them on
// the painting thread. With every thread of the work pool held, a large translucent fill is still
// painted while they are held: the work pool is not the pool painting needs.
TEST(WorkPoolTest, PaintingGoesOnWhileEveryWorkThreadIsHeld)
{
    QThreadPool &pool = workPool();
    const int threads = pool.maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    std::atomic<int> heldUntilReleased{0};
    for (int i = 0; i < threads; ++i)
        pool.start([&] {
            started.release();
            // Only keeps a broken pool from hanging the run.
            if (release.tryAcquire(1, 120000))
                ++heldUntilReleased;
        });
    started.acquire(threads);

    // A translucent fill is blended in pieces over Qt's pool.
    QImage image(1600, 1600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0, 0, 255, 100));
    }
    // Painted while every work thread was still held.
    release.release(threads);
    pool.waitForDone();
    EXPECT_EQ(heldUntilReleased.load(), threads);
    EXPECT_NE(image.pixelColor(800, 800), QColor(Qt::white));
}

int threadNice()
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

// Who the calling thread works for: the GUI thread interactive, another thread normal, a scope
// overrides either until it ends, and work run in the background is background on a thread the
// system schedules after the others; nothing of it leaks into the threads that started it.
TEST(WorkPoolTest, PrioritiesFollowTheThreadAndItsScopes)
{
    EXPECT_EQ(currentWorkPriority(), WorkPriority::interactive);
    {
        const WorkPriorityScope outer(WorkPriority::background);
        EXPECT_EQ(currentWorkPriority(), WorkPriority::background);
        {
            const WorkPriorityScope inner(WorkPriority::normal);
            EXPECT_EQ(currentWorkPriority(), WorkPriority::normal);
        }
        EXPECT_EQ(currentWorkPriority(), WorkPriority::background);
    }
    EXPECT_EQ(currentWorkPriority(), WorkPriority::interactive);
    std::thread([] { EXPECT_EQ(currentWorkPriority(), WorkPriority::normal); }).join();
    EXPECT_EQ(QtConcurrent::run(&workPool(), [] { return currentWorkPriority(); }).result(),
              WorkPriority::normal);

    const int niceBefore = threadNice();
    struct Seen {
        WorkPriority priority;
        int nice;
    };
    const Seen background = runInBackground([] { return Seen{currentWorkPriority(), threadNice()}; }).result();
    EXPECT_EQ(background.priority, WorkPriority::background);
    EXPECT_GT(background.nice, niceBefore);
    EXPECT_EQ(currentWorkPriority(), WorkPriority::interactive);
    EXPECT_EQ(threadNice(), niceBefore);
}

// Armed, the GUI thread's check ends the program on every way the GUI thread can wait for work
// of its own, naming the wait and its caller, whether or not the work is still under way: the
// work may wait on another program's lock. Dropping work goes on, and so does an allowed wait,
// another thread's wait and a wait with the check disarmed.
TEST(WorkPoolTest, TheArmedGuiThreadCheckStopsEveryWaitForWork)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto armed = [](const auto &call) {
        GuiThreadCheck::arm();
        call();
    };
    const struct {
        const char *name;
        std::function<void()> wait;
        const char *fatal;
    } waits[] = {
        {"a future", [] { waitForFuture(QtConcurrent::run(&workPool(), [] {})); },
         "waited on work .*waitForFuture from .*TestBody"},
        {"a finished future", [] { waitForFuture(QtFuture::makeReadyFuture()); }, "waitForFuture"},
        {"an owner's dropped work", [] { dropOrWaitFor(QtConcurrent::run(&workPool(), [] {})); },
         "waitForFuture from .*TestBody"},
        {"a pool", [] { waitForPool(workPool()); }, "waitForPool"},
        {"a thread", [] {
             QThread thread;
             thread.start();
             thread.quit();
             waitForThread(thread);
         },
         "waitForThread"},
    };
    for (const auto &w : waits) {
        SCOPED_TRACE(w.name);
        EXPECT_DEATH(armed(w.wait), w.fatal);
    }

    GuiThreadCheck::arm();
    drop(QtConcurrent::run(&workPool(), [] {}));
    std::thread beside([] { waitForPool(workPool()); });
    beside.join();
    {
        const GuiThreadCheck::Allowance quitting;
        dropOrWaitFor(QtConcurrent::run(&workPool(), [] {}));
        waitForPool(workPool());
    }
    GuiThreadCheck::disarm();
    waitForFuture(QtConcurrent::run(&workPool(), [] {}));
}

} // namespace
} // namespace quorlin::platform
