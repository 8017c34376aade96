#pragma once

#include "platform/apprequest.h"
#include "services/authcontroller.h"
#include "ui/design/containers/quorlintoast.h"
#include "workspace/approute.h"
#include "workspace/screenwindow.h"
#include "workspace/windowid.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin::app {
class AppState;
}
namespace quorlin::workspace {
class Workspace;
class WindowTabs;
} // namespace quorlin::workspace

namespace quorlin::ui::window {

// The pages of the settings shell, in its page order; the names are what "settingsLastPage"
// stores.
// The settings pages, as requests name them.
using platform::SettingsPage;
QString settingsPageName(SettingsPage page);
// The page a stored name names; appearance for an unknown or empty name (an older or damaged
// value must not leave the shell without a page).
SettingsPage settingsPageFromName(const QString &name);

// Which of the palette, the shortcut sheet and the intro tour is drawn: the first true one.
enum class TopLayer { none, palette, shortcuts, introTour };

// The state each window's content starts with, kept per window; the two user-defaults values are
// read through platform::Settings when the state is made. The sidebar's recents are a stand-in
// here; the window's sidebar keeps its own layout and recents.
//
// GUI thread only; holds no widgets, so the decisions below are checked without a window.
struct MainWindowState {
    static constexpr const char *onboardingKey = "hasCompletedOnboarding";
    static constexpr const char *settingsPageKey = "settingsLastPage";

    MainWindowState(const workspace::WindowId &windowId, workspace::WindowTabs *windowTabs,
                    app::AppState *appState, workspace::Workspace *workspace);

    workspace::WindowId windowId;
    workspace::WindowTabs *windowTabs = nullptr;
    app::AppState *appState = nullptr;
    workspace::Workspace *workspace = nullptr;
    // What the routes opened in this window hand their screens until a screen takes it; shared
    // with the window's panes.
    std::shared_ptr<workspace::RouteHandOver> handOver = std::make_shared<workspace::RouteHandOver>();
    // Opens a torn-off window by id (the window manager's).
    std::function<void(const workspace::WindowId &)> openWindow;
    std::shared_ptr<workspace::ScreenWindow> hostWindow;
    bool isActive = false;
    bool isDragOver = false;
    std::optional<QString> statusToast;
    design::QuorlinToast::Kind statusToastKind = design::QuorlinToast::Kind::success;
    int processedCount = 0;
    std::optional<QString> processedTitle;
    bool toastTaskRunning = false;
    bool showPalette = false;
    QString paletteQuery;
    bool showShortcuts = false;
    bool showIntroTour = false;
    bool hasCompletedOnboarding = false;
    bool showOnboarding = false;
    std::optional<SettingsPage> settingsPage;
    QString lastSettingsPage;
    bool showsDatabaseRecovered = false;

    // Settings page shown, else the gate.
    bool isCovered() const { return settingsPage.has_value() || showOnboarding; }
    TopLayer topLayer() const;
    // Re-reads the two user-defaults values.
    void reloadStoredValues();
    // The page the settings binding reads: the shown page, else appearance.
    SettingsPage boundSettingsPage() const { return settingsPage.value_or(SettingsPage::appearance); }
    // The binding's write: shows page and remembers it under "settingsLastPage".
    void writeSettingsPage(SettingsPage page);
    // Opening without a page shows the remembered one; opening never writes the key.
    void openSettings(const std::optional<SettingsPage> &page);
};

// Whether the onboarding gate covers a window: until the onboarding was completed, always;
// afterwards whenever the user is not signed in (authorizing counts as not signed in).
bool gateShown(bool hasCompletedOnboarding, const services::AuthController::State &auth);

// Whether a window acts on requests and relayed notifications: the active window when the
// application has one, else the main window (or one that still reads active).
bool isReceivingWindow(bool applicationHasActiveWindow, bool windowIsActive, bool isMainWindow);

} // namespace quorlin::ui::window
