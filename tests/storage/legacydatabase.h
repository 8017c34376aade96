#pragma once

// Databases as older versions of the program left them, written by hand from the documented
// schema history (not from the program's own migrations), so the upgrade path is tested against
// what really sits on users' disks.

#include <QString>
#include <QStringList>

namespace quorlin::storage::test {

// The schema of the program after the migration named lastApplied ("v1-source" up to
// "v23-source-title-edited"), empty, with the bookkeeping table listing the migrations it had.
// Returns false (and records a test failure) when the file could not be built.
bool buildLegacyDatabase(const QString &path, const QString &lastApplied);

// Runs statements (separated by ";") on the file at path outside the program's queue.
bool runOnFile(const QString &path, const QString &statements);

} // namespace quorlin::storage::test
