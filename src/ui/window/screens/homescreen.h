#pragma once

#include "ui/window/routing/screenfactory.h"

namespace quorlin::ui::window {

// The home route's screen: the ask page over the application state, its question and its
// continue card going to the pane's handlers.
QWidget *makeHomeScreen(const ScreenContext &context);
// A prefill handed over while the home screen shows goes into its question box.
void homeScreenHandedOver(QWidget *screen);

} // namespace quorlin::ui::window
