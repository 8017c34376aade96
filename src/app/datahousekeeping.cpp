#include "app/datahousekeeping.h"

#include "platform/log.h"
#include "storage/datalayout.h"
#include "storage/databasequeue.h"
#include "storage/notereconciliation.h"
#include "storage/revisionfiles.h"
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

// The non-empty paths in field of every memo, read page by page; none unless every row was read.
std::optional<QStringList> placementPaths(const storage::SourceRepository &sources,
                                          std::optional<QString> storage::SourcePlacement::*field,
                                          const storage::SourcePages::IsCancelled &isCancelled)
{
    QStringList paths;
    qint64 leftOut = 0;
    const auto end = storage::SourcePages::walkPlacements(
        sources.dbQueue(), isCancelled,
        [&](const QList<storage::SourcePlacement> &page) { paths += recordPaths(page, field); },
        storage::SourcePages::pageRows, &leftOut);
    if (end != storage::SourcePages::End::finished)
        return std::nullopt;
    // A memo whose row cannot be read still has its files: a catalogue without it would send
    // them aside.
    if (leftOut > 0)
        return std::nullopt;
    return paths;
}

// The snapshot files of note and page revisions that no row names; those of this launch may
// still be waiting for their rows.
void sweepSnapshotsWithoutRevisions(const storage::SourceRepository &sources, const QDateTime &launchedAt,
                                    const storage::SourcePages::IsCancelled &isCancelled)
{
    const storage::DataLocations &locations = sources.locations();
    const struct {
        storage::RevisionTable table;
        QString folder;
    } kinds[] = {{storage::noteRevisionTable, locations.noteRevisionsDirectory()},
                 {storage::pageRevisionTable, locations.wikiRevisionsDirectory()}};
    for (const auto &kind : kinds) {
        const auto removed = storage::removeSnapshotsWithoutRevisions(sources.dbQueue(), locations, kind.table,
                                                                      kind.folder, launchedAt, isCancelled);
        if (!removed)
            logWarning(QStringLiteral("Snapshots without revision not checked in %1: %2")
                           .arg(kind.table.name, removed.error().description()));
        else if (removed.value() > 0)
            logInfo(QStringLiteral("Removed %1 snapshot files no %2 row names").arg(removed.value()).arg(kind.table.name));
    }
}

} // namespace

std::optional<QStringList> storedNotePaths(const storage::SourceRepository &sources,
                                           const storage::SourcePages::IsCancelled &isCancelled)
{
    return placementPaths(sources, &storage::SourcePlacement::markdownPath, isCancelled);
}

std::optional<QStringList> storedFilePaths(const storage::SourceRepository &sources,
                                           const storage::SourcePages::IsCancelled &isCancelled)
{
    return placementPaths(sources, &storage::SourcePlacement::filePath, isCancelled);
}

std::optional<QStringList> storedWikiPaths(const storage::WikiRepository &wikis)
{
    return storedPaths(wikis, &storage::WikiRepository::fetchAll, &storage::Wiki::markdownPath);
}

void tidyDataFolders(const storage::SourceRepository &sources, const storage::WikiRepository &wikis,
                     const std::function<void()> &purgeDropStaging, const QDateTime &launchedAt,
                     bool databaseIsNew, const storage::SourcePages::IsCancelled &isCancelled)
{
    const auto cancelled = [&isCancelled] { return isCancelled && isCancelled(); };
    if (purgeDropStaging)
        purgeDropStaging();
    [[maybe_unused]] const storage::NoteReconciliation reconciled =
        storage::reconcileNoteFiles(sources, isCancelled);
    if (cancelled())
        return;
    storage::SourceRenaming(sources).renameFilesByTitle(isCancelled);
    if (cancelled())
        return;
    storage::WikiFolders(wikis).renameFilesByTitle();
    // A database made in this launch (none was there, or a damaged one was set aside) knows
    // none of the files already in the data root: every one of them would look unreferenced.
    if (databaseIsNew) {
        logInfo(QStringLiteral("Skip orphan sweep: the database was made in this launch"));
        return;
    }
    const std::optional<QStringList> notePaths = storedNotePaths(sources, isCancelled);
    const std::optional<QStringList> wikiPaths = storedWikiPaths(wikis);
    if (cancelled())
        return;
    const std::optional<QStringList> filePaths = storedFilePaths(sources, isCancelled);
    if (cancelled())
        return;
    if (!notePaths || !wikiPaths || !filePaths) {
        logInfo(QStringLiteral("Skip orphan sweep: the catalogue could not be read"));
        return;
    }
    if (notePaths->isEmpty() && wikiPaths->isEmpty() && filePaths->isEmpty()) {
        logInfo(QStringLiteral("Skip orphan sweep: catalogue is empty"));
        return;
    }
    const storage::DataLayout layout(sources.locations());
    layout.sweepOrphansAtStartup(notePaths, wikiPaths);
    layout.sweepStoredCopies(filePaths, launchedAt, QDateTime::currentDateTime());
    if (cancelled())
        return;
    sweepSnapshotsWithoutRevisions(sources, launchedAt, isCancelled);
}

} // namespace quorlin::app
