#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/datalocations.h"
#include "storage/source.h"
#include "storage/sourcerevision.h"
#include "storage/storageerror.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace quorlin::storage {

class DatabaseQueue;
class SqlConnection;

// The one component that reads and writes rows of table "source". The memo's note files are
// SourceNoteFiles', renaming them SourceRenaming's.
//
// Row operations are static and take the connection of a read or write that the caller opened
// (several may share one); they throw DatabaseError, which the queue turns into the failed
// Result (a write is then rolled back). Row setters take the id first, then the values.
//
// Threads: any thread. The value holds only a reference to the shared queue and the locations,
// and takes no locks.
class SourceRepository {
public:
    // locations: where the note files and revision snapshots lie.
    SourceRepository(DatabaseQueue &queue, DataLocations locations)
        : m_dbQueue(&queue), m_locations(std::move(locations))
    {
    }

    DatabaseQueue &dbQueue() const { return *m_dbQueue; }
    const DataLocations &locations() const { return m_locations; }

    // What the user wrote into a memo: "content", "user_note".
    static const QStringList &userContentColumns();
    // Where the note file lives: "folder", "markdown_path".
    static const QStringList &placementColumns();
    // "title", "title_edited".
    static const QStringList &titleColumns();

    // "SELECT … FROM source LEFT JOIN source_state …": every column of a whole source row, its
    // processing state (SourceStateTable) included, for conditions, order and limit to follow.
    static const QString &wholeRowSelect();

    // Every column of a memo's list row but its bodies and its processing state: the columns of
    // index "idx_source_head", which SQLite reads in place of the row. All but "id" and "type"
    // lie after the memo's body in the row, so reading one from the row itself walks the body's
    // whole overflow chain.
    static const QStringList &headColumns();
    // "JOIN (…) AS head ON head.head_id = source.id ", to follow "FROM source": each of
    // headColumns() as head.head_<column>, read from that index alone. Conditions and orders
    // after it that name a column bare still name table "source" (and its ordering indexes);
    // "rowid" must be written "source.rowid".
    static const QString &headJoin();
    // "head.head_<column>", the index's copy of column.
    static QString headColumn(const QString &column);

    // ---- Row operations (inside a read) ----------------------------------------------------
    // The sources of a SELECT of whole source rows (wholeRowSelect()), in the order it gives them; a
    // row that cannot be read fails the whole read (throws DatabaseError), as a folder rewrite
    // needs (fetchAllNewestFirst): none of its rows may be skipped.
    static QList<Source> fetch(SqlConnection &db, const QString &sql, const QVariantList &args = {});
    // The same, leaving out each row that cannot be read (decodedRow): what lists show and what
    // the queue takes (fetchPending, fetchProcessing, fetchUnfiled, fetchRecent, fetchCaptured and
    // every list-row read) goes on past such a row.
    // skipped, when given, receives the ids of the rows left out, so a caller that pages by
    // what it has seen can step past them.
    static QList<Source> fetchReadable(SqlConnection &db, const QString &sql, const QVariantList &args = {},
                                       QStringList *skipped = nullptr);
    // The source of a whole fetched row, or none when the row cannot be read (a value written by
    // a newer version, or damaged): logged once per row, so that one such row neither hides
    // every other memo nor stops the queue.
    static std::optional<Source> decodedRow(const QVariantMap &row);
    // Logs, once per row id in the process, that a row is left out for error.
    static void logUndecodableRow(const QVariantMap &row, const DatabaseError &error);
    // All ordered by captured_at, newest first, unless stated otherwise.
    static QList<Source> fetchAllNewestFirst(SqlConnection &db);
    // Sources filed into a folder (folder IS NOT NULL, the empty text included).
    static QList<Source> fetchByFolderTest(SqlConnection &db);
    // Sources at the top level (folder IS NULL); at most limit rows when given.
    static QList<Source> fetchUnfiled(SqlConnection &db, std::optional<int> limit = std::nullopt);
    // Captured in [from, to): the start included, the end excluded; at most limit rows.
    static QList<Source> fetchCaptured(SqlConnection &db, const QDateTime &from, const QDateTime &to,
                                       int limit);
    static QList<Source> fetchRecent(SqlConnection &db, int limit);

