#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace quorlin::search {

// Threads for one model run over the given number of tokens (all rows of the batch together),
// for a process that may use allowedCores processors of a machine on which othersRunnable other
// tasks are running or ready to run. The count an idle machine gets is 2 for inputs under 64
// tokens (matrix products of few rows gain nothing from more), else at most 4 or half the
// allowed cores, whichever is smaller. On a busy machine it is cut to the allowed cores no other
// task is using, never below 1: a thread that finds no idle processor waits for its turn, and
// every parallel step then waits for it. A positive integer override (QUORLIN_MODEL_THREADS)
// replaces the rule, capped at the allowed cores; an empty override is no override and any
// other is ignored. Never more than allowedCores and never fewer than 1; a negative
// othersRunnable counts as 0. Pure: any thread.
int modelThreadsFor(std::int64_t tokens, int allowedCores, int othersRunnable, const QString &override);

// Threads for a burst of runs that the user waits for (the rerank of a question's candidates):
// every allowed core that no other task is using at that moment, not the half an idle machine
// gives background work, since nothing else of the program's needs them meanwhile. Never fewer
// than 1; a negative othersRunnable counts as 0; the override is taken as by modelThreadsFor.
// Pure: any thread.
int burstThreadsFor(int allowedCores, int othersRunnable, const QString &override);

// How independent runs share a process's threads: workers run at once, each taking the next
// run not yet taken, with threadsFor(run) threads for that run.
struct ModelRunSplit {
    int workers = 1;
    // Threads of a run before the last round (the runs taken while every worker still has one).
    int threadsEach = 1;
    // The last round: the runs from lastRound on start as the workers finish the round before
    // and find nothing left after them, so they share those workers' threads: threadsLast each,
    // one more for the first lastRoundExtra of them.
    std::size_t lastRound = 0;
    int threadsLast = 1;
    std::size_t lastRoundExtra = 0;

    int threadsFor(std::size_t run) const;
};

// The split of runs independent runs, given the threads one run gets on an idle machine
// (idleThreads) and now (busyThreads, modelThreadsFor with the others running). As many workers
// as idleThreads allows, at most one per run, whatever else runs: a worker that waits for a
// processor holds back only its own run while the others take the remaining ones, so the runs
// go at the pace of the processors the process gets. Threads inside a run wait for each other at
// every step, so a run gets several only when fewer runs than workers are left for it: the last
// round's runs (all of them when there are fewer runs than idleThreads) share busyThreads, so
// the cores of the workers that have nothing left to take do not stand idle while the user
// waits for the last runs. Every count at least 1. Pure: any thread.
ModelRunSplit modelRunSplitFor(std::size_t runs, int idleThreads, int busyThreads);

// A positive integer, or 0 for an empty or junk override.
int modelThreadOverride(const QString &override);

} // namespace quorlin::search
