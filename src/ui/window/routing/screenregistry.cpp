#include "ui/window/screens/chatscreen.h"
#include "ui/window/screens/convosscreen.h"
#include "ui/window/screens/homescreen.h"
#include "ui/window/screens/memoriesscreen.h"
#include "ui/window/routing/screenfactory.h"
#include "ui/window/screens/wikilistscreen.h"

#include "storage/sourcerepository.h"
#include "ui/capture/memocomposermodel.h"
#include "ui/capture/memocomposerview.h"
#include "ui/detail/sourcedetailmodel.h"
#include "ui/detail/sourcedetailview.h"
#include "ui/window/routing/screenservices.h"
#include "ui/wiki/promotionsheetdialog.h"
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
    Q_ASSERT(page); // every wiki page route holds its record
    auto model = std::make_unique<wiki::WikiPageModel>(*page, context.services->wikiPage);
    return new wiki::WikiDetailView(std::move(model), context.backLabel,
                                    {context.handlers.back, context.handlers.openWiki, context.handlers.openSource});
}

// The compose tab: the composer over the tab's draft.
QWidget *composeScreen(const ScreenContext &context)
{
    const ScreenServices::Compose &services = context.services->compose;
    quorlin::ui::captureui::MemoComposerModel::Setup setup = services.setup;
    setup.chrome = quorlin::ui::captureui::ComposerChrome::tab;
    setup.draftId = context.route.text();
    setup.onSaved = context.handlers.saved;
    setup.onSaveFailed = context.handlers.saveFailed;
    setup.dismiss = context.handlers.dismiss;
    if (context.workspace)
        setup.drafts = &context.workspace->composerDrafts();
    auto *view = new captureui::MemoComposerView(*services.sources, std::move(setup));
    view->setFindScope(context.findScope);
    return view;
}

// The memo page, read afresh by id by the pane.
QWidget *sourceScreen(const ScreenContext &context)
{
    const storage::Source *memo = context.route.sourceRecord();
    Q_ASSERT(memo); // every memo route holds its record
    const ScreenServices &made = *context.services;
    auto model = std::make_unique<detail::SourceDetailModel>(*memo, made.memo.model);
    detail::SourceDetailView::Services services = made.memo.view;
    services.back = context.handlers.back;
    services.findScope = context.findScope;
    services.promote = [promote = made.promote, shown = *memo](QWidget *page) { promote({shown}, page->window()); };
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
