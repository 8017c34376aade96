#include "app/datahousekeeping.h"

#include "storage/datalayout.h"
#include "storage/databasequeue.h"
#include "storage/notereconciliation.h"
#include "storage/sourcerenaming.h"
#include "storage/wikifolders.h"

namespace quorlin::app {

namespace {

template <typename Record>
QStringList recordPaths(const QList<Record> &records, std::optional<QString> Record::*field)
{
    QStringList paths;
    for (const Record &record : records)
        if (const std::optional<QString> &path = record.*field; path && !path->isEmpty())
            paths.append(*path);
    return paths;
}

// The paths in field of the rows fetchAll reads in one read of repository's queue.
template <typename Repository, typename Record>
std::optional<QStringList> storedPaths(const Repository &repository,
                                       QList<Record> (*fetchAll)(storage::SqlConnection &),
                                       std::optional<QString> Record::*field)
{
    auto read = repository.dbQueue().read(
        [fetchAll, field](storage::SqlConnection &db) { return recordPaths(fetchAll(db), field); });
    if (!read)
        return std::nullopt;
    return read.value();
}

} // namespace

std::optional<QStringList> storedNotePaths(const storage::SourceRepository &sources)
{
    return storedPaths(sources, &storage::SourceRepository::fetchAllNewestFirst, &storage::Source::markdownPath);
}

std::optional<QStringList> storedFilePaths(const storage::SourceRepository &sources)
{
    return storedPaths(sources, &storage::SourceRepository::fetchAllNewestFirst, &storage::Source::filePath);
}

std::optional<QStringList> storedWikiPaths(const storage::WikiRepository &wikis)
{
    return storedPaths(wikis, &storage::WikiRepository::fetchAll, &storage::Wiki::markdownPath);
}

void tidyDataFolders(const storage::SourceRepository &sources, const storage::WikiRepository &wikis,
                     const std::function<void()> &purgeDropStaging, const QDateTime &launchedAt)
{
    if (purgeDropStaging)
        purgeDropStaging();
    [[maybe_unused]] const storage::NoteReconciliation reconciled = storage::reconcileNoteFiles(sources);
    storage::SourceRenaming(sources).renameFilesByTitle();
    storage::WikiFolders(wikis).renameFilesByTitle();
    storage::DataLayout(sources.locations())
        .sweepOrphansAtStartup(storedNotePaths(sources), storedWikiPaths(wikis));
    storage::DataLayout(sources.locations())
        .sweepStoredCopies(storedFilePaths(sources), launchedAt, QDateTime::currentDateTime());
}

} // namespace quorlin::app
