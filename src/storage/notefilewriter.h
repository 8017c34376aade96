#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/datalocations.h"
#include "storage/markdownfiles.h"
#include "storage/revisionfiles.h"
#include "storage/storageerror.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::storage {

class DatabaseQueue;
class SqlConnection;

// The one versioned writer of note files and wiki page files, and the one move of such a file.
// What differs between a memo's note and a wiki page (which row, which columns, which folder, how
// a file is tagged) is the small Policy the repository hands in; the order of the steps, the undo
// on failure and the revision snapshot are the same for both:
//
//   1. read the stored row (a failed read fails the write; nothing is touched)
//   2. same text as now: store what changes without a file, and stop
//   3. keep the replaced text as a revision snapshot with its row (the raw bytes when the file is
//      not UTF-8, so a note another editor saved in a legacy encoding is not lost); the same for
//      a recorded file whose owner cannot be told. A snapshot whose row is refused goes again
//   4. pick the file by the free-name rule
//   5. write it atomically and tag it
//   6. take the next version
//   7. save the row in one write
//   8. when 6 or 7 fail: undo 5 (a new file goes; a file rewritten in place gets its old bytes)
//   9. remove the old file when the name changed, and prune the revisions
//
// Threads: any thread; each database step is its own read or write on the queue, and the file
// step always comes before the rows that point at it. Holds no state of its own.
class NoteFileWriter {
public:
    // What step 1 found.
    struct StoredFile {
        bool hasRow = false;
        // The recorded file (absolute) when it is this record's own; none otherwise.
        std::optional<QString> file;
        // The recorded file (absolute) when it may hold this record's text or another record's
        // and nothing tells which: step 3 keeps its bytes as a snapshot of this record (unless
        // they are the new text), so neither text can be lost; it is never replaced or removed.
        std::optional<QString> unknownOwnerFile;
        qint64 version = 0; // the version of the text in file
        // When the text in file was written, as the stored row (else the caller's copy) says.
        std::optional<QDateTime> writtenAt;
    };

    // What step 3 gives the revision row of a snapshot just written.
    struct Snapshot {
        QString id;
        QString path;        // relative to the data root, as rows store it
        qint64 version = 0;  // StoredFile::version: the version of the text it keeps
        QDateTime createdAt; // StoredFile::writtenAt, else now
    };

    // The per-kind part of a write. Functions run inside a read or write take the connection and
    // throw DatabaseError.
    struct Policy {
        Policy(RevisionTable revisions, QString ownerId, std::optional<qint64> version)
            : revisions(revisions), ownerId(std::move(ownerId)), version(version)
        {
        }

        // The record's revision table and id: step 6 takes the next version from it (see
        // nextRevisionVersion), step 9 prunes it (see pruneRevisions).
        RevisionTable revisions;
        QString ownerId;
        // Step 6: the version to give the text, else the next one.
        std::optional<qint64> version;
        // Step 1, inside one read.
        std::function<StoredFile(SqlConnection &)> readStored;
        // Step 2, inside one write: the text is unchanged.
        std::function<void(SqlConnection &, const StoredFile &)> saveSameText;
        // Step 3: the folder of this record's snapshots.
        std::function<Result<QString, StorageError>()> revisionFolder;
        // Step 3, inside one write: inserts the revision row of the snapshot.
        std::function<void(SqlConnection &, const Snapshot &)> insertRevision;
        // Step 4: the file to write (absolute), creating its folder as the kind requires.
        std::function<Result<QString, StorageError>(const StoredFile &)> chooseFile;
        // Step 5: marks a written file as this record's; may be empty.
        std::function<void(const QString &file)> tagFile;
        // Step 7, inside one write: points the row at file (absolute) with version.
        std::function<void(SqlConnection &, const QString &file, qint64 version)> saveRow;
        // Called once the row describes the new text (step 2 or 7 committed), so the caller may
        // take over its copy; may be empty.
        std::function<void()> rowSaved;
    };

    NoteFileWriter(DatabaseQueue &queue, DataLocations locations)
        : m_dbQueue(&queue), m_locations(std::move(locations))
    {
    }

    // Runs the nine steps for text. On failure the file is as it was and the row unchanged; a
    // snapshot whose row was saved before the failure stays with it, one whose row was refused
    // is removed. A failed pruning is returned although the text and its row are stored. The policy's functions see the outcome of each step; the caller
    // commits its own copy of the row only on success.
    Result<void, StorageError> write(const QString &text, const Policy &policy) const;

    // The one move of a record's file: moves from to to without replacing anything there (a
    // no-replace move, creating to's folder), tags it, then runs pointRow inside one write. When
    // the row cannot follow, the file moves back and is tagged again. Fails with the move's or
    // the write's error; the file and the row are then as they were.
    Result<void, StorageError> relocate(const QString &from, const QString &to,
                                        const std::function<void(const QString &file)> &tagFile,
                                        const std::function<void(SqlConnection &)> &pointRow) const;

private:
    DatabaseQueue *m_dbQueue;
    DataLocations m_locations;
};

} // namespace quorlin::storage
