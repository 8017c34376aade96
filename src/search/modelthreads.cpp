/*
 * Chooses thread counts from the allowed cores, the load and an optional override, and splits
 * independent runs among workers. The split takes counts worked out beforehand, and threadsFor
 * then reads it per run.
 */
#include "search/modelthreads.h"

#include <algorithm>

namespace quorlin::search {

int modelThreadOverride(const QString &override)
{
    bool isNumber = false;
    const int count = override.trimmed().toInt(&isNumber);
    return isNumber && count > 0 ? count : 0;
}

int modelThreadsFor(std::int64_t tokens, int allowedCores, int othersRunnable, const QString &override)
{
    const int cores = std::max(allowedCores, 1);
    if (const int count = modelThreadOverride(override))
        return std::min(count, cores);
    const int wanted = tokens < 64 ? std::min(2, cores) : std::max(1, std::min(4, cores / 2));
    const int idle = cores - std::max(othersRunnable, 0);
    // idle may be negative, but wanted is at least 1, so the bounds stay ordered: 16 cores, 14
    // others and 1000 tokens give 2.
    return std::clamp(idle, 1, wanted);
}

int burstThreadsFor(int allowedCores, int othersRunnable, const QString &override)
{
    const int cores = std::max(allowedCores, 1);
    if (const int count = modelThreadOverride(override))
        return std::min(count, cores);
    return std::clamp(cores - std::max(othersRunnable, 0), 1, cores);
}

ModelRunSplit modelRunSplitFor(std::size_t runs, int idleThreads, int busyThreads)
{
    ModelRunSplit split;
    split.workers = static_cast<int>(std::clamp<std::size_t>(runs, 1, std::size_t(std::max(idleThreads, 1))));
    const int busy = std::max(busyThreads, 1);
    split.threadsEach = std::max(1, busy / split.workers);
    if (runs == 0)
        return split;
    const auto workers = static_cast<std::size_t>(split.workers);
    // Subtracting 1 first makes an exact multiple a full last round, not zero, which is divided by
    // below. 7 runs on 4 workers leave 3, so lastRound is 4.
    const std::size_t lastRoundRuns = runs - (runs - 1) / workers * workers;
    split.lastRound = runs - lastRoundRuns;
    split.threadsLast = std::max(1, busy / static_cast<int>(lastRoundRuns));
    // With 4 busy threads for 3 runs, the first gets 2; with 2, the minimum of 1 each already
    // exceeds the share, so none gets extra.
    split.lastRoundExtra = busy > static_cast<int>(lastRoundRuns) ? std::size_t(busy) % lastRoundRuns : 0;
    return split;
}

int ModelRunSplit::threadsFor(std::size_t run) const
{
    if (run < lastRound)
        return threadsEach;
    return threadsLast + (run - lastRound < lastRoundExtra ? 1 : 0);
}

} // namespace quorlin::search
