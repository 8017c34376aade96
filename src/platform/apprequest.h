#pragma once

#include <optional>

namespace quorlin::platform {

// The sections of the settings page, in the order the page lists them.
enum class SettingsPage { appearance, account, shortcuts, appShortcuts, ai, permissions, updates, storage };

// The three tabs of the sidebar, in their order.
enum class SidebarDestination { convos, memories, wiki };

// What a part of the program that holds no window asks the receiving window to do, waiting
// until a window can (sent through AppCommands::request, carried out by the window's navigator).
// Equal when the case and its payload are.
//
// Threads: a value; any thread.
struct AppRequest {
    enum class Kind { settings, destination, newChat, commandPalette };

    Kind kind = Kind::newChat;
    std::optional<SettingsPage> page;  // settings only; none opens the page on no section
    SidebarDestination destination = SidebarDestination::convos; // destination only

    static AppRequest settings(std::optional<SettingsPage> page = std::nullopt)
    {
        return {Kind::settings, page, SidebarDestination::convos};
    }
    static AppRequest showDestination(SidebarDestination destination)
    {
        return {Kind::destination, std::nullopt, destination};
    }
    static AppRequest newChat() { return {Kind::newChat, std::nullopt, SidebarDestination::convos}; }
    static AppRequest commandPalette()
    {
        return {Kind::commandPalette, std::nullopt, SidebarDestination::convos};
    }

    // The payload of the other cases is not part of a request, so it is never compared.
    friend bool operator==(const AppRequest &a, const AppRequest &b)
    {
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Kind::settings:
            return a.page == b.page;
        case Kind::destination:
            return a.destination == b.destination;
        case Kind::newChat:
        case Kind::commandPalette:
            return true;
        }
        return true;
    }
};

} // namespace quorlin::platform
