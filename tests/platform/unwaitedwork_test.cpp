#include "platform/unwaitedwork.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <future>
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

} // namespace
} // namespace quorlin::platform
