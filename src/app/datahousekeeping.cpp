#include "app/datahousekeeping.h"

#include "storage/datalayout.h"
#include "storage/databasequeue.h"
#include "storage/notereconciliation.h"
#include "storage/sourcerenaming.h"
#include "storage/wikifolders.h"

namespace quorlin::app {

namespace {

template <typename Record>
QStringList markdownPaths(const QList<Record> &records)
{
    QStringList paths;
    for (const Record &record : records)
        if (record.markdownPath && !record.markdownPath->isEmpty())
            paths.append(*record.markdownPath);
    return paths;
}

// The Markdown paths of the rows fetchAll reads in one read of repository's queue.
template <typename Repository, typename Record>
std::optional<QStringList> storedPaths(const Repository &repository,
                                       QList<Record> (*fetchAll)(storage::SqlConnection &))
{
    auto read = repository.dbQueue().read(
        [fetchAll](storage::SqlConnection &db) { return markdownPaths(fetchAll(db)); });
    if (!read)
        return std::nullopt;
    return read.value();
}

} // namespace

std::optional<QStringList> storedNotePaths(const storage::SourceRepository &sources)
{
    return storedPaths(sources, &storage::SourceRepository::fetchAllNewestFirst);
}

std::optional<QStringList> storedWikiPaths(const storage::WikiRepository &wikis)
{
    return storedPaths(wikis, &storage::WikiRepository::fetchAll);
}

void tidyDataFolders(const storage::SourceRepository &sources, const storage::WikiRepository &wikis,
                     const std::function<void()> &purgeDropStaging)
{
    if (purgeDropStaging)
        purgeDropStaging();
    [[maybe_unused]] const storage::NoteReconciliation reconciled = storage::reconcileNoteFiles(sources);
    storage::SourceRenaming(sources).renameFilesByTitle();
    storage::WikiFolders(wikis).renameFilesByTitle();
    storage::DataLayout(sources.locations())
        .sweepOrphansAtStartup(storedNotePaths(sources), storedWikiPaths(wikis));
}

} // namespace quorlin::app
