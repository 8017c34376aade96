#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/databasequeue.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quorlin::storage {

// Where the system keeps its files, and (below) the database itself.
//
// The database: one SQLite file ("quorlin.db" in the support folder) behind the one serial
// DatabaseQueue that every repository holds. Exactly one AppDatabase is opened per process, at
// start-up, on the GUI thread; dbQueue() may then be used from any thread.
//
// The locations are computed once per process on first use from the environment
// ("QUORLIN_DATA_ROOT", "QUORLIN_MODELS_DIR"; an empty value counts as unset) and never change
// afterwards, so any thread may read them. Directory locations are absolute paths without a
// trailing slash.
class AppDatabase {
public:
    // The base of the data root and support folder: "QUORLIN_DATA_ROOT" when set; under tests the
    // sandbox "Quorlin-tests/<pid>" in the user's cache folder; otherwise empty (none).
    static QString baseOverride();
    // User-visible root of notes, wiki pages and captured files: base + "data", else
    // ~/Documents/Quorlin.
    static QString dataRoot();
    // The system's own bookkeeping (database, reports, counters): base + "support", else the
    // generic data folder + "Quorlin".
    static QString supportDirectory();
    // "QUORLIN_MODELS_DIR" when set, else "Models" in the default support folder; the data root
    // override and the test sandbox never move it.
    static QString modelsDirectory();

    static QString databaseURL();       // support/quorlin.db (a file)
    static QString reportsDirectory();  // support/reports
    static QString rawDirectory();      // data/raw
    static QString screenshotsDirectory(); // data/raw/screenshots
    static QString filesDirectory();    // data/raw/files
    static QString notesDirectory();    // data/notes
    static QString wikiDirectory();     // data/wiki
    static QString revisionsDirectory(); // data/.revisions
    static QString noteRevisionsDirectory(); // data/.revisions/notes
    static QString wikiRevisionsDirectory(); // data/.revisions/wiki
    static QString orphansDirectory();  // data/.orphans

    // notes + folder when folder is not empty (used unchanged, not cleaned), else notes.
    static QString notesFolderURL(const QString &folder);
    // wiki + cleanFolderName(folder) when that is not empty, else wiki.
    static QString wikiFolderURL(const QString &folder);
    // The location of a stored path: an absolute stored path is taken as it is (a file outside
    // the data root), a relative one is appended to the data root.
    static QString dataURL(const QString &storedPath);

    // Creates the missing folders of the data layout, in order: data root, support, raw,
    // raw/screenshots, raw/files, notes, wiki, .revisions, .revisions/notes, .revisions/wiki.
    // Something already at a path (even a plain file) counts as present. Fails with the first
    // folder that could not be made (later folders are not attempted).
    static Result<void, QString> ensureDataFolders();

    // Forgets the computed locations so the next read looks at the environment again. Tests
    // only: each test gets its own data root.
    static void resetLocationsForTesting();

    // ---- The database ----

    // Opens the database file at path (creating an empty one when missing) with foreign keys on,
    // and applies the missing schema migrations. Fails with the first error of the opening or
    // of a migration; a failed migration is rolled back, the ones before it stay applied, and
    // the file stays where it is.
    static Result<std::unique_ptr<AppDatabase>, DatabaseError> open(const QString &path);

    // The default database at databaseURL(): moves the older folder layout into place, creates
    // the support folder (a failure there ends the call before anything is opened), creates the
    // data folders (a failure there is only logged) and opens the file as open() does.
    static Result<std::unique_ptr<AppDatabase>, DatabaseError> openDefault();

    // What openDatabaseRecovering() came back with. The caller decides by database alone.
    struct Opening {
        std::unique_ptr<AppDatabase> database; // null when no database could be opened
        QString movedAsideTo;                  // where a damaged file was set aside, else empty
        std::optional<DatabaseError> error;    // the corruption that was recovered from, or the
                                               // failure that left no database
    };

    // Opens path (openDefault() when path is databaseURL()). When SQLite reports the file as
    // corrupt or not a database, during the opening or during a migration, moves it and its
    // "-wal" and "-shm" companions aside to damagedFileName() in the same folder (moves that
    // fail are skipped; the damaged file is never deleted) and opens a fresh database in its
    // place. Any other failure leaves every file where it is. Never throws.
    //
    //   opened                         database,  no movedAsideTo, no error
    //   failure, not corruption        null,      no movedAsideTo, the failure
    //   corruption, fresh one opened   database,  movedAsideTo,    the corruption
    //   corruption, fresh one failed   null,      movedAsideTo,    the second failure
    static Opening openDatabaseRecovering(const QString &path);

    // "quorlin-damaged-" + the UTC time in ISO 8601 with "Z" and every ":" replaced by "-" +
    // ".db", for example "quorlin-damaged-2025-03-04T05-06-07Z.db".
    static QString damagedFileName(const QDateTime &time);

    // True only for a database error whose primary result code is SQLITE_CORRUPT or
    // SQLITE_NOTADB; false for every other error.
    static bool isDatabaseCorruption(const QuorlinError &error);

    // Removes everything the system keeps on this machine: every entry of the data root and of
    // the support folder (the folders themselves stay) except the model folder and anything whose
    // path begins with its path, the credentials "quorlin_session" and "openai_api_key", and
    // every user setting. Each step that fails is skipped; nothing is reported. Logs
    // "All local data erased" at the end. GUI thread; the caller quits right after.
    //
    // database, when given, is closed first (see close()), so no background writer can put a
    // row or a file back after the erasure.
    static void eraseAllLocalData(AppDatabase *database);

    // The queue every repository holds. Fails every call with a "closed" error after close().
    DatabaseQueue &dbQueue() { return *m_queue; }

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
    explicit AppDatabase(std::unique_ptr<DatabaseQueue> queue);

    std::unique_ptr<DatabaseQueue> m_queue;
    std::mutex m_hooksMutex;
    std::vector<std::function<void()>> m_stopHooks; // guarded by m_hooksMutex
};

} // namespace quorlin::storage
