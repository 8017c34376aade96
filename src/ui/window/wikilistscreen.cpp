/*
 * Builds the wiki list page by wiring its model to the application's services through callbacks,
 * and passes a pending folder on to a page that already exists. The callbacks hold a plain pointer
 * to the application state, so the state must outlive the model that keeps them.
 */
#include "ui/window/wikilistscreen.h"

#include "app/appstate.h"
#include "app/rowactions.h"
#include "platform/eventbus.h"
#include "ui/window/screenfactory.h"
#include "ui/wiki/wikilistview.h"
#include "wiki/wikiresynthesizer.h"
#include "workspace/navigationrequests.h"

#include <QThreadPool>

namespace quorlin::ui::window {

QWidget *makeWikiListScreen(const ScreenContext &context)
{
    app::AppState *state = context.appState;
    quorlin::wiki::WikiListModel::Services services;
    services.hiddenWikiIds = [state] { return state->undoableDeletion().hiddenWikiIds(); };
    services.post = [](const QString &name) { platform::EventBus::instance().post(name); };
    services.deleteWithUndo = [state](const storage::Wiki &wiki) { app::deleteWikiWithUndo(wiki, *state); };
    services.openWiki = [state](const QString &id) { workspace::NavigationRequests::instance().openWiki(id); };
    services.openInNewTab = [](const storage::Wiki &wiki) { workspace::NavigationRequests::instance().openInNewTab(workspace::AppRoute::wikiDetail(wiki)); };
    // The re-synthesizer of the moment: none while start-up has not made one.
    services.resynthesize = [state](const QString &id, const QStringList &memos) {
        // Queued onto the state's thread, so wikiResynthesizer() is read there and after the
        // caller has returned. The work itself runs on a pool thread, where the captured
        // shared_ptr keeps the re-synthesizer alive even if the state drops it meanwhile.
        QMetaObject::invokeMethod(state, [state, id, memos] {
            if (std::shared_ptr<quorlin::wiki::WikiResynthesizer> resynthesizer = state->wikiResynthesizer())
                QThreadPool::globalInstance()->start([resynthesizer, id, memos] {
                    resynthesizer->resynthesize(id, memos, false);
                });
        }, Qt::QueuedConnection);
    };
    services.takePendingFolder = [handOver = context.handOver]() -> std::optional<QString> {
        // The exchange empties the slot, so a handed-over folder is taken once and a later call
        // gets nothing until another is set.
        return handOver ? std::exchange(handOver->wikiFolder, std::nullopt) : std::nullopt;
    };
    auto *model = new quorlin::wiki::WikiListModel(state->wikiRepository(), std::move(services));
    wiki::WikiListView::Callbacks callbacks{context.handlers.openWiki, context.handlers.createWiki};
    return new wiki::WikiListView(model, std::move(callbacks), state->usageRecorder());
}

void wikiListScreenHandedOver(QWidget *screen)
{
    // A null screen or one of another type fails the cast and is ignored.
    if (auto *page = qobject_cast<wiki::WikiListView *>(screen))
        page->applyPendingFolder();
}

} // namespace quorlin::ui::window
