/*
 * Builds the chat pane's widget. The shared model setup is copied, completed with the route's
 * conversation id, the hand-over and the pane's handlers, then moved into a new model that goes to
 * the view.
 */
#include "ui/window/screens/chatscreen.h"

#include "ui/chat/chatview.h"
#include "ui/window/routing/screenservices.h"

namespace quorlin::ui::window {

QWidget *makeChatScreen(const ScreenContext &context)
{
    const ScreenServices::Chat &services = context.services->chat;
    quorlin::ui::chat::ChatScreenModel::Setup setup = services.model;
    setup.conversationId = context.route.text();
    // The question the route handed over, for this conversation only, taken once.
    setup.services.takePendingQuestion =
        [handOver = context.handOver](const QString &id) -> std::optional<quorlin::ui::chat::ChatScreenModel::PendingQuestion> {
        // A null hand-over and one with no question for this id both end as nullopt.
        const auto taken = handOver ? handOver->takeChatQuestion(id) : std::nullopt;
        if (!taken)
            return std::nullopt;
        return quorlin::ui::chat::ChatScreenModel::PendingQuestion{taken->first, taken->second};
    };
    setup.services.requestNewChat = context.handlers.newChat;
    setup.onOpenSource = context.handlers.openSource;
    setup.onOpenWiki = context.handlers.openWiki;
    auto model = std::make_unique<quorlin::ui::chat::ChatScreenModel>(std::move(setup));
    // Must run before the next line, which moves the model pointer away and leaves it empty.
    services.relayAnswerState(*model);
    return new ui::chat::ChatView(std::move(model), services.view);
}

} // namespace quorlin::ui::window
