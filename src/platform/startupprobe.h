#pragma once

#include <chrono>

namespace quorlin::platform {

// Start-up timing for the start-up benchmarks (bench/bench_startup.cpp, bench/bench_scale.cpp).
// When the environment variable QUORLIN_STARTUP_PROBE names a file, each call appends one line
// "<stage> <nanoseconds>" to it, the time read from CLOCK_MONOTONIC, which the benchmark compares
// with the time it started the program at. Without the variable, or when the file cannot be
// written, it does nothing. GUI thread only.
void markStartupStage(const char *stage);

// Under the same variable, marks "paint:<class>" the first time a widget of each class is
// painted (the class name as Qt's meta-object gives it), so the benchmark can time a screen's
// first paint after the keys it sends. Without the variable it installs nothing. Call once,
// after the application object exists; GUI thread only.
void markFirstPaints();

// Under the same variable, watches how long the calling thread's event loop stays away for the
// span after the call: a timer due every 10 ms notes how much later than due each of its
// timeouts comes. Each lateness longer than every one before is appended as "stall <nanoseconds>"
// (a duration, not a time); when the span is over, "stall-end <nanoseconds>" (the time) is
// appended and the watch stops. Without the variable it starts nothing. Call once, after the
// application object exists; GUI thread only.
void watchEventLoopStalls(std::chrono::milliseconds span);

} // namespace quorlin::platform
