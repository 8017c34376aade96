#pragma once

#include <QString>

namespace quorlin::app {

// The start-up that runs before any window exists: opens the database (see
// AppDatabase::openDatabaseRecovering) and removes revision rows whose snapshot file is gone.
// Returns the process exit status: 0 when the program may go on, non-zero for the one fatal
// case (a database that cannot be opened).
int prepareStartup();

// Where start-up set a damaged database file aside, for the main window's notice; empty when
// the database opened as it was.
QString damagedDatabaseLocation();

} // namespace quorlin::app
