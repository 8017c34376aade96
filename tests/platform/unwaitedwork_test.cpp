#include "platform/unwaitedwork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>
#include <unistd.h>

namespace quorlin::platform {
namespace {

// The exit left while a piece of work runs ends the process at once, and leaves what was
// written to the standard streams whole, although the work holds another stream's lock (as
// LibTorch's read of a model package of gigabytes does, in one fread). Runs in a child process:
// the exit ends it; an alarm ends a child whose exit waits for the lock, which fails the test.
TEST(UnwaitedWorkTest, EndingTheProcessFlushesTheStandardStreamsPastAHeldFileLock)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(60);
            static char buffer[4096];
            // Fully buffered, so only the exit's flush brings the line out.
            std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
            std::FILE *package = std::tmpfile();
            std::promise<void> locked;
            std::thread reader([package, &locked] {
                ::flockfile(package);
                locked.set_value();
                for (;;)
                    ::pause(); // holds the lock until the process ends
            });
            reader.detach();
            locked.get_future().wait();
            const UnwaitedWork work;
            std::fputs("written before the exit\n", stderr);
            UnwaitedWork::endProcess(3);
        },
        ::testing::ExitedWithCode(3), "written before the exit");
}

// Work run so is waited for until it ends, and its result handed over; work still inside a call
// that cannot be stopped when the caller gives up is left to end by itself: the caller goes at
// once with nothing, the work counts as running until its end, and what it held and its result
// go on its own thread. Before, a quit waited for such a call (a PDF page, a word of text
// recognition) for minutes.
TEST(UnwaitedWorkTest, WorkGivenUpIsLeftToEndByItself)
{
    const std::optional<int> done = runUnlessGivenUp([] { return 7; }, [] { return false; });
    EXPECT_EQ(done, 7);
    UnwaitedWork::waitForAll();

    // What the work holds and returns says on which thread it went.
    struct Witness {
        explicit Witness(std::shared_ptr<std::atomic<std::thread::id>> goneOn) : goneOn(std::move(goneOn)) {}
        Witness(Witness &&other) noexcept : goneOn(std::move(other.goneOn)) {}
        ~Witness()
        {
            if (goneOn)
                goneOn->store(std::this_thread::get_id());
        }
        std::shared_ptr<std::atomic<std::thread::id>> goneOn;
    };
    const auto heldGoneOn = std::make_shared<std::atomic<std::thread::id>>();
    const auto resultGoneOn = std::make_shared<std::atomic<std::thread::id>>();
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> asked = 0;
    const std::optional<Witness> given = runUnlessGivenUp(
        [held = Witness(heldGoneOn), resultGoneOn, &started, released] {
            started.set_value();
            released.wait(); // the call that cannot be stopped
            return Witness(resultGoneOn);
        },
        [&] {
            // Given up once the work is surely inside its call.
            if (++asked == 1)
                started.get_future().wait();
            return asked > 1;
        });
    EXPECT_FALSE(given.has_value());
    EXPECT_TRUE(UnwaitedWork::anyRunning());
    EXPECT_EQ(heldGoneOn->load(), std::thread::id());
    release.set_value();
    UnwaitedWork::waitForAll();
    EXPECT_FALSE(UnwaitedWork::anyRunning());
    EXPECT_NE(heldGoneOn->load(), std::thread::id());
    EXPECT_NE(heldGoneOn->load(), std::this_thread::get_id());
    EXPECT_EQ(resultGoneOn->load(), heldGoneOn->load());
}

} // namespace
} // namespace quorlin::platform
