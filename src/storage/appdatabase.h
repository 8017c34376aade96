#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/databasequeue.h"
#include "storage/datalocations.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quorlin::storage {

// The database: one SQLite file ("quorlin.db" in the support folder of the DataLocations it is
// opened with) behind the one serial DatabaseQueue that every repository holds. Exactly one
// AppDatabase is opened per process, at start-up, on the GUI thread; dbQueue() may then be used
// from any thread.
class AppDatabase {
public:
    // ---- The database ----

    // Opens the database file at path (creating an empty one when missing) with foreign keys on,
    // and applies the missing schema migrations. Fails with the first error of the opening or
    // of a migration; a failed migration is rolled back, the ones before it stay applied, and
    // the file stays where it is.
    //
    // On a disk without room for the write-ahead log's shared memory ("-shm"), which SQLite
    // reports as an I/O error, it opens the file again for this program alone (FileSharing::alone),
    // so the library is read as before; such a database isShortOfSpace(). Its saves fail as a
    // full disk (DatabaseError::isFull) until room is made, and then go through. Where not even
    // the "-wal" can be made beside a file that has none, it reads the file as it stands
    // (FileSharing::asItStands); that database isShortOfSpace() too, and its saves fail as a full
    // disk until room is made: then the first write opens the file again for writing (as above:
    // shared, or alone) in place of the read-only connection and goes through
    // (DatabaseQueue::reopenForWritingWith).
    static Result<std::unique_ptr<AppDatabase>, DatabaseError> open(const QString &path);

    // The database at locations.databaseFile(): moves the older folder layout into place,
    // creates the support folder (a failure there ends the call before anything is opened),
    // creates the data folders (a failure there is only logged) and opens the file as open()
    // does.
    static Result<std::unique_ptr<AppDatabase>, DatabaseError>
    openDefault(const DataLocations &locations);

    // What openDatabaseRecovering() came back with. The caller decides by database alone.
    struct Opening {
        std::unique_ptr<AppDatabase> database; // null when no database could be opened
        QString movedAsideTo;                  // where a damaged file was set aside, else empty
        std::optional<DatabaseError> error;    // the corruption that was recovered from, or the
                                               // failure that left no database
    };

    // Opens the database of locations as openDefault() does. When SQLite reports the file as
    // corrupt or not a database, during the opening or during a migration, moves it and its
    // "-wal" and "-shm" companions aside to damagedFileName() in the same folder (moves that
    // fail are skipped; the damaged file is never deleted) and opens a fresh database in its
    // place. Any other failure leaves every file where it is. Never throws.
    //
    //   opened                         database,  no movedAsideTo, no error
    //   failure, not corruption        null,      no movedAsideTo, the failure
    //   corruption, fresh one opened   database,  movedAsideTo,    the corruption
    //   corruption, fresh one failed   null,      movedAsideTo,    the second failure
    static Opening openDatabaseRecovering(const DataLocations &locations);
    // The same for a database file at path, opened as open() does (no data folders).
    static Opening openDatabaseRecovering(const QString &path);

    // "quorlin-damaged-" + the UTC time in ISO 8601 with "Z" and every ":" replaced by "-" +
    // ".db", for example "quorlin-damaged-2025-03-04T05-06-07Z.db".
    static QString damagedFileName(const QDateTime &time);

    // True only for a database error whose primary result code is SQLITE_CORRUPT or
    // SQLITE_NOTADB; false for every other error.
    static bool isDatabaseCorruption(const QuorlinError &error);

    // Removes everything the system keeps on this machine: every entry of the data root and of
    // the support folder of locations (the folders themselves stay) except the model folder and
    // an entry that holds it (compared by whole path components, so "ModelsOld" goes), the
    // credentials "quorlin_session" and "openai_api_key", and every user setting. A step that
    // fails does not stop the others. Returns the paths of the entries (or folders that could
    // not be listed) that stayed; empty when everything went. Logs "All local data erased" at
    // the end, or what stayed. GUI thread; the caller quits right after.
    //
    // database, when given, is closed first (see close()), so no background writer can put a
    // row or a file back after the erasure.
    [[nodiscard]] static QStringList eraseAllLocalData(const DataLocations &locations,
                                                       AppDatabase *database);

    // The queue every repository holds. Fails every call with a "closed" error after close().
    DatabaseQueue &dbQueue() { return *m_dbQueue; }

    // Whether the disk had no room when the file was opened, so that it is held for this
    // program alone: no other connection (not even a readAside()) can read it meanwhile. Says
    // how the file was opened; it stays so once room is made.
    bool isShortOfSpace() const { return m_shortOfSpace; }

    // Whether this opening made the file: none was there (or an empty one), or a damaged one
    // was set aside for it. The rows then say nothing about the files already in the data root.
    bool isNewFile() const { return m_newFile; }

    // Registers a function that stops one background writer and returns only once it has
    // stopped (cancel its work, join or drain its thread). Every engine that writes to the
    // database or the data folders from a thread of its own must register here when it is
    // created; close() calls the functions, newest first, before closing the connection.
    // Any thread.
    void addStopHook(std::function<void()> stop);

    // Stops the registered background writers, then closes the connection once any call in
    // progress has finished. Later reads and writes fail. Calling it again does nothing.
    void close();

    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

private:
    AppDatabase(std::unique_ptr<DatabaseQueue> queue, bool shortOfSpace);
    static Opening openRecovering(
        const QString &path,
        const std::function<Result<std::unique_ptr<AppDatabase>, DatabaseError>()> &attempt);

    std::unique_ptr<DatabaseQueue> m_dbQueue;
    bool m_shortOfSpace = false;
    bool m_newFile = false;
    std::mutex m_hooksMutex;
    std::vector<std::function<void()>> m_stopHooks; // guarded by m_hooksMutex
};

} // namespace quorlin::storage
