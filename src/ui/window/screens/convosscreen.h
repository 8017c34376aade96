#pragma once

#include "ui/window/routing/screenfactory.h"

namespace quorlin::ui::window {

// The convos route's screen: every conversation over the application state, reloaded on the
// answer, deletion and rename events; a picked one and "새 대화" go to the pane's handlers.
QWidget *makeConversationListScreen(const ScreenContext &context);

} // namespace quorlin::ui::window
