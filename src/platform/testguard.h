#pragma once

namespace quorlin {

// The single test guard: true when the process runs under the project's test runner (the test
// main sets the environment key "QUORLIN_TESTING", whatever its value). It chooses the test
// sandbox of the data folders and keeps usage events and report uploads from being sent.
bool isRunningTests();

} // namespace quorlin
