#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/databasemigrator.h"
#include "storage/databasequeue.h"

#include <QString>

#include <memory>

namespace quorlin::storage {

// Registers the 31 schema migrations, "v1-source" to "v31-source-head", in their fixed
// order. The identifiers, table, index and column names are part of the stored format: never
// rename or reorder them, only append new ones. The final schema is twelve tables (source,
// embedding, conversation, message, wiki, note_wiki_link, wiki_wiki_link, wiki_revision,
// wiki_embedding, source_revision, source_keyword_row, source_state) and the FTS5 tables
// "source_fts" and "source_bigram" (see KeywordTables). "v25-source-bigram-fill" indexes the
// stored sources in batches, each committed on its own, so an interrupted upgrade goes on where
// it stopped. "v26-source-order" indexes the sources by capture time (and by processing status
// until the next step), "v27-source-folder" by folder, "v28-source-unfiled" the memos in no
// folder by capture time. "v29-source-state" moves each memo's processing state into
// "source_state" (see SourceStateTable), indexed by status, with the two triggers that keep a
// state row beside every memo. "v30-source-unfiled-type" adds the type to the index of the
// memos in no folder, so that they are counted by it alone.
// "v31-source-head" indexes every column of a memo's list row but its bodies by the memo's id,
// so that the list reads never walk a long body (see SourceRepository::headJoin).
void registerMigrations(DatabaseMigrator &migrator);

// Whom the connection shares the file with. Shared, the write-ahead log's index lives in the
// "-shm" file beside it, which other programs (a backup tool, a database browser) read too.
// Alone, the connection holds the file for itself from its first read and keeps that index in
// its own memory: no "-shm" is made or grown, so a disk without room for one still opens.
// As it stands, the file is only read, without a log (SQLite's "immutable"), for a
// folder where not even the "-wal" can be made; every write on it fails as a full disk (the
// application's database puts a writable connection in its place once it can, see
// AppDatabase::open).
enum class FileSharing { shared, alone, asItStands };

// Opens (creating when missing) the database file at path as the one connection of a new queue,
// turns on foreign keys (the cascading deletes rely on them) and applies the missing migrations.
// On failure returns the first error, of the opening or of a migration; the queue is then
// closed and the file is left as it is (a failed migration is rolled back, earlier ones stay).
Result<std::unique_ptr<DatabaseQueue>, DatabaseError>
openMigratedDatabaseQueue(const QString &path, FileSharing sharing = FileSharing::shared);

} // namespace quorlin::storage
