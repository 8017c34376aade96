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
// renamed after their titles, the files no row refers to moved aside to ".orphans", and the
// stored copies in "raw/files" that imports killed half-way left behind removed
// (DataLayout::sweepStoredCopies; launchedAt tells the copies of imports running now apart), and
// the revision snapshot files that no revision row names removed
// (storage::removeSnapshotsWithoutRevisions; launchedAt again spares the snapshots of writes
// running now).
//
// The sweep's catalogue is every stored Markdown path of both tables. When either read fails
// nothing is swept: a partial catalogue would send live notes aside. An empty catalogue is not
// swept either. Every step logs its own problems; none stops the others.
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
                     const storage::SourcePages::IsCancelled &isCancelled = {});

// The stored Markdown paths of every memo and every wiki page; none for a table whose read
// failed or whose walk was cancelled.
std::optional<QStringList> storedNotePaths(const storage::SourceRepository &sources,
                                           const storage::SourcePages::IsCancelled &isCancelled = {});
std::optional<QStringList> storedWikiPaths(const storage::WikiRepository &wikis);
// The stored file paths (the copies in "raw/files") of every memo; none when the read failed or
// was cancelled.
std::optional<QStringList> storedFilePaths(const storage::SourceRepository &sources,
                                           const storage::SourcePages::IsCancelled &isCancelled = {});

} // namespace quorlin::app
