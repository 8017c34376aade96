/*
 * Checks how the saved appearance mode and the desktop's own scheme combine into the light or dark
 * scheme in force, and how that reaches the application palette. The mode comes from the settings
 * by name, the desktop's scheme from a replaceable probe, and Appearance resolves the two and
 * signals a change. Tests inject a probe so that the result does not depend on the machine's
 * desktop.
 */
#include "ui/design/theme/appearance.h"

#include "designfixture.h"
#include "platform/settings.h"
#include "ui/design/theme/apptheme.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

TEST(AppearanceModeTest, NamesParseExactlyAndListInOrder)
{
    EXPECT_EQ(allAppearanceModes(),
              (QList<AppearanceMode>{AppearanceMode::system, AppearanceMode::light,
                                     AppearanceMode::dark}));
    for (AppearanceMode mode : allAppearanceModes())
        EXPECT_EQ(appearanceModeFromName(appearanceModeName(mode)), mode);
    EXPECT_EQ(appearanceModeName(AppearanceMode::dark), QStringLiteral("dark"));
    // Parsing is exact: no case folding and no trimming, so near misses yield no mode at all
    // rather than a guess.
    for (const char *text : {"Dark", "LIGHT", "", " dark", "dark ", "auto"})
        EXPECT_FALSE(appearanceModeFromName(QString::fromLatin1(text)).has_value()) << text;
}

using AppearanceTest = test::DesignFixture;

TEST_F(AppearanceTest, StoredModeForcesOrFollowsTheDesktop)
{
    // An explicit light or dark gives the same scheme on both desktops. Everything else, including
    // a missing key, a misspelt name or a number, behaves like "system" and takes the desktop's
    // scheme.
    const struct {
        const char *name;
        QVariant stored; // invalid: absent
        ColorScheme onLightDesktop;
        ColorScheme onDarkDesktop;
    } cases[] = {
        {"light", QStringLiteral("light"), ColorScheme::light, ColorScheme::light},
        {"dark", QStringLiteral("dark"), ColorScheme::dark, ColorScheme::dark},
        {"system", QStringLiteral("system"), ColorScheme::light, ColorScheme::dark},
        {"absent", QVariant(), ColorScheme::light, ColorScheme::dark},
        {"capitalised", QStringLiteral("Dark"), ColorScheme::light, ColorScheme::dark},
        {"empty", QStringLiteral(""), ColorScheme::light, ColorScheme::dark},
        {"number", QVariant(2), ColorScheme::light, ColorScheme::dark},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored.isValid())
            platform::Settings::setValue(appearanceModeKey, c.stored);
        else
            platform::Settings::remove(appearanceModeKey);
        for (ColorScheme desktop : {ColorScheme::light, ColorScheme::dark}) {
            // The lambda copies desktop, so the probe stays valid after this loop iteration ends.
            Appearance::shared().setPlatformProbe([desktop] { return desktop; });
            // Takes no argument: the mode has to come from the setting written above.
            applyAppearanceMode();
            const ColorScheme expected =
                desktop == ColorScheme::light ? c.onLightDesktop : c.onDarkDesktop;
            EXPECT_EQ(Appearance::shared().scheme(), expected);
            // The palette must be rebuilt along with the scheme. With "light" stored on a dark
            // desktop, Window has to be the light chrome colour, 0xF6F3F0.
            EXPECT_EQ(QApplication::palette().color(QPalette::Window),
                      AppTheme::chrome.resolved(expected).toColor());
            EXPECT_EQ(QApplication::palette().color(QPalette::Text),
                      AppTheme::textPrimary.resolved(expected).toColor());
        }
    }
}

TEST_F(AppearanceTest, SchemeChangedOnlyWhenTheSchemeChanges)
{
    QSignalSpy spy(&Appearance::shared(), &Appearance::schemeChanged);
    Appearance::shared().apply(AppearanceMode::light); // already light
    EXPECT_EQ(spy.count(), 0);
    Appearance::shared().apply(AppearanceMode::dark);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<ColorScheme>(), ColorScheme::dark);
    // From here the mode moves from dark to system, yet the resolved scheme stays dark. The signal
    // reports the scheme, not the mode, so nothing new is emitted.
    Appearance::shared().setPlatformProbe([] { return ColorScheme::dark; });
    Appearance::shared().apply(AppearanceMode::system); // the desktop is dark too
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(AppearanceTest, HighlightFollowsTheAccent)
{
    platform::Settings::setValue(AccentColorStore::settingsKey, 0x2255AA);
    // No apply call comes between the write and this check: changing the accent setting alone has
    // to refresh the palette.
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(0x22, 0x55, 0xAA));
}

TEST_F(AppearanceTest, OffscreenDesktopIsLight)
{
    // The probe by palette lightness, on the offscreen platform's light palette.
    Appearance::shared().setPlatformProbe({});
    // With the injected probe cleared, system mode has to use the built-in detection.
    Appearance::shared().apply(AppearanceMode::system);
    EXPECT_EQ(Appearance::shared().scheme(), ColorScheme::light);
}

} // namespace
} // namespace quorlin::ui::design
