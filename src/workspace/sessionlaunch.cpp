#include "workspace/sessionlaunch.h"

#include "platform/whenfinished.h"
#include "platform/workpool.h"
#include "workspace/routeref.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace quorlin::workspace {

WindowTabs::RouteResolver recordRouteResolver(const storage::SourceRepository &sources,
                                              const storage::WikiRepository &wikis,
                                              const storage::ConversationRepository &conversations,
                                              const QString &notesFolder)
{
    return [&sources, &wikis, &conversations, notesFolder](const RouteRef &ref) {
        return ref.resolveOrFallback(sources, wikis, conversations, notesFolder);
    };
}

WindowTabs::RouteLookup recordRouteLookup(const storage::SourceRepository &sources,
                                          const storage::WikiRepository &wikis,
                                          const storage::ConversationRepository &conversations,
                                          const QString &notesFolder)
{
    return [&sources, &wikis, &conversations, notesFolder](const RouteRef &ref, QObject *context,
                                                           std::function<void(std::optional<AppRoute>)> done) {
        platform::whenFinished(QtConcurrent::run(&platform::workPool(),
                                                 [&sources, &wikis, &conversations, notesFolder, ref] {
                                                     return ref.resolveOrFallback(sources, wikis, conversations,
                                                                                  notesFolder);
                                                 }),
                               context, std::move(done));
    };
}

QList<WindowId> restoreSessionFile(Workspace &workspace, const QString &path,
                                   const WindowTabs::RouteResolver &resolve)
{
    const std::optional<SessionSnapshot> snapshot = readSessionFile(path);
    if (!snapshot)
        return {};
    return workspace.restore(*snapshot, resolve);
}

void saveSessionOnChange(Workspace &workspace, SessionStore &store)
{
    QPointer<Workspace> guardedWorkspace(&workspace);
    QPointer<SessionStore> guardedStore(&store);
    const auto scheduleSave = [guardedWorkspace, guardedStore] {
        if (!guardedWorkspace || !guardedStore)
            return;
        guardedStore->schedule([guardedWorkspace] {
            // The pending save is cancelled when the workspace goes, so it is still here.
            Q_ASSERT(guardedWorkspace);
            return guardedWorkspace->snapshot();
        });
    };
    workspace.setOnChange(scheduleSave);
    workspace.composerDrafts().setOnChange(scheduleSave);
    QObject::connect(&workspace, &QObject::destroyed, &store, &SessionStore::cancel);
}

void saveSession(const Workspace &workspace, SessionStore &store)
{
    store.flush(workspace.snapshot());
}

} // namespace quorlin::workspace