    // The light rows the memo lists show (Source::bodiesOmitted): every column but content,
    // OCR text, transcript and note, with the head of the first present body in their place.
    // The same rows and order as fetchAllNewestFirst, fetchByFolderTest and fetchUnfiled.
    static QList<Source> fetchListRowsNewestFirst(SqlConnection &db);
    static QList<Source> fetchFiledListRows(SqlConnection &db);
    static QList<Source> fetchUnfiledListRows(SqlConnection &db, std::optional<int> limit = std::nullopt);
    // The orders a page of memos in no folder can be read in: newest capture first, oldest
    // capture first, last change (the note file's, else the capture) first. Ties go by id.
    enum class ListPageOrder { newestCapture, oldestCapture, newestChange };
    // Up to limit light rows of the memos in no folder that come after `after` in order (from
    // the first when null), leaving out the ids in excluded. Reading on from the last row of
    // the previous page, a page neither repeats nor skips a row when others change meanwhile.
    // A row that cannot be decoded is passed over (logged once) and the page read on past it:
    // a page holds fewer than limit rows only when it is the last.
    static QList<Source> fetchUnfiledListPage(SqlConnection &db, ListPageOrder order,
                                              const Source *after, const QStringList &excluded,
                                              int limit);
    // Whether a comes before b in order as the pages give them: by the keys as stored (the change
    // time, the capture time), ties by id. A list that places a changed memo among the rows it
    // read keeps the pages' order, so the next page reads on from its last row.
    static bool comesBefore(ListPageOrder order, const Source &a, const Source &b);
    // Whether a list read brings each row's body head, or leaves it absent for bodyHeads() to
    // read for the rows that are shown (a list of 100 000 memos shows a few dozen).
    enum class BodyHead { read, left };
    // The same over every memo, filed or not, leaving none out but those that cannot be
    // decoded: a list read a page at a time, so the first rows are shown before the rest are
    // read and the queue is free between pages.
    static QList<Source> fetchListPage(SqlConnection &db, ListPageOrder order, const Source *after,
                                       int limit, BodyHead head = BodyHead::read);
    // The body heads of a list row (Source::bodyHead) of the memos with those ids, by id: none
    // for a memo without a body; an id without a memo is left out.
    static QHash<QString, std::optional<QString>> bodyHeads(SqlConnection &db, const QStringList &ids);
    // Light rows (as fetchListRows gives them: bodiesOmitted, so never saved) that carry the
    // heads of their bodies too: content, OCR text, transcript and note each hold at most
    // `characters` UTF-16 units of their beginning (cut on a character). For a search over the
    // bodies' beginnings (the palette's): a memo of millions of characters costs no more than its
    // heads, as they are read without loading the rest. rest follows "SELECT ... FROM source "
    // and headJoin() (conditions, order, limit) with its arguments; rowsRead counts the rows fetched and lastRow
    // gets the last one's row number, unreadable rows included.
    static QList<Source> fetchBodyHeadRows(SqlConnection &db, const QString &rest, const QVariantList &args,
                                           qsizetype characters, int *rowsRead = nullptr,
                                           qint64 *lastRow = nullptr);
    // How many memos the lists show: those in no folder, and those filed directly in each
    // folder (none for a folder without such memos). The ids in excluded are left out, and so
    // are the rows that cannot be decoded (DecodableRows), which every list passes over: a
    // count is the rows its list gives. Reads the indexes alone, never a memo's bodies.
    struct MemoCounts {
        int unfiled = 0;
        QHash<QString, int> byFolder;
    };
    static MemoCounts countShown(SqlConnection &db, const QStringList &excluded);
    // Its count of the memos in no folder alone.
    static int countUnfiled(SqlConnection &db, const QStringList &excluded);
    // How many memos each folder holds directly as stored, leaving out the ids in excluded but
    // not the rows that cannot be decoded: a first glance for a list whose rows come next (the
    // folder index alone, a fraction of countShown's pass over every memo).
    static QHash<QString, int> countByFolder(SqlConnection &db, const QStringList &excluded);
    // Up to limit light rows of the memos in no folder whose id sorts after afterId, by id: a
    // walk over all of them in pieces, in no order a list shows.
    // rowsRead counts the rows fetched and lastId is the last one's id, unreadable rows included,
    // so that a walk neither ends early nor stops at such a row.
    static QList<Source> fetchUnfiledListRowsAfterId(SqlConnection &db, const QString &afterId,
                                                     int limit, int *rowsRead = nullptr,
                                                     QString *lastId = nullptr);
    // The same over every memo, filed or not.
    static QList<Source> fetchListRowsAfterId(SqlConnection &db, const QString &afterId, int limit,
                                              int *rowsRead = nullptr, QString *lastId = nullptr);
    // The light rows of the memos filed directly in those folders, newest capture first.
    static QList<Source> fetchFolderListRows(SqlConnection &db, const QStringList &folders);
    // The light row with that id; none when there is none.
    static std::optional<Source> listRow(SqlConnection &db, const QString &id);
    // The ids, newest capture first, of the sources whose title, content, summary, OCR text,
    // transcript, note, window title or application contains text, ignoring case as
    // QString::contains does. Reads the bodies one row at a time and keeps none of them.
    static QStringList idsContaining(SqlConnection &db, const QString &text);
    // The row with that id; none when there is none.
    static std::optional<Source> source(SqlConnection &db, const QString &id);
    // Pending sources, oldest capture first, as light rows (fetchListRows' without body heads:
    // bodiesOmitted, so never saved whole; saveState() writes their state): a pending memo of
    // millions of characters costs no more than a short one.
    static QList<Source> fetchPending(SqlConnection &db, int limit);
    // The same, leaving out the ids in excluding (any number of them), so that a caller that
    // walks the pending rows in batches reaches the ones behind those it already took.
    static QList<Source> fetchPending(SqlConnection &db, int limit, const QStringList &excluding);
    // Whether any source is pending.
    static bool hasPending(SqlConnection &db);
    // Sources left in processing (in no particular order), as light rows too.
    static QList<Source> fetchProcessing(SqlConnection &db);
    // Whether the values of the columns (bodies: "content", "ocr_text", "transcript",
    // "user_note") of the source with that id hold more than limit UTF-16 units together, NULL
    // as none; none without such a source. Decided without loading the values (TextHeads): from
    // their stored sizes when those settle it, else by counting their bytes a piece at a time.
    static std::optional<bool> bodiesLongerThan(SqlConnection &db, const QString &id,
                                                const QStringList &columns, qsizetype limit);
    // The stored title_edited flag; false without a row or with NULL.
    static bool isTitleEdited(SqlConnection &db, const QString &id);
    // The revisions of a source, created_at descending; one whose snapshot file is gone cannot
    // be opened and is left out (start-up removes its row).
    static QList<SourceRevision> revisions(SqlConnection &db, const QString &sourceId,
                                          const QString &dataRoot);

