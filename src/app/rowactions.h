#pragma once

#include "storage/conversation.h"
#include "storage/source.h"
#include "storage/wiki.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::app {

class AppState;

// The delete and rename commands that list rows of several screens share. Deletions go through
// the state's undoable deletion: the ids are hidden at once and the commit runs 6 s later unless
// undone; nothing is written before the commit. Each commit's storage work runs off the GUI
// thread on the state's storage, in the order given, and the ids stay hidden until it is back.
// Failures ask for a failure toast (AppCommands::showFailureToast) and, for deletions, log a
// line; the service then stops hiding the ids, so the rows come back at the lists' next reload.
//
// GUI thread only.

// Asks for a failure toast with message (AppCommands::showFailureToast).
void postFailureToast(const QString& message);

// "대화 N개를 삭제했어요" (N distinct ids). The commit cancels their running answers, deletes
// the rows off the GUI thread (the state's storage) and posts "conversationDeleted" with the deleted ids (a QStringList object). An empty
// list schedules nothing.
void deleteConversationsWithUndo(const QList<storage::Conversation> &conversations, AppState &state);
// "위키를 삭제했어요". The commit deletes the page's row, then its files, off the GUI thread;
// "wikiUpdated" either way.
void deleteWikiWithUndo(const storage::Wiki &wiki, AppState &state);
// Posts "sourceDeleted" at once, then schedules "메모 1개를 삭제했어요". The commit (off the GUI
// thread) deletes the row and then the memo's files, recounts the pages it belonged to
// ("wikiUpdated" once when any), and posts "sourceDeleted" again whatever the outcome.
void deleteMemoWithUndo(const storage::Source &source, AppState &state);
// Renames off the GUI thread (the state's storage): a title blank after trimming, or equal to the
// current one, writes nothing; "conversationRenamed" with "conversationId" after the save.
void renameConversation(const storage::Conversation &conversation, const QString &title, AppState &state);

// One entry of the move-to-folder submenu; the menu widget comes with the rows.
struct MemoMoveItem {
    enum class Kind { outOfFolders, folder, divider, newFolder };
    Kind kind = Kind::divider;
    QString title;                 // empty for a divider
    std::optional<QString> folder; // the target of folder; none for the others
    bool enabled = true;

    bool operator==(const MemoMoveItem &other) const = default;
};

// The submenu's title for count memos: "폴더로 옮기기", or "메모 N개를 폴더로 옮기기" from two on.
QString memoMoveMenuTitle(qsizetype count);
// The entries for count memos now in currentFolder (none: in no folder), over folders in the
// store's order: "폴더 밖으로" (only from a folder), each folder by its last component indented
// four spaces per level (the current one disabled when a single memo moves), and
// "새 폴더를 만들어 옮기기", dividers between the groups when there are folders.
QList<MemoMoveItem> memoMoveItems(qsizetype count, const std::optional<QString> &currentFolder,
                                  const QStringList &folders);
// The "새 폴더를 만들어 옮기기" choice: creates "새 폴더" (or the first free "새 폴더 2", ...) under
// root (none: the top level), reveals root, reloads the store with a notice and returns the new
// folder's path for the caller's move. On failure the store's lastError holds the reason and
// none is returned.
std::optional<QString> createFolderForMove(const std::optional<QString> &root, AppState &state);

} // namespace quorlin::app
