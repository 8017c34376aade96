#pragma once

#include "storage/source.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::storage {

class DatabaseQueue;
class SqlConnection;

// Where a memo's files are: the light row of the start-up housekeeping. It never carries a body
// (content, OCR text, transcript, note), so walking 100 000 memos stays small and a memo whose
// body is hundreds of megabytes costs no more than any other.
struct SourcePlacement {
    QString id;
    std::optional<QString> title;
    std::optional<QString> markdownPath;
    std::optional<QString> folder; // absent at the top level (an empty stored value too)
    std::optional<QString> filePath;
    QDateTime capturedAt;
};

// Walks every memo in pages, in storage order (the order rows were inserted). Each page is one
// read of the queue, so writes and other reads get the queue between pages and a walk never holds
// every row at once. A walk that is cancelled stops before its next page: whoever waits for it
// waits for at most one page. Rows written during a walk may or may not be visited; rows are
// visited at most once.
//
// Threads: any thread but the GUI thread (each page blocks on the database queue).
class SourcePages {
public:
    static constexpr int pageRows = 250;

    enum class End { finished, cancelled, failed };
    // Polled before every page, and again once the page's read has the queue (so it must not
    // use the queue itself); empty: never cancelled.
    using IsCancelled = std::function<bool()>;

    // The placements of every memo, one page after another, to visit. A failed read is logged
    // and ends the walk with failed. rowsLeftOut, when given, counts the rows that could not be
    // decoded and so were visited by no page.
    static End walkPlacements(DatabaseQueue &queue, const IsCancelled &isCancelled,
                              const std::function<void(const QList<SourcePlacement> &)> &visit,
                              int rows = pageRows, qint64 *rowsLeftOut = nullptr);
    // Whole rows, for a reader that needs the bodies whole.
    static End walkSources(DatabaseQueue &queue, const IsCancelled &isCancelled,
                           const std::function<void(const QList<Source> &)> &visit,
                           int rows = pageRows);
    // Light rows with the heads of their bodies, at most `characters` UTF-16 units each
    // (SourceRepository::fetchBodyHeadRows), for a reader that searches the bodies' beginnings
    // (the palette): a page costs no more for a memo of millions of characters in it.
    static End walkSourceHeads(DatabaseQueue &queue, const IsCancelled &isCancelled, qsizetype characters,
                               const std::function<void(const QList<Source> &)> &visit,
                               int rows = pageRows);

    // ---- Row operations (inside a read) ----------------------------------------------------
    // At most limit rows stored after the row afterRow (0: from the first); *lastRow is set to
    // the last row's position, unchanged when the page is empty, and *rowsRead (when given) to
    // the rows read. A row that cannot be decoded is left out and logged once: a page may hold
    // fewer rows than were read, so a walk goes on by what was read. Throws DatabaseError.
    static QList<SourcePlacement> placements(SqlConnection &db, qint64 afterRow, int limit,
                                             qint64 *lastRow, int *rowsRead = nullptr);
    static QList<Source> sources(SqlConnection &db, qint64 afterRow, int limit, qint64 *lastRow,
                                 int *rowsRead = nullptr);
    static QList<Source> sourceHeads(SqlConnection &db, qint64 afterRow, int limit, qsizetype characters,
                                     qint64 *lastRow, int *rowsRead = nullptr);
};

} // namespace quorlin::storage
