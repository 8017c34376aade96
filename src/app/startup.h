#pragma once

#include "storage/databaseerror.h"
#include "storage/datalocations.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace quorlin::app {

// The start-up that runs before any window exists, over the locations the caller built once:
// opens the database (see AppDatabase::openDatabaseRecovering), removes revision rows whose
// snapshot file is gone and starts the check of the database's pages (see databaseDamageFound()).
// Returns the process exit status: 0 when the program may go on, non-zero for the fatal cases (a
// database that cannot be opened).
int prepareStartup(const storage::DataLocations &locations);

// Where start-up set a damaged database file aside, for the main window's notice; empty when
// the database opened as it was.
QString damagedDatabaseLocation();

// The check of every page of the open database that start-up runs on a worker thread (SQLite's
// quick check, which only reads: nothing is moved while the program runs). Finishes with the
// damage found, for the main window's notice as damagedDatabaseLocation() is, or with none when
// the file is sound or the check could not run to its end; both are logged. The main window
// attaches to it with QFuture::then(context, ...) and never waits on it. Meaningful once
// prepareStartup() has returned 0; GUI thread.
QFuture<std::optional<storage::DatabaseError>> databaseDamageFound();

} // namespace quorlin::app
