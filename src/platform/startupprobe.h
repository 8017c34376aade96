#pragma once

#include <chrono>

class QObject;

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

// How long the event loop "stays away": one span of its work, from the first event it hands out
// after it last waited (or its wake-up) until it is about to wait again, which is as long as an
// input arriving meanwhile waits. Watched without a timer of its own, so an idle window is not
// woken by the probe.

// Under the same variable, watches how long the calling thread's event loop stays away for the
// span after the call. Each absence longer than every one before is appended as
// "stall <nanoseconds>" (a duration, not a time); when the span is over, "stall-end <nanoseconds>"
// (the time) is appended and the watch stops (one timer, due at the span's end). Without the variable it starts nothing. Call once, after the
// application object exists; GUI thread only.
void watchEventLoopStalls(std::chrono::milliseconds span);

// Under the same variable, for the rest of the process's life: each time the calling thread's
// event loop comes back after staying away longer than longerThan, appends "away:<nanoseconds> <time>": how long it stayed away, and when it came
// back. The benchmark takes the longest of those within any span it chose (a click until a list
// is filled), which the first minute's stall lines cannot show. Without the variable it starts
// nothing. Call once, after the application object exists; GUI thread only. Returns the watch,
// a child of the application object that stops when deleted; null without the variable.
QObject *watchEventLoopAbsences(std::chrono::milliseconds longerThan);

// Under the same variable, marks where the vertical scroll bars of scroll areas stand, from the
// time each is first shown: "scroll-end:<owner> <time>" when one comes to the end of its range
// (its value at a maximum above its minimum), "scroll-away:<owner> <time>" when it leaves it, as
// when rows are added below a list scrolled to its end (platform/scrollendprobe.h). The owner
// is the scroll area's class when it is the program's own, else the class of the widget it
// scrolls (the first child of its viewport), so the benchmark can tell when it has scrolled a
// given list to its end. Without the variable it installs nothing. Call once, after the
// application object exists; GUI thread only. Returns the application's event filter, which
// stops marking when deleted; null without the variable.
QObject *markScrollEnds();

} // namespace quorlin::platform
