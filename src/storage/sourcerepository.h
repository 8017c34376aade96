#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/datalocations.h"
#include "storage/source.h"
#include "storage/sourcerevision.h"
#include "storage/storageerror.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::storage {

class DatabaseQueue;
class SqlConnection;

// The one component that reads and writes rows of table "source", and the memo's files.
//
// Row operations are static and take the connection of a read or write that the caller opened
// (several may share one); they throw DatabaseError, which the queue turns into the failed
// Result (a write is then rolled back). File operations open their own reads and writes on the
// queue: disk and rows are never changed in one transaction. The file step comes first, then
// the rows; an old file is removed last and its failure ignored.
//
// Threads: any thread. The value holds only a reference to the shared queue and takes no locks.
// Nothing orders two file operations on the same memo; callers do not run them concurrently.
class SourceRepository {
public:
    // locations: where the note files and revision snapshots lie.
    SourceRepository(DatabaseQueue &queue, DataLocations locations)
        : m_queue(&queue), m_locations(std::move(locations))
    {
    }

    DatabaseQueue &dbQueue() const { return *m_queue; }
    const DataLocations &locations() const { return m_locations; }

    // What the user wrote into a memo: "content", "user_note".
    static const QStringList &userContentColumns();
    // Where the note file lives: "folder", "markdown_path".
    static const QStringList &placementColumns();
    // "title", "title_edited".
    static const QStringList &titleColumns();

    // ---- Row operations (inside a read) ----------------------------------------------------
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
    // The row with that id; none when there is none.
    static std::optional<Source> source(SqlConnection &db, const QString &id);
    // Pending sources, oldest capture first.
    static QList<Source> fetchPending(SqlConnection &db, int limit);
    // Sources left in processing (in no particular order).
    static QList<Source> fetchProcessing(SqlConnection &db);
    // The stored title_edited flag; false without a row or with NULL.
    static bool isTitleEdited(SqlConnection &db, const QString &id);
    // The revisions of a source, created_at descending.
    static QList<SourceRevision> revisions(SqlConnection &db, const QString &sourceId);

    // ---- Row operations (inside a write) ---------------------------------------------------
    // Deletes the row and its keyword-index rows ("source_fts"); revisions, embeddings and wiki
    // memberships go through the cascading keys. No effect for an unknown id.
    static void deleteRow(SqlConnection &db, const QString &id);
    // Single-column updates; an id without a row is a silent no-op.
    static void updatePlacement(SqlConnection &db, const QString &id,
                                const std::optional<QString> &markdownPath,
                                const std::optional<QString> &folder);
    static void setFolder(SqlConnection &db, const std::optional<QString> &folder, const QString &id);
    static void setContent(SqlConnection &db, const QString &content, const QString &id);
    static void setMarkdownProgress(SqlConnection &db, qint64 done, qint64 total, const QString &id);

    // Pipeline saves: update every column except the user's content and the placement (and
    // except the title while the stored row says the user set it). The column list is read from
    // the schema on every call, so columns of later migrations are written too. When the stored
    // title was the user's, source afterwards carries the stored title and titleEdited true.
    // Throws the record-not-found error (inserting nothing, leaving source as it was) when the
    // row is gone.
    static void saveProcessed(SqlConnection &db, Source &source);
    // The same, but content and user_note are written as well.
    static void saveKeepingPlacement(SqlConnection &db, Source &source);

    // ---- Note files and revisions ------------------------------------------------------------
    // Writes text as the memo's note: an unchanged text (canonically equivalent) only stores the
    // reason; otherwise the replaced non-empty text becomes a revision, the note file is written
    // (named after the title, in the stored folder) and tagged, and the row is updated. version
    // and updatedAt, when given, are used as they are (restoring a revision); else the next
    // version and now. On success source holds what was stored. On failure source is unchanged
    // and, once the new text is on disk but the rows could not be updated, the new file is
    // removed (or the old text put back when it was rewritten in place); a revision made before
    // the failure stays. A failure of the final pruning is returned although the note is stored.
    // A file at the recorded path that carries another memo's id is left untouched: the note is
    // then written under a free name, as if the memo had no file yet.
    Result<void, StorageError> writeMarkdown(const QString &text, Source &source,
                                             SourceRevisionReason reason,
                                             std::optional<qint64> version = std::nullopt,
                                             std::optional<QDateTime> updatedAt = std::nullopt) const;
    // One more than the greater of current and the source's highest revision version; at least 1.
    Result<qint64, DatabaseError> nextVersion(const QString &sourceId, qint64 current) const;
    // Keeps the 10 newest revisions; older ones lose their file (failures ignored) and row.
    Result<void, DatabaseError> pruneRevisions(const QString &sourceId) const;
    // Removes the snapshot file (failure ignored) and the row.
    Result<void, DatabaseError> deleteRevision(const SourceRevision &revision) const;
    // Stores a checkbox toggle in place: true when text differs from the note file only in
    // ticked boxes and was written (no revision, version kept, markdownUpdatedAt now); false
    // when the caller must save it the ordinary way (no path, unreadable file, other change, or
    // a file that carries another memo's id).
    // Fails with the file or database error once the toggle is recognised; when the row update
    // fails, the file gets its previous text back.
    Result<bool, StorageError> applyCheckboxToggle(const QString &text, Source &source) const;
    // Removes the memo's screenshot, file, audio and note files; never fails. Revision
    // snapshots and folders stay, and so does a note file that carries another memo's id.
    void removeFiles(const Source &source) const;

private:
    static void savePipeline(SqlConnection &db, Source &source, bool keepUserContent);

    DatabaseQueue *m_queue;
    DataLocations m_locations;
};

} // namespace quorlin::storage
