#pragma once

#include "storage/sourcepages.h"

#include <QString>
#include <QStringList>

namespace quorlin::storage {

class SourceRepository;

struct NoteReconciliation {
    // Memos whose rows were pointed at their moved or renamed note files.
    int relinked = 0;
    // Memos whose note file is gone (not merely evicted to a cloud placeholder), newest capture
    // first.
    QStringList missing;
};

// Matches the note files under the notes folder with the rows by their source-id attribute:
// relinks memos whose files moved or were renamed, tags untagged files at a memo's recorded
// place, reports memos whose files are missing, and lifts file-less memos out of folders that
// no longer exist. Touches only markdown_path and folder, never a file's content; never deletes
// rows or files. A file carrying another existing memo's id is never re-tagged, so two memos
// never share one file. Never fails: a failed read changes nothing, a failed write is skipped
// and tried again on the next run.
//
// The rows are read in pages of light rows (SourcePages), never with their bodies. When
// isCancelled turns true the walk stops before its next page; what was matched until then stays,
// and missing lists only the memos seen.
//
// Threads: the calling thread, not the GUI thread; each row write is its own write on the queue.
NoteReconciliation reconcileNoteFiles(const SourceRepository &repository,
                                      const SourcePages::IsCancelled &isCancelled = {});

} // namespace quorlin::storage
