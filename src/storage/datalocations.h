#pragma once

#include "platform/result.h"

#include <QString>

#include <optional>

namespace quorlin::storage {

// Where the system keeps its files: the user-visible data root (notes, wiki pages, captured
// files, revisions), the support folder (database, reports, counters) and the model folder.
// Built once at start-up (fromEnvironment) and handed to every repository, engine and service
// that touches a file, in the way a database is opened with its own name; tests build one on
// their temporary folder (underBase).
//
// A plain value: copies may be used from any thread. Every folder is an absolute path without a
// trailing slash.
class DataLocations {
public:
    // dataRoot, support and models are taken as given (cleaned); each must be absolute.
    DataLocations(const QString &dataRoot, const QString &support, const QString &models);

    // The layout below one base folder: base + "/data" and base + "/support"; models as given.
    static DataLocations underBase(const QString &base, const QString &models);

    // The locations of this user: "QUORLIN_DATA_ROOT" as the base when set (an empty value
    // counts as unset), else ~/Documents/Quorlin and the generic data folder + "/Quorlin";
    // "QUORLIN_MODELS_DIR" when set, else "Models" in the default support folder (the data-root
    // override never moves the models). Leaves nothing behind. Fails with one readable reason
    // when a variable holds a relative path or check() refuses the result.
    static Result<DataLocations, QString> fromEnvironment();

    // Refuses locations that cannot work, before anything is created: the data root, the support
    // folder or the model folder (or one of their parents) being something other than a folder,
    // a model folder that exists but cannot be read, and a data root or support folder in which
    // no folder can be made, unless it exists and only the disk's room is lacking (its library
    // is still read). Leaves nothing behind: writing is tried with an empty folder in the
    // nearest existing folder of each, removed at once.
    Result<void, QString> check() const;

    QString dataRoot() const { return m_dataRoot; }
    QString supportDirectory() const { return m_support; }
    QString modelsDirectory() const { return m_models; }

    QString databaseFile() const;           // support/quorlin.db
    QString reportsDirectory() const;       // support/reports
    QString rawDirectory() const;           // data/raw
    QString screenshotsDirectory() const;   // data/raw/screenshots
    QString filesDirectory() const;         // data/raw/files
    QString notesDirectory() const;         // data/notes
    QString wikiDirectory() const;          // data/wiki
    QString revisionsDirectory() const;     // data/.revisions
    QString noteRevisionsDirectory() const; // data/.revisions/notes
    QString wikiRevisionsDirectory() const; // data/.revisions/wiki
    QString orphansDirectory() const;       // data/.orphans

    // notes + "/" + folder when folder is not empty (used unchanged, not cleaned), else notes.
    QString notesFolder(const QString &folder) const;
    // wiki + "/" + cleanFolderName(folder) when that is not empty, else wiki.
    QString wikiFolder(const QString &folder) const;
    // The file a stored path names: an absolute stored path is taken as it is (a file outside
    // the data root), a relative one is appended to the data root.
    QString resolve(const QString &storedPath) const;
    // The file a stored path names when it lies inside the data root: the path is relative, has
    // no ".." part, and as much of it as exists leads, through any link, to a place inside the
    // data root. None otherwise (a dangling link too): what a file of another program may name is
    // never taken in, and a removal never reaches outside.
    std::optional<QString> resolveInside(const QString &storedPath) const;
    // The stored form of a file path: relative to the data root without a leading slash
    // ("notes/Work/Meeting.md"), or the full path when the file lies outside the data root. A
    // data root reached through a symbolic link is recognised by comparing canonical paths too.
    QString storedPath(const QString &file) const;

    // Creates the missing folders of the data layout, in order: data root, support, raw,
    // raw/screenshots, raw/files, notes, wiki, .revisions, .revisions/notes, .revisions/wiki.
    // Something already at a path (even a plain file) counts as present. Fails with the first
    // folder that could not be made (later folders are not attempted).
    Result<void, QString> ensureFolders() const;

    friend bool operator==(const DataLocations &, const DataLocations &) = default;

private:
    QString m_dataRoot;
    QString m_support;
    QString m_models;
};

} // namespace quorlin::storage
