#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/datalocations.h"
#include "storage/source.h"
#include "storage/sourcerevision.h"
#include "storage/storageerror.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::storage {

class DatabaseQueue;
class SourceRepository;
class SqlConnection;

// The note file of a memo and its revisions: writing (through the one NoteFileWriter),
// versioning, pruning, checkbox toggles and removing a deleted memo's files. Each database step
// is its own read or write on the queue; the file step always comes before the rows that point
// at it, and an old file is removed last.
//
// Threads: any thread; a small value over the shared queue. Note writes of one memo wait for
// each other (the page's hand edit and the queue's note run on different threads); nothing else
// orders two file operations on the same memo.
class SourceNoteFiles {
public:
    // Works on the memos and note files of repository.
    explicit SourceNoteFiles(const SourceRepository &repository);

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
    // writeMarkdown for a note made by the program, refused while keepStored (run on the stored
    // row's connection, before anything is written and again inside the write that stores the
    // row) says the stored note must stay: then nothing is written, source is unchanged and the
    // answer is false. Writes of one memo's note through these two functions never overlap, so
    // no other note write can land between that check and the store.
    Result<bool, StorageError> writeMarkdownUnless(const QString &text, Source &source, SourceRevisionReason reason,
                                                   const std::function<bool(SqlConnection &)> &keepStored) const;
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
    // snapshots and folders stay, and so does a note file that carries another memo's id, and
    // anything outside the data root.
    void removeFiles(const Source &source) const;
    // Deletes the memo sourceId as its row is now (a move since the caller read it may have
    // moved its note): the row in one write, then its files and revision snapshots. Returns the
    // wiki pages it was a member of, for the caller to recount; none when there was no row
    // (nothing deleted). A failed read or write deletes nothing.
    Result<std::optional<QStringList>, DatabaseError> deleteMemo(const QString &sourceId) const;

private:
    Result<void, StorageError> write(const QString &text, Source &source, SourceRevisionReason reason,
                                     std::optional<qint64> version, std::optional<QDateTime> updatedAt,
                                     const std::function<bool(SqlConnection &)> &keepStored, bool *kept) const;
    // The file of sourceId's row that a removal may touch: inside the data root, else none
    // (logged when something is there).
    std::optional<QString> insideDataRoot(const QString &storedPath, const QString &sourceId) const;

    DatabaseQueue *m_dbQueue;
    DataLocations m_locations;
};

} // namespace quorlin::storage
