#pragma once

#include "storage/conversation.h"
#include "storage/source.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;
#include <optional>

namespace quorlin::app {
class AppState;
class NoteFolderStore;
class UndoableDeletion;
} // namespace quorlin::app
namespace quorlin::platform {
class DelayedCalls;
}
namespace quorlin::storage {
class ConversationRepository;
class SourceRepository;
} // namespace quorlin::storage

namespace quorlin::ui::sidebar {

// What the sidebar reads and the commands it runs, handed in by the window: the shared stores and
// repositories, and the delete and rename commands of the application (undoable deletions,
// failure toasts). Everything given must outlive the sidebar.
//
// GUI thread only.
struct SidebarServices {
    app::NoteFolderStore *folders = nullptr;
    const storage::SourceRepository *sources = nullptr;
    const storage::ConversationRepository *conversations = nullptr;
    const app::UndoableDeletion *deletion = nullptr;
    platform::DelayedCalls *calls = nullptr; // null: the system's

    // The two reads of a memo tree reload: every memo whose folder is set (the empty text
    // included) and every memo in no folder, each newest capture first. A failed read gives no
    // rows (logged).
    std::function<QList<storage::Source>()> readFiledMemos;
    std::function<QList<storage::Source>()> readRootMemos;

    std::function<void(const storage::Conversation &)> deleteConversation;
    std::function<void(const storage::Conversation &, const QString &title)> renameConversation;
    std::function<void(const storage::Source &)> deleteMemo;
    // Renames at once; a blank or unchanged title writes nothing; failures show a toast.
    std::function<void(const storage::Source &, const QString &title)> renameMemo;
    // "새 폴더를 만들어 옮기기": the new folder under root, or none (the store's lastError says why).
    std::function<std::optional<QString>(const std::optional<QString> &root)> createFolderForMove;
    // Shows a folder in the file manager.
    std::function<void(const QUrl &)> openUrl;
    // The answers to the vanished-files alert: the store's deleteMissing with the wiki pages,
    // and its regenerateMissing with the processing queue (none while there is none yet).
    std::function<void()> deleteMissingMemos;
    std::function<void()> regenerateMissingMemos;
    // The window that has the keyboard now; unset: QApplication::activeWindow(). Only that
    // window's memo tree shows the folder alerts.
    std::function<QWidget *()> activeWindow;

    // The program's: the state's stores and commands; openUrl shows folders.
    static SidebarServices application(app::AppState &state, platform::DelayedCalls *calls,
                                       std::function<void(const QUrl &)> openUrl);
};

} // namespace quorlin::ui::sidebar
