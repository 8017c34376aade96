#pragma once

#include "storage/conversation.h"
#include "storage/source.h"
#include "storage/wiki.h"
#include "ui/design/containers/folderreveal.h"
#include "ui/sidebar/sidebarmemomodel.h"
#include "workspace/approute.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace quorlin::app {
class AppUpdater;
class NoteFolderStore;
class UndoableDeletion;
} // namespace quorlin::app
namespace quorlin::platform {
class DelayedCalls;
}
namespace quorlin::storage {
class ConversationRepository;
class SourceRepository;
class SqlConnection;
class WikiRepository;
} // namespace quorlin::storage

namespace quorlin::ui::sidebar {

// What the sidebar reads and the commands it runs, handed in by the window: the shared stores and
// repositories, and the delete and rename commands of the application (undoable deletions,
// failure toasts). Everything given must outlive the sidebar.
//
// GUI thread only, except the memo, conversation and wiki reads and the wiki move (see there).
struct SidebarServices {
    app::NoteFolderStore *folders = nullptr;
    const storage::SourceRepository *sources = nullptr;
    // The conversation list reads its recent conversations and its search through it on a worker.
    const storage::ConversationRepository *conversations = nullptr;
    const app::UndoableDeletion *deletion = nullptr;
    platform::DelayedCalls *calls = nullptr; // null: the system's

    // The memo tree's reads (see SidebarMemoModel::Reads): work run with the database held, false
    // when it failed (logged); the light rows of those memos that still exist with the count of
    // memos in no folder, leaving out excluded, none when the read failed (logged). Called on a
    // worker thread.
    std::function<bool(const std::function<void(storage::SqlConnection &)> &work)> readMemos;
    std::function<std::optional<SidebarMemoModel::ChangedRows>(const QStringList &ids,
                                                               const QStringList &excluded)>
        readMemoRows;

    std::function<void(const storage::Conversation &)> deleteConversation;
    std::function<void(const storage::Conversation &, const QString &title)> renameConversation;
    std::function<void(const storage::Source &)> deleteMemo;
    // Renames at once; a blank or unchanged title writes nothing; failures show a toast.
    std::function<void(const storage::Source &, const QString &title)> renameMemo;
    // "새 폴더를 만들어 옮기기": the new folder under root, or none (the store's lastError says why).
    std::function<std::optional<QString>(const std::optional<QString> &root)> createFolderForMove;
    // Shows a folder in the file manager (app::openInFileManager in the program); a folder no
    // file manager took is told with its path (design::revealFolder).
    design::OpenFolder openFolder;
    // The answers to the vanished-files alert: the store's deleteMissing with the wiki pages,
    // and its regenerateMissing with the processing queue (none while there is none yet).
    std::function<void()> deleteMissingMemos;
    std::function<void()> regenerateMissingMemos;
    // The window that has the keyboard now; unset: QApplication::activeWindow(). Only that
    // window's memo tree shows the folder alerts.
    std::function<QWidget *()> activeWindow;

    // The wiki tab. The pages are read through wikis (every page, newest update first; none when
    // the read failed, logged). readWikis is called on a worker thread.
    const storage::WikiRepository *wikis = nullptr;
    std::function<std::optional<QList<storage::Wiki>>()> readWikis;
    // Moves a page into folder (none: out of every folder); the storage error when it cannot
    // (logged). Called on a worker thread.
    std::function<std::optional<QString>(const storage::Wiki &, const std::optional<QString> &folder)>
        moveWiki;
    std::function<void(const storage::Wiki &)> deleteWiki;
    // The folder the wiki list is to show once it appears.
    std::function<void(const QString &folder)> setPendingWikiFolder;
    // A row's "새 탭에서 열기": the route in a new tab of the window that holds the sidebar.
    std::function<void(const workspace::AppRoute &)> openInNewTab;
    // A folder row's "새 메모": a compose tab in that window whose memo is filed into folder.
    std::function<void(const QString &folder)> newMemo;
    // Files memos into a page off the GUI thread and tells the outcome in a toast; returns at
    // once (wikimemodrop.h).
    std::function<void(const storage::Wiki &, const QStringList &memoIds)> dropMemosOnWiki;
    // The update check whose offer the banner shows; none: no banner.
    app::AppUpdater *updater = nullptr;
};

} // namespace quorlin::ui::sidebar
