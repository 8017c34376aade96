/*
 * Puts together the chat screen for the conversation named by the route. The app state supplies
 * services and drafts, the context supplies the handlers and the hand-over, and the resulting
 * model is moved into the view that is returned.
 */
#include "ui/window/chatscreen.h"

#include "app/appstate.h"
#include "app/chatscreenservices.h"
#include "ui/chat/chatview.h"

namespace quorlin::ui::window {

QWidget *makeChatScreen(const ScreenContext &context)
{
    app::AppState *state = context.appState;
    quorlin::chat::ChatScreenModel::Setup setup;
    setup.conversationId = context.route.text();
    setup.services = app::chatScreenServices(*state);
    // The question the route handed over, for this conversation only, taken once.
    setup.services.takePendingQuestion =
        [handOver = context.handOver](const QString &id) -> std::optional<quorlin::chat::ChatScreenModel::PendingQuestion> {
        // Without a hand-over object, or with no question for this id, the model gets nothing.
        const auto taken = handOver ? handOver->takeChatQuestion(id) : std::nullopt;
        if (!taken)
            return std::nullopt;
        return quorlin::chat::ChatScreenModel::PendingQuestion{taken->first, taken->second};
    };
    setup.drafts = &state->chatDrafts();
    setup.onOpenSource = context.handlers.openSource;
    setup.onOpenWiki = context.handlers.openWiki;
    auto model = std::make_unique<quorlin::chat::ChatScreenModel>(std::move(setup));
    // Must come before the view is made: the move below leaves model empty.
    app::relayAnswerState(*state, *model);
    ui::chat::ChatView::Setup view;
    view.dataRoot = state->locations().dataRoot();
    // A copy, captured by value, so that the two loaders do not reach back into the app state when
    // they run later.
    const storage::DataLocations locations = state->locations();
    view.sourceMarkdown = [locations](const storage::Source &memo) { return memo.loadMarkdown(locations); };
    view.wikiMarkdown = [locations](const storage::Wiki &page) { return page.loadMarkdown(locations); };
    return new ui::chat::ChatView(std::move(model), view);
}

} // namespace quorlin::ui::window
