#pragma once

#include "platform/apprequest.h"

#include <functional>

namespace quorlin::ui::window {

// What the menus and the tray ask of the window layer. The window manager fills every field
// but the updater's; the menus of a window outlive none of these.
//
// GUI thread only.
struct ShellCommands {
    // Asks the receiving window for the request; opens the main window when none is visible.
    std::function<void(const platform::AppRequest &)> routeRequest;
    // Whether a main-content window (the main one or a torn-off one) is on screen.
    std::function<bool()> hasVisibleMainWindow;
    // Shows, raises and activates the main window, visible or not.
    std::function<void()> openMainWindow;
    // Checks for a newer program; empty while no updater is configured (its row is disabled).
    std::function<void()> checkForUpdates;
    // Ends the program through the normal path (the session is saved on the way out).
    std::function<void()> quit;
};

} // namespace quorlin::ui::window
