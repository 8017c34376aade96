#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/datalocations.h"
#include "storage/source.h"
#include "storage/sourcepages.h"

#include <QString>

#include <optional>

namespace quorlin::storage {

class DatabaseQueue;
class SourceRepository;

// Renaming memos and their note files after their titles. The file moves without replacing
// anything, then the row follows; when the row cannot, the file moves back.
//
// Threads: any thread; a small value over the shared queue that takes no locks. Nothing orders
// two renames of the same memo; callers do not run them concurrently.
class SourceRenaming {
public:
    // Works on the memos and note files of repository.
    explicit SourceRenaming(const SourceRepository &repository);

    // Stores newTitle (trimmed) as the user's title, replaces a quick memo's leading "# "
    // heading, and renames the note file after it. None when the trimmed title is empty or no
    // such source exists; nothing changes then. The row is read and changed in one write, so a
    // save that came meanwhile keeps its text. Fails only with that write's error,
    // and nothing changes then either. A failed file rename is logged and leaves the old name.
    Result<std::optional<Source>, DatabaseError> rename(const QString &id,
                                                        const QString &newTitle) const;
    // Renames the note file after source's title in the folder where it lies (free-name rule);
    // a file that carries another memo's id is not this memo's to rename.
    // source's markdownPath changes only after the row was updated. Never fails; problems are
    // logged and leave the old file and row as they were.
    void renameMarkdownFile(Source &source) const;
    // The start-up pass: renames every note file whose name no longer matches its title, over
    // the memos read in pages of light rows; stops before the next page once isCancelled turns
    // true. Never fails; problems are logged. Not on the GUI thread.
    void renameFilesByTitle(const SourcePages::IsCancelled &isCancelled = {}) const;

private:
    enum class RenameOutcome { skipped, renamed, failed };
    RenameOutcome renameNoteFile(Source &source, const QString &failureMessage) const;

    DatabaseQueue *m_dbQueue;
    DataLocations m_locations;
};

} // namespace quorlin::storage
