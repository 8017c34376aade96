// The window's decisions without any widget: start values, the remembered settings page, which
// layer is drawn, the gate rule and the receiving window.
#include "platform/settings.h"
#include "support/datarootfixture.h"
#include "ui/window/shell/mainwindowstate.h"

#include <gtest/gtest.h>

namespace quorlin::ui::window {
namespace {

using Auth = services::AuthController::State;

class MainWindowStateTest : public quorlin::test::DataRootFixture {
protected:
    // The three null collaborators are enough here because the tests touch just plain fields,
    // stored settings and decisions computed from them.
    static MainWindowState made()
    {
        return MainWindowState(workspace::WindowId::main(), nullptr, nullptr, nullptr);
    }
};

TEST_F(MainWindowStateTest, StartsWithTheDocumentedValuesWhenNothingIsStored)
{
    const MainWindowState state = made();
    EXPECT_FALSE(state.hasCompletedOnboarding);
    EXPECT_EQ(state.lastSettingsPage, QStringLiteral("appearance"));
    EXPECT_FALSE(state.isDragOver);
    EXPECT_FALSE(state.statusToast);
    EXPECT_EQ(state.statusToastKind, design::QuorlinToast::Kind::success);
    EXPECT_EQ(state.processedCount, 0);
    EXPECT_FALSE(state.showPalette || state.showShortcuts || state.showIntroTour);
    EXPECT_TRUE(state.paletteQuery.isEmpty());
    EXPECT_FALSE(state.showOnboarding);
    // The two page fields differ on purpose: lastSettingsPage already names where settings would
    // open, while an empty settingsPage means they are closed.
    EXPECT_FALSE(state.settingsPage);
    EXPECT_FALSE(state.showsDatabaseRecovered);
    EXPECT_FALSE(state.isCovered());
}

TEST_F(MainWindowStateTest, StoredPageNamesReadBackOrFallBackToAppearance)
{
    // The match is exact and case-sensitive: "ai" is a page, but "AI" is unknown and falls back to
    // appearance, as do "Dark" and the empty string.
    const struct {
        const char *stored;
        SettingsPage page;
    } cases[] = {
        {"appearance", SettingsPage::appearance}, {"account", SettingsPage::account},
        {"shortcuts", SettingsPage::shortcuts},   {"appShortcuts", SettingsPage::appShortcuts},
        {"ai", SettingsPage::ai},                 {"permissions", SettingsPage::permissions},
        {"updates", SettingsPage::updates},       {"storage", SettingsPage::storage},
        {"Dark", SettingsPage::appearance},       {"", SettingsPage::appearance},
        {"AI", SettingsPage::appearance},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        platform::Settings::setValue(QStringLiteral("settingsLastPage"), QString::fromLatin1(c.stored));
        // Built after setValue, because lastSettingsPage is filled in during construction.
        MainWindowState state = made();
        // The field holds the resolved name, not the raw stored text: a stored "AI" reads back as
        // "appearance".
        EXPECT_EQ(state.lastSettingsPage, settingsPageName(c.page));
        // With nullopt the caller names no page, so the remembered one opens.
        state.openSettings(std::nullopt);
        EXPECT_EQ(state.settingsPage, c.page);
    }
}

TEST_F(MainWindowStateTest, OnlyTheBindingWritesTheRememberedPage)
{
    MainWindowState first = made();
    // An explicit page is shown but not remembered, so a jump to storage leaves the stored choice
    // alone.
    first.openSettings(SettingsPage::storage);
    EXPECT_EQ(first.settingsPage, SettingsPage::storage);
    EXPECT_FALSE(platform::Settings::contains(QStringLiteral("settingsLastPage")));
    // This is the write path of the binding: choosing a page here stores its name at once.
    first.writeSettingsPage(SettingsPage::ai);
    EXPECT_EQ(platform::Settings::value(QStringLiteral("settingsLastPage")).toString(), "ai");
    first.settingsPage.reset(); // closing keeps the key
    EXPECT_EQ(platform::Settings::value(QStringLiteral("settingsLastPage")).toString(), "ai");

    // Another window, or a later launch, opens on the page last chosen.
    MainWindowState second = made();
    // With settings closed the binding reports appearance, even though "ai" is stored; the
    // remembered page takes effect when settings are opened.
    EXPECT_EQ(second.boundSettingsPage(), SettingsPage::appearance);
    second.openSettings(std::nullopt);
    EXPECT_EQ(second.settingsPage, SettingsPage::ai);
    EXPECT_TRUE(second.isCovered());
}

TEST_F(MainWindowStateTest, OnlyTheFirstRequestedLayerIsDrawn)
{
    // The flags are independent and may all be set together. Precedence runs palette, shortcuts,
    // tour, so palette and tour without shortcuts still gives the palette.
    const struct {
        bool palette, shortcuts, tour;
        TopLayer shown;
    } cases[] = {
        {false, false, false, TopLayer::none},   {true, true, true, TopLayer::palette},
        {false, true, true, TopLayer::shortcuts}, {false, false, true, TopLayer::introTour},
        {true, false, true, TopLayer::palette},
    };
    for (const auto &c : cases) {
        MainWindowState state = made();
        state.showPalette = c.palette;
        state.showShortcuts = c.shortcuts;
        state.showIntroTour = c.tour;
        // The three flags are streamed so that a failure tells which row it came from.
        EXPECT_EQ(state.topLayer(), c.shown) << c.palette << c.shortcuts << c.tour;
    }
}

TEST_F(MainWindowStateTest, TheGateCoversUntilCompletedAndSignedIn)
{
    // The gate lifts for one combination: onboarding completed and signed in. An account without
    // an address (nullopt) still counts as signed in, while a sign-in under way (authorizing) does
    // not.
    const struct {
        bool completed;
        Auth auth;
        bool gate;
    } cases[] = {
        {false, Auth::signedIn(QStringLiteral("me@example.com")), true},
        {false, Auth::signedOut(), true},
        {true, Auth::signedIn(std::nullopt), false},
        {true, Auth::signedOut(), true},
        {true, Auth::authorizing(), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gateShown(c.completed, c.auth), c.gate) << c.completed << int(c.auth.kind);

    MainWindowState state = made();
    // The onboarding flag covers the window by itself, with no settings page or layer open.
    state.showOnboarding = true;
    EXPECT_TRUE(state.isCovered());
}

TEST_F(MainWindowStateTest, TheActiveWindowReceivesElseTheMainOne)
{
    // The rows amount to active || (!anyActive && main). A main window yields when another one is
    // active (second row), and a window's own active flag is enough even if anyActive is false
    // (last row).
    const struct {
        bool anyActive, active, main, receives;
    } cases[] = {
        {true, true, false, true},   {true, false, true, false}, {true, true, true, true},
        {false, false, true, true},  {false, false, false, false},
        {false, true, false, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isReceivingWindow(c.anyActive, c.active, c.main), c.receives)
            << c.anyActive << c.active << c.main;
}

} // namespace
} // namespace quorlin::ui::window
