/*
 * Builds the wiki list page and lets an existing one pick up a newly handed-over folder. The
 * shared model services are copied, completed with this pane's handlers and moved into a model
 * that the view receives.
 */
#include "ui/window/screens/wikilistscreen.h"

#include "platform/eventbus.h"
#include "ui/window/routing/screenfactory.h"
#include "ui/window/routing/screenservices.h"
#include "ui/wiki/wikilistview.h"

namespace quorlin::ui::window {

QWidget *makeWikiListScreen(const ScreenContext &context)
{
    const ScreenServices::WikiList &made = context.services->wikiList;
    quorlin::ui::wiki::WikiListModel::Services services = made.model;
    services.post = [](const QString &name) { platform::EventBus::instance().post(name); };
    services.openWiki = context.handlers.openWikiById;
    services.openInNewTab = [openInNewTab = context.handlers.openInNewTab](const storage::Wiki &wiki) {
        if (openInNewTab)
            openInNewTab(workspace::AppRoute::wikiDetail(wiki));
    };
    services.takePendingFolder = [handOver = context.handOver]() -> std::optional<QString> {
        // Taking the folder empties its slot, so it is delivered once; nullopt means none is
        // waiting.
        return handOver ? std::exchange(handOver->wikiFolder, std::nullopt) : std::nullopt;
    };
    // The repository pointer is dereferenced here, so it must be set before this screen is built.
    auto *model = new quorlin::ui::wiki::WikiListModel(*made.wikis, std::move(services));
    wiki::WikiListView::Callbacks callbacks{context.handlers.openWiki, context.handlers.createWiki};
    return new wiki::WikiListView(model, std::move(callbacks), made.recordUsage);
}

void wikiListScreenHandedOver(QWidget *screen)
{
    // A null pointer or another screen type fails the cast and nothing happens. Visibility is not
    // checked here.
    if (auto *page = qobject_cast<wiki::WikiListView *>(screen))
        page->applyPendingFolder();
}

} // namespace quorlin::ui::window
