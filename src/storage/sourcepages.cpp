#include "storage/sourcepages.h"

#include "platform/log.h"
#include "storage/databasequeue.h"
#include "storage/recordrow.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"

namespace quorlin::storage {

namespace {

const QLatin1String pageRowColumn("page_row");

// Pages by the table's row number: the primary key's order would need a sort of every row for
// each page, the row number is the table's own order and costs one seek.
template <typename Row>
SourcePages::End walkPages(DatabaseQueue &queue, const SourcePages::IsCancelled &isCancelled,
                           QList<Row> (*page)(SqlConnection &, qint64, int, qint64 *),
                           const std::function<void(const QList<Row> &)> &visit, int rows,
                           const QString &what)
{
    qint64 lastRow = 0;
    for (;;) {
        if (isCancelled && isCancelled())
            return SourcePages::End::cancelled;
        auto read = queue.read([&](SqlConnection &db) { return page(db, lastRow, rows, &lastRow); });
        if (!logIfFailed(read, what))
            return SourcePages::End::failed;
        if (read.value().isEmpty())
            return SourcePages::End::finished;
        visit(read.value());
        if (read.value().size() < rows)
            return SourcePages::End::finished;
    }
}

} // namespace

QList<SourcePlacement> SourcePages::placements(SqlConnection &db, qint64 afterRow, int limit,
                                               qint64 *lastRow)
{
    const auto rows = db.queryAll(
        QStringLiteral("SELECT rowid AS page_row, id, title, markdown_path, folder, file_path, "
                       "captured_at FROM source WHERE rowid > ? ORDER BY rowid LIMIT ?"),
        {afterRow, limit});
    QList<SourcePlacement> page;
    page.reserve(rows.size());
    for (const QVariantMap &row : rows) {
        SourcePlacement placement;
        placement.id = recordrow::text(row, Source::Columns::id);
        placement.title = recordrow::optionalText(row, Source::Columns::title);
        placement.markdownPath = recordrow::optionalText(row, Source::Columns::markdownPath);
        placement.folder = recordrow::optionalText(row, Source::Columns::folder);
        if (placement.folder && placement.folder->isEmpty())
            placement.folder.reset();
        placement.filePath = recordrow::optionalText(row, Source::Columns::filePath);
        placement.capturedAt = recordrow::dateTime(row, Source::Columns::capturedAt);
        page.append(std::move(placement));
        *lastRow = row.value(pageRowColumn).toLongLong();
    }
    return page;
}

QList<Source> SourcePages::sources(SqlConnection &db, qint64 afterRow, int limit, qint64 *lastRow)
{
    const auto rows = db.queryAll(
        QStringLiteral("SELECT rowid AS page_row, * FROM source WHERE rowid > ? ORDER BY rowid LIMIT ?"),
        {afterRow, limit});
    QList<Source> page;
    page.reserve(rows.size());
    for (const QVariantMap &row : rows) {
        if (std::optional<Source> source = SourceRepository::decodedRow(row))
            page.append(std::move(*source));
        *lastRow = row.value(pageRowColumn).toLongLong();
    }
    return page;
}

SourcePages::End SourcePages::walkPlacements(DatabaseQueue &queue, const IsCancelled &isCancelled,
                                             const std::function<void(const QList<SourcePlacement> &)> &visit,
                                             int rows)
{
    return walkPages(queue, isCancelled, &SourcePages::placements, visit, rows,
                     QStringLiteral("Reading a page of memo placements"));
}

SourcePages::End SourcePages::walkSources(DatabaseQueue &queue, const IsCancelled &isCancelled,
                                          const std::function<void(const QList<Source> &)> &visit,
                                          int rows)
{
    return walkPages(queue, isCancelled, &SourcePages::sources, visit, rows,
                     QStringLiteral("Reading a page of memos"));
}

} // namespace quorlin::storage
