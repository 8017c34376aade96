#include "ui/window/chatscreen.h"
#include "ui/window/convosscreen.h"
#include "ui/window/homescreen.h"
#include "ui/window/memoriesscreen.h"
#include "ui/window/screenfactory.h"
#include "ui/window/wikilistscreen.h"

#include "app/appstate.h"
#include "app/editwatcher.h"
#include "capture/fileimporter.h"
#include "capture/memocomposermodel.h"
#include "storage/sourcerepository.h"
#include "ui/capture/memocomposerview.h"
#include "ui/detail/sourcedetailmodel.h"
#include "ui/detail/sourcedetailview.h"
#include "ui/window/promotionsheetopener.h"
#include "workspace/workspace.h"
#include "ui/wiki/wikidetailview.h"
#include "ui/wiki/wikipagemodel.h"

namespace quorlin::ui::window {

namespace {

// The wiki page over the application's repositories and re-synthesizer; the pane's handlers go
// back and push the memos and pages it opens.
QWidget *wikiDetailScreen(const ScreenContext &context)
{
    const storage::Wiki *page = context.route.wikiRecord();
    app::AppState *state = context.appState;
    Q_ASSERT(page); // every wiki page route holds its record
    wiki::WikiPageModel::Setup setup;
    setup.wikis = &state->wikiRepository();
    setup.sources = &state->sourceRepository();
    setup.unsavedEdits = &state->unsavedEdits();
    const QPointer<app::AppState> guarded(state);
    setup.resynthesizer = [guarded]() -> std::shared_ptr<quorlin::wiki::WikiResynthesizer> {
        return guarded ? guarded->wikiResynthesizer() : nullptr;
    };
    auto model = std::make_unique<wiki::WikiPageModel>(*page, std::move(setup));
    return new wiki::WikiDetailView(std::move(model), context.backLabel,
                                    {context.handlers.back, context.handlers.openWiki, context.handlers.openSource});
}

// The compose tab: the composer over the tab's draft. The queue is looked up at save time, since
// a tab opened during start-up may save after the queue exists.
QWidget *composeScreen(const ScreenContext &context)
{
    app::AppState *state = context.appState;
    quorlin::capture::MemoComposerModel::Setup setup;
    setup.chrome = quorlin::capture::ComposerChrome::tab;
    setup.draftId = context.route.text();
    const QPointer<app::AppState> guarded(state);
    setup.wakeQueue = [guarded] {
        if (guarded && guarded->processingQueue())
            quorlin::capture::wakeQueueOf(guarded->processingQueue().get())();
    };
    setup.recordUsage = state->usageRecorder();
    setup.onSaved = context.handlers.saved;
    setup.dismiss = context.handlers.dismiss;
    if (context.workspace)
        setup.drafts = &context.workspace->composerDrafts();
    auto *view = new captureui::MemoComposerView(state->sourceRepository(), std::move(setup));
    view->setFindScope(context.findScope);
    return view;
}

// The memo page, read afresh by id by the pane, over the application's repository, unsaved
// edits, processing queue of the moment and edit watcher.
QWidget *sourceScreen(const ScreenContext &context)
{
    const storage::Source *memo = context.route.sourceRecord();
    app::AppState *state = context.appState;
    Q_ASSERT(memo); // every memo route holds its record
    detail::SourceDetailModel::Setup setup;
    setup.repository = &state->sourceRepository();
    setup.unsavedEdits = &state->unsavedEdits();
    const QPointer<app::AppState> guarded(state);
    setup.queue = [guarded]() -> std::optional<detail::SourceDetailModel::QueueCalls> {
        return guarded ? detail::SourceDetailModel::queueCalls(guarded->processingQueue()) : std::nullopt;
    };
    auto model = std::make_unique<detail::SourceDetailModel>(*memo, std::move(setup));
    detail::SourceDetailView::Services services;
    services.back = context.handlers.back;
    services.findScope = context.findScope;
    services.trackEdit = [guarded](const QString &id, const QString &path) {
        if (guarded)
            guarded->editWatcher().track(id, path);
    };
    services.promote = [guarded, shown = *memo](QWidget *page) {
        if (guarded)
            showPromotionSheet({shown}, *guarded, page->window());
    };
    return new detail::SourceDetailView(std::move(model), context.backLabel, std::move(services));
}

} // namespace

// One line per screen, added by the screen's own change; a route without a line shows its
// recording stub. Keep the routes in their declaration order:
//   home        HomeView
//   compose     MemoComposerView
//   chat        ChatView
//   convos      ConversationListView
//   memories    MemoriesView
//   source      SourceDetailView
//   wiki        WikiListView
//   wikiDetail  WikiDetailView
void registerScreens(ScreenFactory &factory)
{
    factory.registerScreen(workspace::AppRoute::Kind::home, makeHomeScreen, homeScreenHandedOver);
    factory.registerScreen(workspace::AppRoute::Kind::compose, composeScreen);
    factory.registerScreen(workspace::AppRoute::Kind::chat, makeChatScreen);
    factory.registerScreen(workspace::AppRoute::Kind::convos, makeConversationListScreen);
    factory.registerScreen(workspace::AppRoute::Kind::memories, buildMemoriesScreen);
    factory.registerScreen(workspace::AppRoute::Kind::source, sourceScreen);
    factory.registerScreen(workspace::AppRoute::Kind::wiki, makeWikiListScreen, wikiListScreenHandedOver);
    factory.registerScreen(workspace::AppRoute::Kind::wikiDetail, wikiDetailScreen);
}

} // namespace quorlin::ui::window
