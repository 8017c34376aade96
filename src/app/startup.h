#pragma once

namespace quorlin::app {

// The start-up that runs before any window exists. Returns the process exit status: 0 when the
// program may go on, non-zero for the one fatal case (a database that cannot be opened).
int prepareStartup();

} // namespace quorlin::app
