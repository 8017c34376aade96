#include "storage/sourcerepository.h"

#include "storage/appdatabase.h"
#include "storage/decodablerows.h"
#include "storage/keywordtables.h"
#include "storage/recordrow.h"
#include "storage/revisionfiles.h"
#include "storage/sourcestatetable.h"
#include "storage/sqlconnection.h"
#include "storage/textheads.h"

#include "platform/log.h"

#include <QMutex>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <tuple>

namespace quorlin::storage {

namespace {

// Created by migration "v31-source-head".
const QLatin1String headIndex("idx_source_head");

QVariant nullable(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// The source decode reads from row, or none (logged) when the row cannot be read.
template <typename Decode>
std::optional<Source> readable(const QVariantMap &row, Decode decode)
{
    try {
        return decode(row);
    } catch (const DatabaseError &error) {
        SourceRepository::logUndecodableRow(row, error);
        return std::nullopt;
    }
}

// Reads each fetched row with decode, leaving out the rows that cannot be read; rowsRead, when
// given, counts every row fetched, the left-out ones too, and skipped, when given, gets their ids.
template <typename Decode>
QList<Source> decodedRows(SqlStatement &statement, Decode decode, int *rowsRead = nullptr,
                          QStringList *skipped = nullptr)
{
    QList<Source> result;
    while (statement.next()) {
        if (rowsRead)
            ++*rowsRead;
        const QVariantMap row = statement.row();
        if (std::optional<Source> source = readable(row, decode))
            result.append(std::move(*source));
        else if (skipped)
            skipped->append(row.value(Source::Columns::id).toString());
    }
    return result;
}

} // namespace

QList<Source> SourceRepository::fetch(SqlConnection &db, const QString &sql, const QVariantList &args)
{
    // Row by row: each row's column map is gone before the next is read, so a list of 100 000
    // memos never has 100 000 maps alive at once, nor leaves the heap riddled with their holes.
    SqlStatement statement = db.prepare(sql);
    statement.bindAll(args);
    QList<Source> result;
    while (statement.next())
        result.append(Source::fromRow(statement.row()));
    return result;
}

QList<Source> SourceRepository::fetchReadable(SqlConnection &db, const QString &sql, const QVariantList &args,
                                              QStringList *skipped)
{
    SqlStatement statement = db.prepare(sql);
    statement.bindAll(args);
    return decodedRows(statement, &Source::fromRow, nullptr, skipped);
}

void SourceRepository::logUndecodableRow(const QVariantMap &row, const DatabaseError &error)
{
    static QMutex mutex;
    static QSet<QString> logged;
    const QString id = row.value(Source::Columns::id).toString();
    const QMutexLocker lock(&mutex);
    if (!logged.contains(id)) {
        logged.insert(id);
        logWarning(QStringLiteral("Skipping source %1: %2").arg(id, error.message()));
    }
}

std::optional<Source> SourceRepository::decodedRow(const QVariantMap &row)
{
    return readable(row, &Source::fromRow);
}

const QString &SourceRepository::wholeRowSelect()
{
    static const QString select = QStringLiteral("SELECT source.*, %1 FROM source %2")
                                      .arg(SourceStateTable::selectList(), SourceStateTable::join());
    return select;
}

const QStringList &SourceRepository::userContentColumns()
{
    static const QStringList columns = {Source::Columns::content, Source::Columns::userNote};
    return columns;
}

const QStringList &SourceRepository::placementColumns()
{
    static const QStringList columns = {Source::Columns::folder, Source::Columns::markdownPath};
    return columns;
}

const QStringList &SourceRepository::titleColumns()
{
    static const QStringList columns = {Source::Columns::title, Source::Columns::titleEdited};
    return columns;
}

const QStringList &SourceRepository::headColumns()
{
    static const QStringList columns = [] {
        QStringList names;
        for (const QString &column : Source().toRow().keys()) {
            if (!userContentColumns().contains(column) && column != Source::Columns::ocrText
                && column != Source::Columns::transcript && !SourceStateTable::columns().contains(column))
                names.append(column);
        }
        return names;
    }();
    return columns;
}

QString SourceRepository::headColumn(const QString &column)
{
    return QStringLiteral("head.head_") + column;
}

const QString &SourceRepository::headJoin()
{
    // A subquery that SQLite folds into the join; its columns are renamed so that the
    // conditions that follow still name the memo's own row ("folder", "captured_at", "id") and
    // keep using the ordering indexes of table "source".
    static const QString clause = [] {
        QStringList columns;
        for (const QString &column : headColumns())
            columns.append(QStringLiteral("%1 AS head_%1").arg(column));
        return QStringLiteral("JOIN (SELECT %1 FROM source INDEXED BY %2) AS head ON head.head_id = source.id ")
            .arg(columns.join(QStringLiteral(", ")), headIndex);
    }();
    return clause;
}

QList<Source> SourceRepository::fetchAllNewestFirst(SqlConnection &db)
{
    return fetch(db, wholeRowSelect() + QStringLiteral("ORDER BY captured_at DESC"));
}

QList<Source> SourceRepository::fetchByFolderTest(SqlConnection &db)
{
    return fetch(db, wholeRowSelect() + QStringLiteral("WHERE folder IS NOT NULL AND folder <> '' "
                                                        "ORDER BY captured_at DESC"));
}

QList<Source> SourceRepository::fetchUnfiled(SqlConnection &db, std::optional<int> limit)
{
    const QString sql =
        wholeRowSelect() + QStringLiteral("WHERE folder IS NULL OR folder = '' ORDER BY captured_at DESC");
    if (!limit)
        return fetchReadable(db, sql);
    return fetchReadable(db, sql + QStringLiteral(" LIMIT ?"), {*limit});
}

namespace {

// The bodies a list row leaves out, in the order their heads are looked for.
const char *const bodyColumns[] = {"content", "ocr_text", "transcript", "user_note"};
constexpr int headBodies = 3; // the list row's head is that of the first present of the first three

QString typeColumn(const char *body)
{
    return QStringLiteral("%1_type").arg(QLatin1String(body));
}

// Every column but the bodies, taken from the index that holds them (headJoin()), then the
// row's number and each body's type, which say what there is to read without loading any of it
// (SQLite loads a whole text for "IS NULL" and substr(), and a memo body can run to millions of
// characters; a type is in the record's header, in its first page); the heads are read apart
// (addListHead, and fetchListRows for every body). index, when given, is the index of table
// "source" the rows are read by.
QString listRowSelect(const QString &index)
{
    static const QString select = [] {
        QStringList columns;
        // Under the index's names (head_<column>, renamed back by fetchListRows): a result named
        // "captured_at" or "id" would be what an ORDER BY of that name sorts by, in place of the
        // row's own column that the ordering indexes hand over already sorted.
        for (const QString &column : SourceRepository::headColumns())
            columns.append(SourceRepository::headColumn(column));
        columns.append(SourceStateTable::selectList());
        columns.append(QStringLiteral("source.rowid AS body_row"));
        for (const char *body : bodyColumns)
            columns.append(QStringLiteral("typeof(source.%1) AS %2").arg(QLatin1String(body), typeColumn(body)));
        return QStringLiteral("SELECT %1 FROM source ").arg(columns.join(QStringLiteral(", ")));
    }();
    const QString joins = SourceRepository::headJoin() + SourceStateTable::join();
    if (index.isEmpty())
        return select + joins;
    return select + QStringLiteral("INDEXED BY %1 ").arg(index) + joins;
}

// What the light row's decoding reads of the bodies: whether content is there and, when heads
// are given, the head of the first present of content, OCR text and transcript.
void addListHead(QVariantMap &row, const TextHeads *heads)
{
    row.insert(QStringLiteral("has_content"), row.value(typeColumn("content")).toString() != QLatin1String("null"));
    if (!heads)
        return;
    const qint64 rowId = row.value(QStringLiteral("body_row")).toLongLong();
    for (int i = 0; i < headBodies; ++i) {
        if (std::optional<QString> head = heads->read(bodyColumns[i], rowId, row.value(typeColumn(bodyColumns[i])).toString(),
                                                      Source::listHeadLength)) {
            row.insert(QStringLiteral("body_head"), std::move(*head));
            return;
        }
    }
}

// What a list read met beside the rows it gave: every row fetched, those that could not be
// decoded too, so that a caller reading on in pieces neither ends early nor stops at such a row.
struct ListReadEnd {
    int rowsRead = 0;
    // The last row fetched as stored (columns by their own names), decoded or not.
    QVariantMap lastRow;
};

// The light rows of listRowSelect() + rest, leaving out rows that cannot be decoded; a failed
// read of a head fails the whole read, as a failed read of the row would. bodyCharacters, when
// given, also puts each body's head of at most that many UTF-16 units in its field.
QList<Source> fetchListRows(SqlConnection &db, const QString &rest, const QVariantList &args = {},
                            SourceRepository::BodyHead head = SourceRepository::BodyHead::read,
                            ListReadEnd *end = nullptr, std::optional<qsizetype> bodyCharacters = std::nullopt,
                            const QString &index = QString())
{
    std::optional<TextHeads> heads;
    if (head == SourceRepository::BodyHead::read || bodyCharacters)
        heads.emplace(db, "source");
    // Row by row, as fetch() does.
    SqlStatement statement = db.prepare(listRowSelect(index) + rest);
    statement.bindAll(args);
    QList<Source> result;
    while (statement.next()) {
        QVariantMap row = statement.row();
        for (const QString &column : SourceRepository::headColumns())
            row.insert(column, row.take(QStringLiteral("head_") + column));
        addListHead(row, head == SourceRepository::BodyHead::read ? &*heads : nullptr);
        // Shared, not copied: the row is not changed after this.
        if (end) {
            ++end->rowsRead;
            end->lastRow = row;
        }
        std::optional<Source> source = readable(row, &Source::fromListRow);
        if (!source)
            continue;
        if (bodyCharacters) {
            const qint64 rowId = row.value(QStringLiteral("body_row")).toLongLong();
            std::optional<QString> *fields[] = {&source->content, &source->ocrText, &source->transcript,
                                                &source->userNote};
            for (int i = 0; i < int(std::size(bodyColumns)); ++i)
                *fields[i] = heads->read(bodyColumns[i], rowId, row.value(typeColumn(bodyColumns[i])).toString(),
                                         *bodyCharacters);
        }
        result.append(std::move(*source));
    }
    return result;
}

} // namespace

QList<Source> SourceRepository::fetchListRowsNewestFirst(SqlConnection &db)
{
    return fetchListRows(db, QStringLiteral("ORDER BY captured_at DESC"));
}

QList<Source> SourceRepository::fetchFiledListRows(SqlConnection &db)
{
    // The folder index hands over the rows (the planner would rather read every row's folder
    // from the table), the head index their capture times to sort by.
    return fetchListRows(db,
                         QStringLiteral("WHERE folder IS NOT NULL AND folder <> '' ORDER BY %1 DESC")
                             .arg(headColumn(Source::Columns::capturedAt)),
                         {}, BodyHead::read, nullptr, std::nullopt, QStringLiteral("idx_source_folder"));
}

QList<Source> SourceRepository::fetchUnfiledListRows(SqlConnection &db, std::optional<int> limit)
{
    // The index of the memos in no folder hands them over sorted; the planner would rather
    // read each row's folder from the table and sort.
    QString rest = QStringLiteral("WHERE folder IS NULL OR folder = '' ORDER BY captured_at DESC");
    QVariantList args;
    if (limit) {
        rest += QStringLiteral(" LIMIT ?");
        args.append(*limit);
    }
    return fetchListRows(db, rest, args, BodyHead::read, nullptr, std::nullopt, QStringLiteral("idx_source_unfiled"));
}

namespace {

// The key a page order sorts by, as the values of one row: the capture time and id, after the
// change time (the note file's, else the capture) in the change order.
QVariantList pageKey(SourceRepository::ListPageOrder order, const QVariant &changed, const QVariant &captured,
                     const QString &id)
{
    if (order == SourceRepository::ListPageOrder::newestChange)
        return {changed, captured, id};
    return {captured, id};
}

// The key of a row as stored, whatever it holds: the page reads on from a row it could not
// decode by the values the database sorted it by.
QVariantList storedPageKey(SourceRepository::ListPageOrder order, const QVariantMap &row)
{
    const QVariant captured = row.value(Source::Columns::capturedAt);
    const QVariant changed = row.value(Source::Columns::markdownUpdatedAt);
    return pageKey(order, changed.isNull() ? captured : changed, captured, row.value(Source::Columns::id).toString());
}

// A page of light rows in order after `after`: scope narrows the rows (a condition on its own,
// or empty), with its arguments first. The page holds limit rows unless it is the last: a row
// that cannot be decoded is passed over (and logged), the read going on past it from its stored
// key, so that a run of them, however long, neither shortens a page nor ends the reading.
QList<Source> listPage(SqlConnection &db, SourceRepository::ListPageOrder order, const Source *after,
                       const QString &index, const QString &scope, const QVariantList &args, int limit,
                       SourceRepository::BodyHead head = SourceRepository::BodyHead::read)
{
    using Order = SourceRepository::ListPageOrder;
    // The key of each order as a row value, so "after the last row" is one comparison.
    const bool byChange = order == Order::newestChange;
    const bool ascending = order == Order::oldestCapture;
    // No index orders by change: that order sorts on the head index's copies, which leave the
    // rows' long bodies unread. The capture orders come from the ordering indexes themselves.
    const QString captured = byChange ? SourceRepository::headColumn(Source::Columns::capturedAt)
                                      : QStringLiteral("captured_at");
    const QString changed = QStringLiteral("coalesce(%1, %2)")
                                .arg(SourceRepository::headColumn(Source::Columns::markdownUpdatedAt), captured);
    const QString key = byChange ? QStringLiteral("(%1, %2, id)").arg(changed, captured)
                                 : QStringLiteral("(captured_at, id)");
    const QString sort = byChange
                             ? QStringLiteral("%1 DESC, %2 DESC, id DESC").arg(changed, captured)
                             : QStringLiteral("captured_at %1, id %1")
                                   .arg(ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    const QString afterKey = QStringLiteral("%1 %2 (%3)")
                                 .arg(key, ascending ? QStringLiteral(">") : QStringLiteral("<"),
                                      byChange ? QStringLiteral("?, ?, ?") : QStringLiteral("?, ?"));
    std::optional<QVariantList> from;
    if (after) {
        // The keys as stored: a time rewritten in another form sorts elsewhere ("…:05" comes
        // before "…:05.000"), and the page would start before or after the row.
        from = pageKey(order, after->storedChangedAt(), after->storedCapturedAt(), after->id);
    }
    QList<Source> page;
    while (true) {
        QStringList conditions;
        if (!scope.isEmpty())
            conditions.append(scope);
        QVariantList pieceArgs = args;
        if (from) {
            conditions.append(afterKey);
            pieceArgs += *from;
        }
        QString rest;
        if (!conditions.isEmpty())
            rest += QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")) + u' ';
        rest += QStringLiteral("ORDER BY %1 LIMIT ?").arg(sort);
        const int wanted = limit - int(page.size());
        pieceArgs << wanted;
        ListReadEnd end;
        page += fetchListRows(db, rest, pieceArgs, head, &end, std::nullopt, index);
        if (end.rowsRead < wanted || page.size() >= limit)
            return page;
        from = storedPageKey(order, end.lastRow);
    }
}

// The key of a row in a page order, the values as stored.
std::tuple<QString, QString, QString> sortKey(SourceRepository::ListPageOrder order, const Source &memo)
{
    if (order == SourceRepository::ListPageOrder::newestChange)
        return {memo.storedChangedAt(), memo.storedCapturedAt(), memo.id};
    return {memo.storedCapturedAt(), memo.id, QString()};
}

// A piece of a walk by id: scope (empty, or a condition followed by "AND ") narrows the rows.
// lastId, when given, is the id of the last row fetched, one that could not be read included,
// so that the next piece starts after it.
QList<Source> listRowsAfterId(SqlConnection &db, const QString &scope, const QString &afterId,
                              int limit, int *rowsRead, QString *lastId)
{
    ListReadEnd end;
    QList<Source> rows =
        fetchListRows(db, QStringLiteral("WHERE ") + scope + QStringLiteral("id > ? ORDER BY id LIMIT ?"),
                      {afterId, limit}, SourceRepository::BodyHead::read, &end);
    if (rowsRead)
        *rowsRead += end.rowsRead;
    if (lastId && end.rowsRead > 0)
        *lastId = end.lastRow.value(Source::Columns::id).toString();
    return rows;
}

} // namespace

QList<Source> SourceRepository::fetchUnfiledListPage(SqlConnection &db, ListPageOrder order,
                                                    const Source *after,
                                                    const QStringList &excluded, int limit)
{
    // In capture order the index of the memos in no folder hands them over already sorted, so
    // a page reads its own rows; SQLite's planner, without statistics, would rather take every
    // such memo by the folder index and sort them all (most of a second over 40 000).
    const QString index = order == ListPageOrder::newestChange ? QString()
                                                               : QStringLiteral("idx_source_unfiled");
    return listPage(db, order, after, index,
                    QStringLiteral("(folder IS NULL OR folder = '') "
                                   "AND id NOT IN (SELECT value FROM json_each(?))"),
                    {recordrow::jsonArrayText(excluded)}, limit);
}

QList<Source> SourceRepository::fetchListPage(SqlConnection &db, ListPageOrder order,
                                             const Source *after, int limit, BodyHead head)
{
    return listPage(db, order, after, QString(), QString(), {}, limit, head);
}

bool SourceRepository::comesBefore(ListPageOrder order, const Source &a, const Source &b)
{
    // Times and ids are ASCII: their order as UTF-16 is SQLite's order of their bytes.
    if (order == ListPageOrder::oldestCapture)
        return sortKey(order, a) < sortKey(order, b);
    return sortKey(order, b) < sortKey(order, a);
}

QHash<QString, std::optional<QString>> SourceRepository::bodyHeads(SqlConnection &db, const QStringList &ids)
{
    QHash<QString, std::optional<QString>> heads;
    for (const Source &row : fetchListRows(db, QStringLiteral("WHERE id IN (SELECT value FROM json_each(?))"),
                                           {recordrow::jsonArrayText(ids)}))
        heads.insert(row.id, row.bodyHead);
    return heads;
}

QList<Source> SourceRepository::fetchBodyHeadRows(SqlConnection &db, const QString &rest,
                                                  const QVariantList &args, qsizetype characters,
                                                  int *rowsRead, qint64 *lastRow)
{
    ListReadEnd end;
    QList<Source> rows = fetchListRows(db, rest, args, BodyHead::read, &end, characters);
    if (rowsRead)
        *rowsRead += end.rowsRead;
    if (lastRow && end.rowsRead > 0)
        *lastRow = end.lastRow.value(QStringLiteral("body_row")).toLongLong();
    return rows;
}

namespace {

// How many memos each folder holds directly as stored, by the folder index alone. Only a text
// names a folder: a blob of the same bytes would group apart and, keyed by the same name, replace
// the folder's count.
QHash<QString, int> storedCountsByFolder(SqlConnection &db)
{
    SqlStatement statement = db.prepare(QStringLiteral(
        "SELECT folder, COUNT(*) FROM source WHERE folder IS NOT NULL AND folder <> '' AND typeof(folder) = 'text' "
        "GROUP BY folder"));
    QHash<QString, int> counts;
    while (statement.next())
        counts.insert(statement.value(0).toString(), statement.value(1).toInt());
    return counts;
}

// The columns of a memo that takeOff() reads: whether it is in no folder, by the condition the
// counts use (an empty blob is no empty text), its folder, and whether that is a text (the only
// folder values counted).
const QLatin1String placeColumns("folder IS NULL OR folder = '', folder, typeof(folder) = 'text'");

// Takes each memo whose place the statement gives (placeColumns) off counts.
void takeOff(SourceRepository::MemoCounts &counts, SqlStatement &folders)
{
    while (folders.next()) {
        if (folders.value(0).toLongLong() != 0) {
            --counts.unfiled;
            continue;
        }
        if (folders.value(2).toLongLong() == 0)
            continue;
        const QString folder = folders.value(1).toString();
        const auto count = counts.byFolder.find(folder);
        if (count != counts.byFolder.end() && --*count == 0)
            counts.byFolder.erase(count);
    }
}

} // namespace

SourceRepository::MemoCounts SourceRepository::countShown(SqlConnection &db, const QStringList &excluded)
{
    MemoCounts counts;
    // Every memo as stored, by the index of the memos in no folder and the folder index alone.
    counts.unfiled = db.queryValue(QStringLiteral("SELECT COUNT(*) FROM source INDEXED BY idx_source_unfiled "
                                                  "WHERE folder IS NULL OR folder = ''"))
                         .toInt();
    counts.byFolder = storedCountsByFolder(db);
    // Then those no list shows taken off where they are: the excluded and those that cannot be
    // decoded, found in one pass over the head index, which holds every value the condition
    // reads (the columns after the bodies would be reached only through every body's pages).
    SqlStatement hidden = db.prepare(QStringLiteral("SELECT %1 FROM source INDEXED BY %2 %3"
                                                    "WHERE id IN (SELECT value FROM json_each(?)) OR NOT %4")
                                         .arg(placeColumns, headIndex, SourceStateTable::join(),
                                              DecodableRows::condition()));
    hidden.bind(1, recordrow::jsonArrayText(excluded));
    takeOff(counts, hidden);
    return counts;
}

int SourceRepository::countUnfiled(SqlConnection &db, const QStringList &excluded)
{
    return countShown(db, excluded).unfiled;
}

QList<Source> SourceRepository::fetchUnfiledListRowsAfterId(SqlConnection &db,
                                                            const QString &afterId, int limit,
                                                            int *rowsRead, QString *lastId)
{
    // On the head index's folder: the id index then hands over the rows in order, and the row's
    // own folder (behind its body) is never read.
    const QString folder = headColumn(Source::Columns::folder);
    return listRowsAfterId(db, QStringLiteral("(%1 IS NULL OR %1 = '') AND ").arg(folder), afterId,
                           limit, rowsRead, lastId);
}

QList<Source> SourceRepository::fetchListRowsAfterId(SqlConnection &db, const QString &afterId,
                                                     int limit, int *rowsRead, QString *lastId)
{
    return listRowsAfterId(db, QString(), afterId, limit, rowsRead, lastId);
}

QList<Source> SourceRepository::fetchFolderListRows(SqlConnection &db, const QStringList &folders)
{
    // The folder index hands over the rows, the head index their capture times to sort by.
    return fetchListRows(db, QStringLiteral("WHERE folder IN (SELECT value FROM json_each(?)) "
                                            "ORDER BY %1 DESC")
                                 .arg(headColumn(Source::Columns::capturedAt)),
                         {recordrow::jsonArrayText(folders)});
}

QHash<QString, int> SourceRepository::countByFolder(SqlConnection &db, const QStringList &excluded)
{
    MemoCounts counts{0, storedCountsByFolder(db)};
    if (excluded.isEmpty())
        return counts.byFolder;
    // The excluded memos' folders from the head index: the row's own lies behind its body.
    SqlStatement hidden = db.prepare(QStringLiteral("SELECT %1 FROM source INDEXED BY %2 "
                                                    "WHERE id IN (SELECT value FROM json_each(?))")
                                         .arg(placeColumns, headIndex));
    hidden.bind(1, recordrow::jsonArrayText(excluded));
    takeOff(counts, hidden);
    return counts.byFolder;
}

std::optional<Source> SourceRepository::listRow(SqlConnection &db, const QString &id)
{
    const QList<Source> rows = fetchListRows(db, QStringLiteral("WHERE id = ?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QStringList SourceRepository::idsContaining(SqlConnection &db, const QString &text)
{
    SqlStatement statement = db.prepare(QStringLiteral(
        "SELECT id, title, content, summary, ocr_text, transcript, user_note, window_title, "
        "application FROM source ORDER BY captured_at DESC"));
    QStringList ids;
    while (statement.next()) {
        for (int column = 1; column <= 8; ++column) {
            const QVariant value = statement.value(column);
            if (!value.isNull() && value.toString().contains(text, Qt::CaseInsensitive)) {
                ids.append(statement.value(0).toString());
                break;
            }
        }
    }
    return ids;
}

QList<Source> SourceRepository::fetchCaptured(SqlConnection &db, const QDateTime &from,
                                              const QDateTime &to, int limit)
{
    // Stored times sort as text in time order, so the bounds compare in a stored form: a bound
    // on a whole second in the whole-second form, which sorts before that second's times in
    // either form (a row stored as "…:05" lies before "…:05.000") and after every earlier time.
    const auto bound = [](const QDateTime &time) {
        const QString text = recordrow::dateTimeText(time);
        return time.time().msec() == 0 ? text.left(text.size() - 4) : text;
    };
    return fetchReadable(db,
                   wholeRowSelect() + QStringLiteral("WHERE captured_at >= ? AND captured_at < ? "
                                                     "ORDER BY captured_at DESC LIMIT ?"),
                   {bound(from), bound(to), limit});
}

QList<Source> SourceRepository::fetchRecent(SqlConnection &db, int limit)
{
    return fetchReadable(db, wholeRowSelect() + QStringLiteral("ORDER BY captured_at DESC LIMIT ?"),
                   {limit});
}

std::optional<Source> SourceRepository::source(SqlConnection &db, const QString &id)
{
    const auto row = db.queryOne(wholeRowSelect() + QStringLiteral("WHERE id = ?"), {id});
    if (!row)
        return std::nullopt;
    return Source::fromRow(*row);
}

QList<Source> SourceRepository::fetchPending(SqlConnection &db, int limit)
{
    return fetchListRows(db, QStringLiteral("WHERE processing_status = 'pending' ORDER BY %1 ASC LIMIT ?")
                                 .arg(headColumn(Source::Columns::capturedAt)),
                         {limit}, BodyHead::left);
}

QList<Source> SourceRepository::fetchPending(SqlConnection &db, int limit,
                                            const QStringList &excluding)
{
    // One JSON parameter instead of one per id: the list has no bound on its length.
    return fetchListRows(db,
                         QStringLiteral("WHERE processing_status = 'pending' "
                                        "AND id NOT IN (SELECT value FROM json_each(?)) "
                                        "ORDER BY %1 ASC LIMIT ?")
                             .arg(headColumn(Source::Columns::capturedAt)),
                         {recordrow::jsonArrayText(excluding), limit}, BodyHead::left);
}

bool SourceRepository::hasPending(SqlConnection &db)
{
    return db.queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM source_state WHERE processing_status = 'pending')"))
               .toLongLong()
           != 0;
}

QList<Source> SourceRepository::fetchProcessing(SqlConnection &db)
{
    return fetchListRows(db, QStringLiteral("WHERE processing_status = 'processing'"), {}, BodyHead::left);
}

std::optional<bool> SourceRepository::bodiesLongerThan(SqlConnection &db, const QString &id,
                                                       const QStringList &columns, qsizetype limit)
{
    QStringList selected{QStringLiteral("rowid AS body_row")};
    QList<QByteArray> names;
    for (const QString &column : columns) {
        names.append(column.toLatin1());
        Q_ASSERT(std::any_of(std::begin(bodyColumns), std::end(bodyColumns),
                             [&](const char *body) { return names.last() == body; }));
        selected.append(QStringLiteral("typeof(%1) AS %2").arg(column, typeColumn(names.last().constData())));
    }
    const auto row = db.queryOne(
        QStringLiteral("SELECT %1 FROM source WHERE id = ?").arg(selected.join(QStringLiteral(", "))), {id});
    if (!row)
        return std::nullopt;
    const qint64 rowId = row->value(QStringLiteral("body_row")).toLongLong();
    const auto typeOf = [&row](const QByteArray &name) { return row->value(typeColumn(name.constData())).toString(); };
    const TextHeads heads(db, "source");
    TextHeads::LengthBounds bounds;
    for (const QByteArray &name : std::as_const(names)) {
        const TextHeads::LengthBounds one = heads.lengthBounds(name.constData(), rowId, typeOf(name));
        bounds.least += one.least;
        bounds.most += one.most;
    }
    // The stored sizes settle all but the texts between a third of the limit and the limit.
    if (bounds.least > limit)
        return true;
    if (bounds.most <= limit)
        return false;
    qsizetype units = 0;
    for (const QByteArray &name : std::as_const(names)) {
        units += heads.length(name.constData(), rowId, typeOf(name), limit - units);
        if (units > limit)
            return true;
    }
    return false;
}

bool SourceRepository::isTitleEdited(SqlConnection &db, const QString &id)
{
    const QVariant value =
        db.queryValue(QStringLiteral("SELECT title_edited FROM source WHERE id = ?"), {id});
    return !value.isNull() && value.toLongLong() != 0;
}

QList<SourceRevision> SourceRepository::revisions(SqlConnection &db, const QString &sourceId,
                                                  const QString &dataRoot)
{
    QList<SourceRevision> result;
    const auto rows = db.queryAll(
        QStringLiteral("SELECT * FROM source_revision WHERE source_id = ? ORDER BY created_at DESC"),
        {sourceId});
    for (const QVariantMap &row : rows) {
        SourceRevision revision = SourceRevision::fromRow(row);
        if (hasSnapshotFile(dataRoot, revision.snapshotPath))
            result.append(revision);
    }
    return result;
}

void SourceRepository::deleteRow(SqlConnection &db, const QString &id)
{
    db.execute(QStringLiteral("DELETE FROM source WHERE id = ?"), {id});
    // The keyword index has no foreign key to cascade through.
    KeywordTables::remove(db, id);
}

void SourceRepository::updatePlacement(SqlConnection &db, const QString &id,
                                       const std::optional<QString> &markdownPath,
                                       const std::optional<QString> &folder)
{
    db.execute(QStringLiteral("UPDATE source SET markdown_path = ?, folder = ? WHERE id = ?"),
               {nullable(markdownPath), nullable(folder), id});
}

void SourceRepository::setFolder(SqlConnection &db, const QString &id,
                                 const std::optional<QString> &folder)
{
    db.execute(QStringLiteral("UPDATE source SET folder = ? WHERE id = ?"), {nullable(folder), id});
}

void SourceRepository::setContent(SqlConnection &db, const QString &id, const QString &content)
{
    db.execute(QStringLiteral("UPDATE source SET content = ? WHERE id = ?"), {content, id});
}

void SourceRepository::setMarkdownProgress(SqlConnection &db, const QString &id, qint64 done,
                                           qint64 total)
{
    db.execute(QStringLiteral("UPDATE source_state SET markdown_progress_done = ?, "
                              "markdown_progress_total = ? WHERE source_id = ?"),
               {done, total, id});
}

void SourceRepository::savePipeline(SqlConnection &db, Source &source, bool keepUserContent)
{
    const bool titleEdited = isTitleEdited(db, source.id);
    QVariantMap row = source.toRow();
    QStringList excluded = placementColumns();
    if (!keepUserContent)
        excluded += userContentColumns();
    if (titleEdited)
        excluded += titleColumns();
    for (const QString &column : excluded)
        row.remove(column);
    QVariantMap state;
    for (const QString &column : SourceStateTable::columns())
        state.insert(column, row.take(column));
    // updateRow writes exactly the remaining columns that the table has at this moment.
    if (!recordrow::updateRow(db, Source::tableName, {Source::Columns::id}, row)
        || !SourceStateTable::write(db, source.id, state))
        throw DatabaseError::notFound(
            QStringLiteral("record not found in table \"source\": id=%1").arg(source.id));
    if (titleEdited) {
        // The caller goes on with the user's title, so a later save cannot bring the generated
        // one back.
        const QVariant stored =
            db.queryValue(QStringLiteral("SELECT title FROM source WHERE id = ?"), {source.id});
        source.title = stored.isNull() ? std::nullopt : std::optional<QString>(stored.toString());
        source.titleEdited = true;
    }
}

void SourceRepository::saveState(SqlConnection &db, const Source &source)
{
    if (!SourceStateTable::write(db, source.id, source.toRow()))
        throw DatabaseError::notFound(QStringLiteral("record not found in table \"source\": id=%1").arg(source.id));
}

void SourceRepository::saveProcessed(SqlConnection &db, Source &source)
{
    savePipeline(db, source, false);
}

void SourceRepository::saveKeepingPlacement(SqlConnection &db, Source &source)
{
    savePipeline(db, source, true);
}

} // namespace quorlin::storage
