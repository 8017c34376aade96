#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/datalocations.h"

#include <QDateTime>
#include <QLatin1String>
#include <QList>
#include <QString>

#include <functional>

namespace quorlin::storage {

class DatabaseQueue;

// Revision rows with snapshot files, shared by note revisions ("source_revision") and page
// revisions ("wiki_revision"): both tables key rows by "id" and keep the file in
// "snapshot_path" relative to the data root. Any thread; each call is its own write.

// The part of a revision these helpers need.
struct RevisionFile {
    QString id;
    QString snapshotPath;
};

// How many revisions a note or page keeps.
inline constexpr int revisionKeepLimit = 10;

// A revision table, the column naming the note or page a row belongs to, and the table of
// those notes or pages (keyed by "id").
struct RevisionTable {
    QLatin1String name;
    QLatin1String ownerColumn;
    QLatin1String ownerTable;
};

inline constexpr RevisionTable noteRevisionTable{QLatin1String("source_revision"),
                                                 QLatin1String("source_id"), QLatin1String("source")};
inline constexpr RevisionTable pageRevisionTable{QLatin1String("wiki_revision"),
                                                 QLatin1String("wiki_id"), QLatin1String("wiki")};

// One above the larger of current (at least 0) and the highest version of any of ownerId's
// rows, also rows without a snapshot file, so no number is given twice.
Result<qint64, DatabaseError> nextRevisionVersion(DatabaseQueue &queue, RevisionTable table,
                                                  const QString &ownerId, qint64 current);

// Keeps the keep newest revisions of ownerId that have a snapshot file (rows without one are
// left for the start-up sweep); older ones lose their file (failures ignored), then their rows.
Result<void, DatabaseError> pruneRevisions(DatabaseQueue &queue, const DataLocations &locations,
                                           RevisionTable table, const QString &ownerId,
                                           int keep = revisionKeepLimit);

// Keeps the first keep of newestFirst: every later revision loses its snapshot file (failures
// ignored), then all their rows go in one write. Nothing happens when there are keep or fewer.
Result<void, DatabaseError> pruneRevisionFiles(DatabaseQueue &queue, const DataLocations &locations,
                                               QLatin1String table,
                                               const QList<RevisionFile> &newestFirst,
                                               int keep = revisionKeepLimit);

// Removes the snapshot file (failure ignored), then the row in a write.
Result<void, DatabaseError> deleteRevisionFile(DatabaseQueue &queue, const DataLocations &locations,
                                               QLatin1String table,
                                               const RevisionFile &revision);

// True when a file is at the snapshot path, taken relative to dataRoot (an absolute path as it
// is). A row without one cannot be opened: the listings leave it out.
bool hasSnapshotFile(const QString &dataRoot, const QString &snapshotPath);

// Start-up: deletes, in one write, the rows of table whose snapshot file is missing while the
// folder meant to hold it is there, as a process stopped between removing a snapshot file and
// its row leaves them. A row whose folder is missing as well stays, since the whole data root
// may be out of reach (an unmounted drive); the listings skip it all the same. Returns how many
// rows went; on failure none did.
Result<int, DatabaseError> removeRevisionsWithoutSnapshots(DatabaseQueue &queue, QLatin1String table,
                                                           const QString &dataRoot);

// Start-up housekeeping of the other side: removes from the folder under revisionsFolder
// (".revisions/notes" or ".revisions/wiki") of each note or page that is still in table's owner
// table every regular file named as snapshots are ("<UUID>.md") that no row of table names, as a
// process stopped between a snapshot and its row leaves them (a write whose row was refused
// removes its snapshot itself). Only files last written before writtenBefore go: a snapshot
// written since gets its row after its file. The folder of a note or page that is gone stays
// whole: deleting a memo leaves its snapshots on disk. Anything else in the folders stays.
// isCancelled, when given, is asked between folders. Returns how many files went; fails,
// removing nothing, when the rows cannot be read.
Result<int, DatabaseError> removeSnapshotsWithoutRevisions(DatabaseQueue &queue, const DataLocations &locations,
                                                           RevisionTable table, const QString &revisionsFolder,
                                                           const QDateTime &writtenBefore,
                                                           const std::function<bool()> &isCancelled = {});

} // namespace quorlin::storage
