/*
 * Wires the home view to the app through callbacks that the view calls when it needs them.
 * Suggestions are read from the repositories anew on each call, and a prefill handed over by
 * another screen is taken at most once. homeScreenHandedOver() tells a home screen already on view
 * that a new prefill may be waiting.
 */
#include "ui/window/homescreen.h"

#include "app/appstate.h"
#include "app/shortcutcatalogue.h"
#include "app/undoabledeletion.h"
#include "storage/conversationrepository.h"
#include "storage/databasequeue.h"
#include "storage/wikirepository.h"
#include "ui/chat/homeview.h"

#include <QPointer>

namespace quorlin::ui::window {

QWidget *makeHomeScreen(const ScreenContext &context)
{
    app::AppState *state = context.appState;
    const QPointer<app::AppState> guarded(state);
    ui::chat::HomeView::Setup setup;
    // A list that cannot be read gives no card; the fixed prompts fill the places.
    setup.loadSuggestions = [guarded]() -> QList<quorlin::chat::HomeSuggestion> {
        // The callback can outlive the app state; the QPointer is then null and the suggestions
        // are built from no lists at all.
        if (!guarded)
            return quorlin::chat::HomeSuggestions::build(std::nullopt, std::nullopt, {}, QDateTime::currentDateTime());
        auto recent = guarded->conversationRepository().recent(storage::ConversationRepository::recentForHome);
        const storage::WikiRepository &wikis = guarded->wikiRepository();
        auto pages = wikis.dbQueue().read([](storage::SqlConnection &db) { return storage::WikiRepository::fetchAll(db); });
        // The two reads fail independently: if only the conversations cannot be read, the pages
        // still reach build(), and the other way round.
        return quorlin::chat::HomeSuggestions::build(
            recent ? std::optional(recent.value()) : std::nullopt, pages ? std::optional(pages.value()) : std::nullopt,
            guarded->undoableDeletion().hiddenConversationIds(), QDateTime::currentDateTime());
    };
    setup.takePrefill = [handOver = context.handOver]() -> std::optional<QString> {
        // The exchange empties the stored prefill as it is read, so a second call gets nothing.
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
    // A null screen or one of another type gives a null view and is ignored, as is a home view
    // that is not visible.
    auto *view = qobject_cast<ui::chat::HomeView *>(screen);
    if (view && view->isVisible())
        view->prefillChanged();
}

} // namespace quorlin::ui::window
