#pragma once

#include "services/usagestats.h"

#include <functional>

namespace quorlin::workspace {

// Counts one usage event. The window model and the workspace call it for "nav_back",
// "nav_forward" and "tab_new"; tests hand in their own to see the events.
using UsageRecorder = std::function<void(services::UsageStats::Event)>;

// What the running program counts with: UsageStats::track, which records on the shared counters
// when the user has them on.
UsageRecorder sharedUsageRecorder();

} // namespace quorlin::workspace
