/*
 * Builds the conversation list from a model over the shared services and a setup of callbacks. A
 * picked row passes its conversation's id to the pane, while the new tab callback first turns the
 * id into a chat route.
 */
#include "ui/window/screens/convosscreen.h"

#include "app/shortcutcatalogue.h"
#include "ui/chat/conversationlistview.h"
#include "ui/window/routing/screenfactory.h"
#include "ui/window/routing/screenservices.h"

namespace quorlin::ui::window {

QWidget *makeConversationListScreen(const ScreenContext &context)
{
    const ScreenServices::Conversations &services = context.services->conversations;
    auto model = std::make_unique<quorlin::ui::chat::ConversationListModel>(services.model);
    services.relayEvents(*model);
    ui::chat::ConversationListView::Setup setup;
    // Copied out of context, so the callback below does not depend on that reference outliving
    // this call.
    const auto open = context.handlers.openConversation;
    setup.onSelect = [open](const storage::Conversation &conversation) {
        if (open)
            open(conversation.id);
    };
    setup.onNewChat = context.handlers.newChat;
    setup.onOpenInNewTab = [openInNewTab = context.handlers.openInNewTab](const QString &id) {
        if (openInNewTab)
            openInNewTab(workspace::AppRoute::chat(id));
    };
    setup.quickFindKeys = app::ShortcutCatalogue::quickFind().display();
    return new ui::chat::ConversationListView(std::move(model), std::move(setup));
}

} // namespace quorlin::ui::window