    // ---- Row operations (inside a write) ---------------------------------------------------
    // Deletes the row and its keyword-index rows (KeywordTables); revisions, embeddings and wiki
    // memberships go through the cascading keys. No effect for an unknown id.
    static void deleteRow(SqlConnection &db, const QString &id);
    // Single-column updates; an id without a row is a silent no-op.
    static void updatePlacement(SqlConnection &db, const QString &id,
                                const std::optional<QString> &markdownPath,
                                const std::optional<QString> &folder);
    static void setFolder(SqlConnection &db, const QString &id, const std::optional<QString> &folder);
    static void setContent(SqlConnection &db, const QString &id, const QString &content);
    static void setMarkdownProgress(SqlConnection &db, const QString &id, qint64 done, qint64 total);

    // Pipeline saves: update every column except the user's content and the placement (and
    // except the title while the stored row says the user set it). The column list is read from
    // the schema on every call, so columns of later migrations are written too. When the stored
    // title was the user's, source afterwards carries the stored title and titleEdited true.
    // Throws the record-not-found error (inserting nothing, leaving source as it was) when the
    // row is gone.
    static void saveProcessed(SqlConnection &db, Source &source);
    // The same, but content and user_note are written as well.
    static void saveKeepingPlacement(SqlConnection &db, Source &source);
    // Writes only the processing state of source (statuses, attempts, error, progress): what
    // a state change of the queue alters. It lies in a table of its own (SourceStateTable), so
    // the memo's row, bodies and all, is neither read nor rewritten, and a light row
    // (bodiesOmitted) may be saved this way. Throws the record-not-found error when the row is
    // gone.
    static void saveState(SqlConnection &db, const Source &source);


private:
    static void savePipeline(SqlConnection &db, Source &source, bool keepUserContent);

    DatabaseQueue *m_dbQueue;
    DataLocations m_locations;
};

} // namespace quorlin::storage
