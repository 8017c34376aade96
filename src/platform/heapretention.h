#pragma once

namespace quorlin {

// Makes glibc keep freed blocks the size of a model's activations in the heap instead of handing
// them back to the kernel: raises the mmap threshold to its largest value and the trim threshold
// far above it. Without it every model run maps, faults in and unmaps its tensors again, and a
// long-running process spends most of a run in page faults. Call once at start-up, before the
// first model is loaded; false (logged) when glibc refuses a setting.
bool retainModelSizedHeapBlocks();

// Hands the heap's wholly free pages back to the kernel, once: with the retention above glibc
// keeps them otherwise. For the end of work that read every memo and has let go of what it read
// (an index build); not for the time between model runs, whose memory should stay.
void releaseFreedHeap();

} // namespace quorlin
