#include "ui/window/chatscreen.h"
#include "ui/window/screenfactory.h"
#include "ui/window/wikilistscreen.h"

namespace quorlin::ui::window {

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
    factory.registerScreen(workspace::AppRoute::Kind::chat, makeChatScreen);
    factory.registerScreen(workspace::AppRoute::Kind::wiki, makeWikiListScreen);
}

} // namespace quorlin::ui::window
