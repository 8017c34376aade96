#pragma once

#include <QString>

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

// A positive integer, or 0 for an empty or junk override.
int modelThreadOverride(const QString &override);

} // namespace quorlin::search
