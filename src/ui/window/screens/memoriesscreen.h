#pragma once

class QWidget;

namespace quorlin::ui::window {

struct ScreenContext;

// The memo library screen of a memories route, wired to the application: the pane's handlers
// open memos and other items, the undoable deletion's hidden ids stay out of the list, searches
// by meaning go to the search engine of the moment, the promotion sheet opens over the window,
// new tabs, new memos (with their folder), chats and wiki pages by id go through the window's
// navigator (the pane's handlers), and toasts through the application's commands.
//
// GUI thread only.
QWidget *buildMemoriesScreen(const ScreenContext &context);

} // namespace quorlin::ui::window
