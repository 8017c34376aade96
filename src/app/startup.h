#pragma once

#include "storage/datalocations.h"

#include <QString>

#include <optional>

namespace quorlin::app {

// The data locations of this run, built from the environment and the standard folders. Fails
// with one readable reason (a relative path in a variable, a data root that is a file, an
// unreadable model folder) before anything is created.
Result<storage::DataLocations, QString> dataLocationsFromEnvironment();

// The start-up that runs before any window exists, over the locations the caller built once.
// Returns the process exit status: 0 when the program may go on, non-zero for the fatal cases (a
// database that cannot be opened).
int prepareStartup(const storage::DataLocations &locations);

// Where start-up set a damaged database file aside, for the main window's notice; empty when
// the database opened as it was.
QString damagedDatabaseLocation();

} // namespace quorlin::app
