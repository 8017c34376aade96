#pragma once

#include "platform/result.h"

#include <QString>

namespace quorlin::storage {

// Where the system keeps its files, and (below) the database itself.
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
};

} // namespace quorlin::storage
