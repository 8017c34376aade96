/*
 * Reads the memo table page by page and hands each decoded page to a visitor until the table ends,
 * a cancel comes or a read fails. Three row readers differ in how much of a memo they load, and
 * one shared loop drives them. Loop and reader meet in two values: the row number to go on after,
 * and the count of rows fetched, which decides whether another page follows.
 */
#include "storage/sourcepages.h"

#include "platform/log.h"
#include "storage/databasequeue.h"
#include "storage/recordrow.h"
#include "storage/sourcerepository.h"
#include "storage/sourcestatetable.h"
#include "storage/sqlconnection.h"

namespace quorlin::storage {

namespace {

// The alias the queries below give source.rowid. They spell it out in their SQL, so both must
// change together.
const QLatin1String pageRowColumn("page_row");

// Pages by the table's row number: the primary key's order would need a sort of every row for
// each page, the row number is the table's own order and costs one seek.
template <typename Row>
SourcePages::End walkPages(DatabaseQueue &queue, const SourcePages::IsCancelled &isCancelled,
                           const std::function<QList<Row>(SqlConnection &, qint64, int, qint64 *, int *)> &page,
                           const std::function<void(const QList<Row> &)> &visit, int rows,
                           const QString &what, qint64 *rowsLeftOut = nullptr)
{
    // Each page goes on after the last row number seen, not by an offset, so a row deleted between
    // two pages cannot shift later rows out of the walk.
    qint64 lastRow = 0;
    for (;;) {
        if (isCancelled && isCancelled())
            return SourcePages::End::cancelled;
        int rowsRead = 0;
        bool cancelledInTurn = false;
        auto read = queue.read([&](SqlConnection &db) {
            // Again once the read has its turn: a cancel that came while it waited (and found no
            // read of the walk's running to abandon) reads nothing more.
            cancelledInTurn = isCancelled && isCancelled();
            return cancelledInTurn ? QList<Row>() : page(db, lastRow, rows, &lastRow, &rowsRead);
        });
        // Must come before the end test: a cancelled turn leaves an empty list and rowsRead at 0,
        // which would otherwise pass for a finished walk.
        if (cancelledInTurn)
            return SourcePages::End::cancelled;
        if (!logIfFailed(read, what))
            return SourcePages::End::failed;
        // With 250 rows read and 248 decoded this adds 2. The total grows in the caller's
        // variable, which is not reset here.
        if (rowsLeftOut)
            *rowsLeftOut += rowsRead - read.value().size();
        // Runs after the read has returned, so a visitor may use the queue itself, as
        // SourceRenaming::renameFilesByTitle does to move files.
        if (!read.value().isEmpty())
            visit(read.value());
        // By the rows read, not those kept: a page that left out a row is not the last.
        if (rowsRead < rows)
            return SourcePages::End::finished;
    }
}

} // namespace

QList<SourcePlacement> SourcePages::placements(SqlConnection &db, qint64 afterRow, int limit,
                                               qint64 *lastRow, int *rowsRead)
{
    // The aliases let recordrow find the values under the Source::Columns names. WHERE follows %6
    // directly, so any join text must end in a space.
    const auto rows = db.queryAll(
        QStringLiteral("SELECT source.rowid AS page_row, id, %1 AS title, %2 AS markdown_path, %3 AS folder, "
                       "%4 AS file_path, %5 AS captured_at FROM source %6"
                       "WHERE source.rowid > ? ORDER BY source.rowid LIMIT ?")
            .arg(SourceRepository::headColumn(Source::Columns::title),
                 SourceRepository::headColumn(Source::Columns::markdownPath),
                 SourceRepository::headColumn(Source::Columns::folder),
                 SourceRepository::headColumn(Source::Columns::filePath),
                 SourceRepository::headColumn(Source::Columns::capturedAt), SourceRepository::headJoin()),
        {afterRow, limit});
    QList<SourcePlacement> page;
    page.reserve(rows.size());
    // The position moves on before the row is decoded. Otherwise a full page of undecodable rows
    // would leave it unchanged and be read again without end.
    for (const QVariantMap &row : rows) {
        *lastRow = row.value(pageRowColumn).toLongLong();
        SourcePlacement placement;
        // Caught per row, so one bad value drops its own half-filled placement and not the page.
        try {
            placement.id = recordrow::text(row, Source::Columns::id);
            placement.title = recordrow::optionalText(row, Source::Columns::title);
            placement.markdownPath = recordrow::optionalText(row, Source::Columns::markdownPath);
            placement.folder = recordrow::optionalText(row, Source::Columns::folder);
            placement.filePath = recordrow::optionalText(row, Source::Columns::filePath);
            placement.capturedAt = recordrow::dateTime(row, Source::Columns::capturedAt);
        } catch (const DatabaseError &error) {
            SourceRepository::logUndecodableRow(row, error);
            continue;
        }
        // Null and empty become one form, so a visitor tests only for absence.
        if (placement.folder && placement.folder->isEmpty())
            placement.folder.reset();
        page.append(std::move(placement));
    }
    if (rowsRead)
        *rowsRead = int(rows.size());
    return page;
}

QList<Source> SourcePages::sources(SqlConnection &db, qint64 afterRow, int limit, qint64 *lastRow,
                                   int *rowsRead)
{
    // Unlike the placements query, source.* loads the bodies too, so a page's memory grows with
    // them.
    const auto rows = db.queryAll(
        QStringLiteral("SELECT source.rowid AS page_row, source.*, %1 FROM source %2"
                       "WHERE source.rowid > ? ORDER BY source.rowid LIMIT ?")
            .arg(SourceStateTable::selectList(), SourceStateTable::join()),
        {afterRow, limit});
    QList<Source> page;
    page.reserve(rows.size());
    for (const QVariantMap &row : rows) {
        if (std::optional<Source> source = SourceRepository::decodedRow(row))
            page.append(std::move(*source));
        *lastRow = row.value(pageRowColumn).toLongLong();
    }
    if (rowsRead)
        *rowsRead = int(rows.size());
    return page;
}

QList<Source> SourcePages::sourceHeads(SqlConnection &db, qint64 afterRow, int limit, qsizetype characters,
                                       qint64 *lastRow, int *rowsRead)
{
    // Here rowsRead comes before lastRow, the reverse of this method's own parameters.
    return SourceRepository::fetchBodyHeadRows(db, QStringLiteral("WHERE source.rowid > ? ORDER BY source.rowid LIMIT ?"),
                                               {afterRow, limit}, characters, rowsRead, lastRow);
}

SourcePages::End SourcePages::walkPlacements(DatabaseQueue &queue, const IsCancelled &isCancelled,
                                             const std::function<void(const QList<SourcePlacement> &)> &visit,
                                             int rows, qint64 *rowsLeftOut)
{
    return walkPages<SourcePlacement>(queue, isCancelled, &SourcePages::placements, visit, rows,
                     QStringLiteral("Reading a page of memo placements"), rowsLeftOut);
}

SourcePages::End SourcePages::walkSources(DatabaseQueue &queue, const IsCancelled &isCancelled,
                                          const std::function<void(const QList<Source> &)> &visit,
                                          int rows)
{
    return walkPages<Source>(queue, isCancelled, &SourcePages::sources, visit, rows,
                     QStringLiteral("Reading a page of memos"));
}

SourcePages::End SourcePages::walkSourceHeads(DatabaseQueue &queue, const IsCancelled &isCancelled,
                                              qsizetype characters,
                                              const std::function<void(const QList<Source> &)> &visit,
                                              int rows)
{
    // The loop calls its reader with five arguments; the lambda adds characters, the same for
    // every page.
    return walkPages<Source>(
        queue, isCancelled,
        [characters](SqlConnection &db, qint64 afterRow, int limit, qint64 *lastRow, int *rowsRead) {
            return sourceHeads(db, afterRow, limit, characters, lastRow, rowsRead);
        },
        visit, rows, QStringLiteral("Reading a page of memos"));
}

} // namespace quorlin::storage
