/*
 * Holds the decisions behind a window's overlays and settings pages, without touching a widget.
 * The constructor reads two stored values into memory; afterwards openSettings() only changes what
 * is shown, while writeSettingsPage() updates the shown page, the remembered name and the stored
 * key together.
 */
#include "ui/window/shell/mainwindowstate.h"

#include "platform/settings.h"
#include "ui/settings/settingspages.h"

namespace quorlin::ui::window {

QString settingsPageName(SettingsPage page)
{
    return settings::settingsPageInfo(page).name;
}

SettingsPage settingsPageFromName(const QString &name)
{
    // Byte for byte: "Dark" or "AI" are not pages.
    return settings::settingsPageNamed(name).value_or(SettingsPage::appearance);
}

MainWindowState::MainWindowState(const workspace::WindowId &windowId,
                                 workspace::WindowTabs *windowTabs, app::AppState *appState,
                                 workspace::Workspace *workspace)
    : windowId(windowId), windowTabs(windowTabs), appState(appState), workspace(workspace)
{
    reloadStoredValues();
}

TopLayer MainWindowState::topLayer() const
{
    // The order sets the priority: with the palette and the tour both flagged, the palette is
    // reported.
    if (showPalette)
        return TopLayer::palette;
    if (showShortcuts)
        return TopLayer::shortcuts;
    if (showIntroTour)
        return TopLayer::introTour;
    return TopLayer::none;
}

void MainWindowState::reloadStoredValues()
{
    hasCompletedOnboarding =
        platform::Settings::value(QString::fromLatin1(onboardingKey), false).toBool();
    // The round trip through the enum leaves a known page name in memory: a stored "Dark" becomes
    // the name of the appearance page, while the stored value itself stays untouched.
    lastSettingsPage = settingsPageName(settingsPageFromName(
        platform::Settings::value(QString::fromLatin1(settingsPageKey)).toString()));
}

void MainWindowState::writeSettingsPage(SettingsPage page)
{
    settingsPage = page;
    lastSettingsPage = settingsPageName(page);
    platform::Settings::setValue(QString::fromLatin1(settingsPageKey), lastSettingsPage);
}

void MainWindowState::openSettings(const std::optional<SettingsPage> &page)
{
    settingsPage = page ? *page : settingsPageFromName(lastSettingsPage);
}

bool gateShown(bool hasCompletedOnboarding, const services::AuthController::State &auth)
{
    return !hasCompletedOnboarding || !auth.isSignedIn();
}

bool isReceivingWindow(bool applicationHasActiveWindow, bool windowIsActive, bool isMainWindow)
{
    // The main window gets no preference here: while another window is active, it answers false.
    if (applicationHasActiveWindow)
        return windowIsActive;
    return isMainWindow || windowIsActive;
}

} // namespace quorlin::ui::window
