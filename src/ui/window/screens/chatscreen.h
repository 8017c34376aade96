#pragma once

#include "ui/window/routing/screenfactory.h"

namespace quorlin::ui::window {

// The chat route's screen: a ChatView of the route's conversation over the application state,
// whose references open beside the pane.
QWidget *makeChatScreen(const ScreenContext &context);

} // namespace quorlin::ui::window
