#pragma once

#include "platform/result.h"
#include "storage/storageerror.h"
#include "storage/wiki.h"
#include "storage/wikirepository.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::storage {

class SqlConnection;

// A typed wiki folder name as it is stored: spaces and tabs removed from both ends (line breaks
// stay, and are then refused).
QString trimmedWikiFolderName(const QString &typed);
// The problem of the trimmed name; none when it can be used.
std::optional<WikiFolderNameProblem> wikiFolderNameProblem(const QString &typed);

// Wiki folders: one level below "wiki/", named by the stored folder text. Moving a page's file
// between folders, renaming and removing folders, tidying emptied folders, and the start-up
// rename of page files after their titles.
//
// Threads: any thread; a small value over the repository's queue that takes no locks.
class WikiFolders {
public:
    explicit WikiFolders(WikiRepository repository) : m_repository(std::move(repository)) {}

    // The folder names in use: distinct non-empty stored folder values. Body.
    static QStringList distinctFolders(SqlConnection &db);
    // Moves the page with wiki's id into folder (trimmed of spaces and tabs; blank or none means
    // no folder), moving its file to a free name there. The stored row decides the folder it is
    // in and the file, and only folder, updatedAt and (when the file moved) markdownPath are
    // written, so the rest of wiki, which may be older than the row, is never written back. A
    // missing or unreadable file moves the row only. Moving to the folder it is in changes
    // nothing. A name with a wikiFolderNameProblem other than empty fails with
    // Kind::folderName before anything changes; a page without a row fails with a not-found
    // database error. On success wiki receives the stored row with the changes; on failure
    // wiki and the row are unchanged and a new file is removed again.
    Result<void, StorageError> setFolder(const std::optional<QString> &folder, Wiki &wiki) const;
    // Moves every page whose folder is exactly oldName to newName (trimmed); newName equal to
    // oldName does nothing. A newName with any wikiFolderNameProblem (blank included) fails
    // with Kind::folderName and moves nothing. Stops at the first other failure; pages moved
    // before it stay.
    Result<void, StorageError> renameFolder(const QString &oldName, const QString &newName) const;
    // Takes every page whose folder is exactly name out of its folder. Stops at the first
    // failure.
    Result<void, StorageError> removeFolder(const QString &name) const;
    // Removes folders directly inside "wiki/" whose name no page stores as its folder and that
    // hold nothing but ".DS_Store". Never fails.
    void removeEmptyFolders() const;
    // Start-up: renames page files whose names no longer follow their titles. Failures are
    // logged and skip the page.
    void renameFilesByTitle() const;

private:
    WikiRepository m_repository;
};

} // namespace quorlin::storage
