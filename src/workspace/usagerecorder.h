#pragma once

#include "services/usagestats.h"

namespace quorlin::workspace {

// Counts one usage event. The window model and the workspace call it for "nav_back",
// "nav_forward", "tab_new" and "split_open"; the program hands in its counters' recorder, tests
// their own.
using UsageRecorder = services::UsageRecorder;

} // namespace quorlin::workspace
