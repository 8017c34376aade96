/*
 * Assembles the memo library screen. The library's shared setup is copied, then completed with
 * what belongs to this pane: the route's item, the search text, the hand-over and the handlers.
 * Model settings, row services and the promotion callback travel in that one setup, which is moved
 * into the view at the end. Toasts, shortcut keys and the event bus come from application-wide
 * objects instead.
 */
#include "ui/window/screens/memoriesscreen.h"

#include "app/browseropener.h"
#include "app/rowactions.h"
#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "platform/globalshortcuts.h"
#include "platform/shortcutnames.h"
#include "platform/storedchanges.h"
#include "ui/library/librarysearch.h"
#include "ui/library/memoriesview.h"
#include "ui/window/routing/screenfactory.h"
#include "ui/window/routing/screenservices.h"
#include "ui/wiki/promotionsheetdialog.h"

#include <QUrl>
#include <QUuid>

namespace quorlin::ui::window {

using library::MemoriesView;
using platform::EventBus;

QWidget *buildMemoriesScreen(const ScreenContext &context)
{
    const ScreenServices &made = *context.services;
    const workspace::LibraryItem *item = context.route.libraryItem();
    Q_ASSERT(item); // every library route holds its item
    EventBus &bus = EventBus::instance();

    MemoriesView::Setup setup = made.library.setup;
    setup.model.item = *item;
    // This screen's own deletion is hidden by every other list while its banner offers undo.
    setup.model.holdPendingIds = [hold = made.library.holdMemoIds, holder = QUuid::createUuid()](const QSet<QString> &ids) {
        // The holder id is created once per built screen and kept in the closure, so two memo
        // screens report their pending ids under different holders.
        hold(holder, ids);
    };
    setup.model.bus = &bus;
    setup.model.changes = &platform::StoredChanges::instance();
    setup.navigate = context.handlers.navigate;
    setup.searchText = context.librarySearch;
    setup.searchTextChanged = context.handlers.librarySearchChanged;
    setup.takeSelectionRequest = [handOver = context.handOver] {
        // Reading clears the flag, so one request starts selection once; a null hand-over gives
        // false.
        return handOver && std::exchange(handOver->startMemoSelection, false);
    };

    // A reference into setup, so the assignments below change what the view receives.
    library::MemoryListView::Services &services = setup.services;
    services.openSource = context.handlers.openSource;
    services.openInNewTab = [open = context.handlers.openInNewTab](const storage::Source &memo) {
        if (open)
            open(workspace::AppRoute::source(memo));
    };
    services.chat = context.handlers.chatAbout;
    services.openWiki = context.handlers.openWikiById;
    services.newMemo = context.handlers.newMemo;
    services.successToast = [](const QString &message) { platform::AppCommands::instance().showSuccessToast(message); };
    services.failureToast = [](const QString &message) { app::postFailureToast(message); };
    services.openFolder = &app::openInFileManager;
    services.rememberContextKeys = [] {
        // Looked up on each call, not captured at build time.
        return platform::GlobalShortcuts::keys(platform::shortcuts::rememberContext());
    };
    services.quickMemoryKeys = [] {
        return platform::GlobalShortcuts::keys(platform::shortcuts::quickMemory());
    };

    setup.promote = [promote = made.promote](QWidget *window, const QList<storage::Source> &memos,
                                             std::function<void(bool)> done) {
        // With window as the connection's context, done is no longer called on closed once window
        // is destroyed.
        QPointer<wiki::PromotionSheetDialog> sheet = promote(memos, window);
        if (sheet)
            QObject::connect(sheet, &wiki::PromotionSheetDialog::closed, window, std::move(done));
    };
    return new MemoriesView(std::move(setup));
}

} // namespace quorlin::ui::window
