/*
 * Holds one window's interface state and the rules that read it: which layer is on top, which
 * settings page opens, whether the gate is shown and which window receives a request. A settings
 * page is stored by its name, and one table maps names and pages both ways. The constructor loads
 * the stored values through reloadStoredValues(), and writeSettingsPage() updates memory and store
 * together.
 */
#include "ui/window/mainwindowstate.h"

#include "platform/settings.h"

#include <array>

namespace quorlin::ui::window {

namespace {

// These names are what the settings store holds: a renamed entry makes values saved under the old
// name read as "appearance".
constexpr std::array<std::pair<SettingsPage, const char *>, 8> pageNames{{
    {SettingsPage::appearance, "appearance"},
    {SettingsPage::account, "account"},
    {SettingsPage::shortcuts, "shortcuts"},
    {SettingsPage::appShortcuts, "appShortcuts"},
    {SettingsPage::ai, "ai"},
    {SettingsPage::permissions, "permissions"},
    {SettingsPage::updates, "updates"},
    {SettingsPage::storage, "storage"},
}};

} // namespace

QString settingsPageName(SettingsPage page)
{
    for (const auto &[known, name] : pageNames)
        if (known == page)
            return QString::fromLatin1(name);
    return QStringLiteral("appearance");
}

SettingsPage settingsPageFromName(const QString &name)
{
    // Byte for byte: "Dark" or "AI" are not pages.
    for (const auto &[page, known] : pageNames)
        if (name == QLatin1String(known))
            return page;
    return SettingsPage::appearance;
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
    // The order is the priority: with the palette and the shortcut sheet both open, the palette is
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
    // Name to page and back again turns a missing or unknown stored value into "appearance", so
    // lastSettingsPage holds a known name.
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
    // Leaves lastSettingsPage and the stored value as they are; writeSettingsPage() records a
    // choice.
    settingsPage = page ? *page : settingsPageFromName(lastSettingsPage);
}

bool gateShown(bool hasCompletedOnboarding, const services::AuthController::State &auth)
{
    return !hasCompletedOnboarding || !auth.isSignedIn();
}

bool isReceivingWindow(bool applicationHasActiveWindow, bool windowIsActive, bool isMainWindow)
{
    if (applicationHasActiveWindow)
        return windowIsActive;
    return isMainWindow || windowIsActive;
}

} // namespace quorlin::ui::window
