#include "platform/heapretention.h"

#include "platform/log.h"

#include <malloc.h>

namespace quorlin {

namespace {
// glibc caps the mmap threshold at 32 MiB on 64-bit systems; blocks above it are mapped anyway.
constexpr int mmapThreshold = 32 * 1024 * 1024;
// Freed memory at the top of the heap is kept up to this size: a large model's working set.
constexpr int trimThreshold = 1024 * 1024 * 1024;
} // namespace

bool retainModelSizedHeapBlocks()
{
    // Setting the mmap threshold also turns off glibc's own adjustment of both thresholds.
    const bool mapped = mallopt(M_MMAP_THRESHOLD, mmapThreshold) == 1;
    const bool trimmed = mallopt(M_TRIM_THRESHOLD, trimThreshold) == 1;
    if (!mapped || !trimmed)
        logWarning(QStringLiteral("The heap keeps returning freed model memory (mallopt refused)"));
    return mapped && trimmed;
}

void releaseFreedHeap()
{
    malloc_trim(0);
}

} // namespace quorlin
