/*
 * Builds the sidebar's bundle of services from the application state: pointers to the shared
 * stores, and closures that read memos or run the application's delete, rename and folder
 * commands. No read or command runs while the bundle is built; each waits until its closure is
 * called. The closures refer back to state or its repository, so both must outlive every copy of
 * the bundle. Members not assigned here keep their defaults.
 */
#include "ui/sidebar/sidebarservices.h"

#include "app/appstate.h"
#include "app/rowactions.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "storage/databasequeue.h"
#include "storage/sourcerenaming.h"
#include "storage/sourcerepository.h"

namespace quorlin::ui::sidebar {

SidebarServices SidebarServices::application(app::AppState &state, platform::DelayedCalls *calls,
                                             std::function<void(const QUrl &)> openUrl)
{
    SidebarServices made;
    made.folders = &state.noteFolders();
    made.sources = &state.sourceRepository();
    made.conversations = &state.conversationRepository();
    made.deletion = &state.undoableDeletion();
    made.calls = calls;
    // The two reads capture this pointer by value, so they do not depend on made, a local that is
    // gone once the function returns.
    const storage::SourceRepository *sources = made.sources;
    made.readFiledMemos = [sources] {
        return valueOrLog(sources->dbQueue().read(&storage::SourceRepository::fetchByFolderTest),
                          QStringLiteral("Reading the filed memos"));
    };
    made.readRootMemos = [sources] {
        return valueOrLog(sources->dbQueue().read([](storage::SqlConnection &db) {
                              return storage::SourceRepository::fetchUnfiled(db);
                          }),
                          QStringLiteral("Reading the memos in no folder"));
    };
    made.deleteConversation = [&state](const storage::Conversation &conversation) {
        app::deleteConversationsWithUndo({conversation}, state);
    };
    made.renameConversation = [&state](const storage::Conversation &conversation,
                                       const QString &title) {
        app::renameConversation(conversation, title, state);
    };
    made.deleteMemo = [&state](const storage::Source &source) {
        app::deleteMemoWithUndo(source, state);
    };
    made.renameMemo = [&state](const storage::Source &source, const QString &title) {
        const QString trimmed = title.trimmed();
        // Compared after trimming and against the title on display: "   " becomes empty, and "
        // Plan " equals a shown "Plan", so neither reaches the database.
        if (trimmed.isEmpty() || trimmed == source.displayTitle())
            return;
        const auto renamed = storage::SourceRenaming(state.sourceRepository()).rename(source.id, trimmed);
        if (!renamed.ok()) {
            logWarning(QStringLiteral("Renaming memo %1: %2").arg(source.id, renamed.error().description()));
            app::postFailureToast(QStringLiteral("이름을 바꾸지 못했어요. 다시 해 주세요."));
            return;
        }
        // Reached only when the rename went through, so listeners hear of no failed one. The event
        // carries just the id, not the new title.
        platform::EventBus::instance().post(events::sourceRenamed, {{events::keys::id, source.id}});
    };
    made.createFolderForMove = [&state](const std::optional<QString> &root) {
        return app::createFolderForMove(root, state);
    };
    made.openUrl = std::move(openUrl);
    return made;
}

} // namespace quorlin::ui::sidebar
