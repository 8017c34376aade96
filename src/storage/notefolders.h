#pragma once

#include "platform/result.h"
#include "storage/datalocations.h"
#include "storage/storageerror.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorlin::storage {

class SourceRepository;

// The error of a note folder operation: one of the three folder failures, or the underlying
// file or database error.
class NoteFolderError : public QuorlinError {
public:
    enum class Failure {
        emptyName,  // the name cleans to nothing
        intoItself, // a folder moved into itself or one of its descendants
        missing,    // the folder's directory is not on disk
    };

    NoteFolderError() = default;
    NoteFolderError(Failure failure) : m_failure(failure) {} // NOLINT: a failure is an error
    NoteFolderError(StorageError error) : m_underlying(std::move(error)) {} // NOLINT

    // The folder failure; none for a file or database error.
    std::optional<Failure> failure() const { return m_failure; }
    // The file or database error; meaningful only when failure() is none.
    const StorageError &underlying() const { return m_underlying; }

    QString description() const override;

private:
    std::optional<Failure> m_failure;
    StorageError m_underlying;
};

// How a folder deletion ended: removed, or kept for a reason the user can act on.
class FolderDeletion {
public:
    enum class Outcome {
        removed,      // the directory and everything below it are gone
        foreignFiles, // the memos were lifted, but files the program does not know remain
        memosLeft,    // some memos could not be lifted; the folder stays around them
        failed,       // the memos could not be read, or the directory not removed
    };

    static FolderDeletion removed() { return FolderDeletion(Outcome::removed); }
    static FolderDeletion foreignFiles() { return FolderDeletion(Outcome::foreignFiles); }
    // why: the storage failure that kept the last of them in, when there was one; a lock or a
    // full disk is told with the count (the user can wait for it or make room).
    static FolderDeletion memosLeft(int count, std::optional<StorageError> why = std::nullopt);
    static FolderDeletion failed(NoteFolderError error);

    Outcome outcome() const { return m_outcome; }
    bool isRemoved() const { return m_outcome == Outcome::removed; }
    // memosLeft: how many memos stayed.
    int memosLeftCount() const { return m_memosLeft; }
    // The failure text for the user; empty when removed.
    QString description() const;

private:
    explicit FolderDeletion(Outcome outcome) : m_outcome(outcome) {}

    Outcome m_outcome;
    int m_memosLeft = 0;
    std::optional<StorageError> m_memosLeftWhy;
    NoteFolderError m_error;
};

// What NoteFolders::deleteFolders did.
struct FolderTreeDeletion {
    QStringList removedTree;      // the folders at or below the paths, as listed before
    QStringList gone;             // the paths no longer on disk afterwards
    std::optional<QString> error; // the last failure's text for the user (FolderDeletion)
};

// Memo folders: real directories under the notes folder, with no table of their own. A folder
// path is relative to the notes folder, names joined by "/" ("Work/Projects"); the top level has
// no path (none; an empty path also means the notes folder). Each operation keeps the
// directories, the note files in them and the rows' folder and markdown_path in step. Every
// database step is its own read or write; the disk step comes first.
//
// Threads: the calling thread (in practice the GUI thread); stateless.
class NoteFolders {
public:
    NoteFolders() = delete;

    // The last non-empty component ("Projects" of "Work/Projects"); the path itself without one.
    static QString leafName(const QString &path);
    // All non-empty components but the last; none with fewer than two.
    static std::optional<QString> parentPath(const QString &path);
    // Whether path is relative folder names joined by "/", none of them empty, "." or "..": a
    // path that cannot leave or bypass the notes folder.
    static bool isPlainFolderPath(const QString &path);
    // The folder path of a directory; none for the notes folder itself or outside it.
    static std::optional<QString> relativeFolderPath(const DataLocations &locations,
                                                     const QString &directory);
    // Every folder path on disk (hidden folders skipped), in ascending order.
    static QStringList listFolders(const DataLocations &locations);

    // Creates the folder name (cleaned) in parent, taking "name 2", "name 3", ... when the name
    // is taken by anything. Returns its path; fails with emptyName or the file error.
    static Result<QString, NoteFolderError> create(const DataLocations &locations,
                                                   const QString &name,
                                                   const std::optional<QString> &parent);

    // Files the memos into target (none: the top level), moving their note files along (never
    // replacing a file: "Idea.md", then "Idea (2).md", ...). A note file that carries another
    // memo's id stays where it is; only the folder changes then. Returns the ids that could not
    // be moved, in input order; their rows and files are as they were. lastFailure, when given,
    // receives the storage failure of the last memo not moved for one (left alone when none).
    static QStringList moveSources(const QStringList &ids, const std::optional<QString> &target,
                                   const SourceRepository &repository,
                                   std::optional<StorageError> *lastFailure = nullptr);

    // The first free folder path for name in parent: name, "name 2", "name 3", ... A path
    // differing from excluding only in letter case counts as free when nothing else holds it
    // (the file system tells "work" and "Work" apart).
    static QString uniqueName(const DataLocations &locations, const QString &name,
                              const std::optional<QString> &parent,
                              const std::optional<QString> &excluding = std::nullopt);

    // Moves the folder's directory from one path to another (never onto anything existing) and
    // rewrites the affected rows in one write. Fails with missing, the file error (nothing
    // changed), or the database error (directory moved back, no row changed).
    static Result<QString, NoteFolderError> relocate(const QString &from, const QString &to,
                                                     const SourceRepository &repository);
    // Moves the folder into destination (none: the top level) under a free name. Fails with
    // intoItself before touching anything, or as relocate.
    static Result<QString, NoteFolderError> move(const QString &path,
                                                 const std::optional<QString> &destination,
                                                 const SourceRepository &repository);
    // Renames the folder (name cleaned; a change of letter case only is allowed). Fails with
    // emptyName before touching anything, or as relocate.
    static Result<QString, NoteFolderError> rename(const QString &path, const QString &newName,
                                                   const SourceRepository &repository);

    // True when nothing but folders and ".DS_Store" files lies below directory.
    static bool isEffectivelyEmpty(const QString &directory);
    // Lifts the folder's memos (those of its sub-folders too) to its parent, then removes the
    // directory when nothing else is left in it. Says why a directory stays: memos that could
    // not be lifted (their count), the user's own files, a failed read of the memos (nothing
    // moved) or a failed removal (the file error). An empty path (the notes folder) fails as
    // missing and touches nothing.
    static FolderDeletion deleteFolder(const QString &path, const SourceRepository &repository);
    // Deletes each of paths as deleteFolder does, parents first, calling afterEach (when set)
    // after each. The work of a large folder takes seconds: for workers, never the GUI thread.
    static FolderTreeDeletion deleteFolders(const QStringList &paths, const SourceRepository &repository,
                                            const std::function<void()> &afterEach = {});
};

} // namespace quorlin::storage
