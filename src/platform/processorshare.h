#pragma once

namespace quorlin {

// What a process that computes on several threads needs to know to share the processors with
// other programs.

// The processors this process may run on (its affinity mask, which a container, taskset or cgroup
// may narrow below the machine's count); at least 1. Any thread.
int allowedProcessorCount();

// Tasks of the whole machine that are running or ready to run at this moment (the caller
// included), from /proc/loadavg; -1 when it cannot be read. Any thread.
int runnableTaskCount();

// Makes OpenMP's threads sleep while they wait for work instead of spinning for a while first:
// on a busy machine a spinning thread takes a processor from the very thread it waits for.
// Sets OMP_WAIT_POLICY=PASSIVE unless the user set OMP_WAIT_POLICY or GOMP_SPINCOUNT. The OpenMP
// runtime reads them once, when it is loaded, so call it at the start of main(), before any
// other thread starts and before the model runtime is opened.
void preferPassiveThreadWaiting();

} // namespace quorlin
