/*
 * Builds the home page from a setup of callbacks and tells a page already on screen that a prefill
 * has arrived. The text itself is pulled through takePrefill.
 */
#include "ui/window/screens/homescreen.h"

#include "app/shortcutcatalogue.h"
#include "ui/chat/homeview.h"
#include "ui/window/routing/screenservices.h"

namespace quorlin::ui::window {

QWidget *makeHomeScreen(const ScreenContext &context)
{
    ui::chat::HomeView::Setup setup;
    setup.loadSuggestions = context.services->home.loadSuggestions;
    setup.takePrefill = [handOver = context.handOver]() -> std::optional<QString> {
        // Reading empties the slot, so a second call gets nullopt until another prefill is handed
        // over.
        return handOver ? std::exchange(handOver->chatPrefill, std::nullopt) : std::nullopt;
    };
    setup.onSubmit = context.handlers.submit;
    setup.onOpenConversation = context.handlers.openConversation;
    setup.displayKeys = [](const QKeySequence &keys) { return app::ShortcutCatalogue::display(keys); };
    setup.quickFindKeys = app::ShortcutCatalogue::quickFind().display();
    return new ui::chat::HomeView(std::move(setup));
}

void homeScreenHandedOver(QWidget *screen)
{
    auto *view = qobject_cast<ui::chat::HomeView *>(screen);
    // For a hidden page or another screen type, this leaves the prefill in the hand-over.
    if (view && view->isVisible())
        view->prefillChanged();
}

} // namespace quorlin::ui::window
