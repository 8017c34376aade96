#pragma once

#include "ui/palette/paletteindexstore.h"
#include "ui/sidebar/sidebarservices.h"

#include <QUrl>

#include <functional>

namespace quorlin::app {
class AppState;
}
namespace quorlin::platform {
class DelayedCalls;
}

// The window's areas reach the application state only through what is made here from it.
namespace quorlin::ui::window {

// The palette's reads through the application's database and its pending deletion.
palette::PaletteIndexStore::Reads paletteReads(app::AppState &state);

// The sidebar's: the state's stores and commands; openFolder shows folders in the file manager.
// state must outlive the services' use.
sidebar::SidebarServices sidebarServices(app::AppState &state, platform::DelayedCalls *calls,
                                         design::OpenFolder openFolder);

} // namespace quorlin::ui::window
