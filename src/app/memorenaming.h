#pragma once

#include <QFuture>
#include <QString>

namespace quorlin::storage {
struct Source;
class SourceRepository;
} // namespace quorlin::storage

namespace quorlin::app {

// The title a rename of memo starts from and is compared with: its own title trimmed of white
// space and line breaks when that leaves text, else its display title.
QString memoTitleForRename(const storage::Source &memo);

// Renames memo to newTitle (trimmed) through storage::SourceRenaming and reports every outcome
// on the event bus: "sourceRenamed" {"id", "title"} on success; a failure toast (AppCommands)
// with "이 메모를 찾지 못해 이름을 바꾸지 못했어요" when no memo has its id any more, and with
// "이름을 바꾸지 못했어요. 다시 해 주세요." when the database fails (the memo keeps its title).
// An empty title, or one equal to memoTitleForRename(memo) (compared in NFC), is dropped
// silently: nothing is stored or posted, and the returned future has already finished.
//
// Threads: called on the GUI thread; the write runs on the work pool, and the returned
// future finishes once it is stored and announced. repository must outlive that.
QFuture<void> renameMemo(const storage::Source &memo, const QString &newTitle,
                         const storage::SourceRepository &repository);

} // namespace quorlin::app
