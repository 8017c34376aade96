#pragma once

#include "storage/sourcepages.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorlin::app {

// The tidying of the data folders that the start-up bootstrap runs before it makes the
// processing queue, in this order: purgeDropStaging (old dropped-file copies), the note files
// matched with their rows (files moved or renamed outside the program), note and wiki files
// renamed after their titles, then the sweeps: the files in the notes and wiki folders no row
// refers to moved aside to ".orphans", the stored copies in "raw/files" that imports killed
// half-way left behind removed and the old ones no memo names moved aside
// (DataLayout::sweepStoredCopies; launchedAt tells the copies of imports running now apart),
// and the snapshot files of notes and pages still there that no revision row names removed
// (storage::removeSnapshotsWithoutRevisions; launchedAt again spares the snapshots of writes
// running now). A deleted memo's or page's snapshots stay.
//
// The sweeps judge the files by the catalogue: every stored Markdown path of both tables and
// every memo's stored file path. They run only when the catalogue says something about the
// files: not when databaseIsNew (the database file was made in this launch, or a damaged one was
// set aside for a fresh one, see storage::AppDatabase::isNewFile), not when any read of it
// failed or left out a row it could not decode, and not when it is empty. Every step logs its
// own problems; none stops the others.
//
// The memos are read in pages of light rows (storage::SourcePages), never with their bodies, so
// the queue is free between pages and a library of 100 000 memos is never held at once. Once
// isCancelled turns true (the program quits) every step stops before its next page and the steps
// after it are skipped; the sweeps then sweep nothing, their catalogue being incomplete.
//
// Threads: any thread but the GUI thread's event loop should not wait on it (it reads and
// writes files and the database); the bootstrap runs it on a worker.
void tidyDataFolders(const storage::SourceRepository &sources, const storage::WikiRepository &wikis,
                     const std::function<void()> &purgeDropStaging, const QDateTime &launchedAt,
                     bool databaseIsNew, const storage::SourcePages::IsCancelled &isCancelled = {});

// The stored Markdown paths of every memo and every wiki page; none for a table whose read
// failed, whose walk was cancelled or that holds a row that cannot be decoded.
std::optional<QStringList> storedNotePaths(const storage::SourceRepository &sources,
                                           const storage::SourcePages::IsCancelled &isCancelled = {});
std::optional<QStringList> storedWikiPaths(const storage::WikiRepository &wikis);
// The stored file paths (the copies in "raw/files") of every memo; none when the read failed,
// was cancelled or met a row that cannot be decoded.
std::optional<QStringList> storedFilePaths(const storage::SourceRepository &sources,
                                           const storage::SourcePages::IsCancelled &isCancelled = {});

} // namespace quorlin::app
