// The model thread policy: the processors the process may use, the tasks that already run on
// the machine and the input's length decide a run's threads.
#include "search/modelthreads.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorlin::search {
namespace {

TEST(ModelThreadsForTest, AllowedCoresAndOtherTasks)
{
    struct Case {
        std::int64_t tokens;
        int allowedCores;
        int othersRunnable;
        QString override;
        int threads;
    };
    const Case cases[] = {
        // An idle machine: 2 threads for short inputs, else 4 or half the allowed cores.
        {512, 8, 0, {}, 4},
        {16, 8, 0, {}, 2},
        {512, 6, 0, {}, 3},
        {512, 64, 0, {}, 4},
        // A process narrowed to 2 of the machine's processors gets 1 (half of 2).
        {512, 2, 0, {}, 1},
        {512, 0, 0, {}, 1},
        // Others busy: only the processors no one uses, never fewer than 1.
        {512, 8, 4, {}, 4},
        {512, 8, 5, {}, 3},
        {512, 8, 7, {}, 1},
        {512, 8, 30, {}, 1},
        {16, 8, 7, {}, 1},
        {16, 8, 6, {}, 2},
        {512, 4, 2, {}, 2},
        {512, 8, -1, {}, 4},
        // The override stands whatever else runs, capped at the allowed cores.
        {512, 8, 30, QStringLiteral("6"), 6},
        {512, 2, 0, QStringLiteral("6"), 2},
        {512, 8, 6, QStringLiteral("junk"), 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(modelThreadsFor(c.tokens, c.allowedCores, c.othersRunnable, c.override), c.threads)
            << c.tokens << " tokens, " << c.allowedCores << " allowed cores, " << c.othersRunnable
            << " others running, override \"" << c.override.toStdString() << '"';
}

// A burst the user waits for takes every core no one else uses, not the half background work gets.
TEST(BurstThreadsForTest, EveryIdleAllowedCore)
{
    struct Case {
        int allowedCores;
        int othersRunnable;
        QString override;
        int threads;
    };
    const Case cases[] = {
        {6, 0, {}, 6},
        {8, 0, {}, 8},
        {6, 3, {}, 3},
        {6, 5, {}, 1},
        {6, 30, {}, 1},
        {6, -2, {}, 6},
        {0, 0, {}, 1},
        {8, 7, QStringLiteral("3"), 3},
        {2, 0, QStringLiteral("6"), 2},
        {8, 2, QStringLiteral("junk"), 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(burstThreadsFor(c.allowedCores, c.othersRunnable, c.override), c.threads)
            << c.allowedCores << " allowed cores, " << c.othersRunnable << " others running, override \""
            << c.override.toStdString() << '"';
}

TEST(ModelRunSplitTest, WorkersPerRunAndThreadsLeftForEach)
{
    struct Case {
        std::size_t runs;
        int idleThreads;
        int busyThreads;
        int workers;
        int threadsEach;
    };
    const Case cases[] = {
        // Enough runs: one worker per idle-machine thread, each run on one thread, also when
        // the machine is busy.
        {24, 4, 4, 4, 1},
        {24, 4, 1, 4, 1},
        {5, 4, 2, 4, 1},
        // Fewer runs than threads: a worker per run, sharing the threads the machine leaves.
        {2, 4, 4, 2, 2},
        {3, 4, 4, 3, 1},
        {2, 4, 1, 2, 1},
        {1, 4, 4, 1, 4},
        {1, 4, 2, 1, 2},
        // Never below one.
        {0, 4, 4, 1, 4},
        {6, 0, 0, 1, 1},
    };
    for (const Case &c : cases) {
        const ModelRunSplit split = modelRunSplitFor(c.runs, c.idleThreads, c.busyThreads);
        EXPECT_EQ(split.workers, c.workers) << c.runs << " runs, " << c.idleThreads << " idle, " << c.busyThreads << " busy";
        EXPECT_EQ(split.threadsEach, c.threadsEach) << c.runs << " runs, " << c.idleThreads << " idle, " << c.busyThreads << " busy";
    }
}

// The runs of the last round start as the workers finish the round before; the workers that
// find nothing left would leave their cores idle while the user waits, so those runs share them.
TEST(ModelRunSplitTest, LastRoundSharesTheThreadsOfWorkersLeftWithout)
{
    struct Case {
        std::size_t runs;
        int idleThreads;
        int busyThreads;
        std::vector<int> threads; // per run, in the order the workers take them
    };
    const Case cases[] = {
        // Eleven runs on eight workers: three left for the last round share all eight cores.
        {11, 8, 8, {1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 2}},
        // Others busy: the last round shares only the cores no one else uses.
        {11, 8, 4, {1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1}},
        {11, 8, 2, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {11, 3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1}},
        // Full rounds only: one thread each to the end.
        {8, 4, 4, {1, 1, 1, 1, 1, 1, 1, 1}},
        // Fewer runs than workers: a single round shares every thread, none left over.
        {3, 4, 4, {2, 1, 1}},
        {3, 8, 8, {3, 3, 2}},
        {2, 8, 1, {1, 1}},
        {1, 6, 6, {6}},
    };
    for (const Case &c : cases) {
        const ModelRunSplit split = modelRunSplitFor(c.runs, c.idleThreads, c.busyThreads);
        std::vector<int> threads;
        for (std::size_t run = 0; run < c.runs; ++run)
            threads.push_back(split.threadsFor(run));
        EXPECT_EQ(threads, c.threads) << c.runs << " runs, " << c.idleThreads << " idle, " << c.busyThreads << " busy";
    }
}

} // namespace
} // namespace quorlin::search
