/*
 * Pins the theme's design values and the small calculations around them. Adaptive tokens hold a
 * light and a dark ThemeColor and are resolved against a given scheme, or against the one in force
 * through current(). Fixed tokens have a single value, while the accent tokens are computed on
 * each call from the live accent. Tests that touch the accent or the scheme use DesignFixture,
 * since both are shared state; the rest read constants or fonts.
 */
#include "ui/design/theme/apptheme.h"

#include "designfixture.h"
#include "platform/settings.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

// One row of expected values for an adaptive token. Colours are 24-bit RGB, and opacity is kept
// apart from them as a fraction from 0 to 1.
struct TokenCase {
    const char *name;
    AdaptiveColor token;
    quint32 light;
    double lightOpacity;
    quint32 dark;
    double darkOpacity;
};

TEST(AppThemeTest, EveryAdaptiveTokenHasItsLightAndDarkValue)
{
    // Near-black base of many translucent light values; their dark counterparts mostly use white
    // instead. Each token differs in opacity, so both parts are compared.
    constexpr quint32 ink = 0x1C1917;
    const TokenCase cases[] = {
        {"surface", AppTheme::surface, 0xFFFFFF, 1, 0x1E1B19, 1},
        {"chrome", AppTheme::chrome, 0xF6F3F0, 1, 0x191614, 1},
        {"raisedSurface", AppTheme::raisedSurface, 0xFBF9F7, 1, 0x232019, 1},
        {"chipFill", AppTheme::chipFill, 0xF1EDE9, 1, 0x2B2623, 1},
        {"textPrimary", AppTheme::textPrimary, 0x1C1917, 1, 0xF2ECE7, 1},
        {"textSecondary", AppTheme::textSecondary, 0x6B625C, 1, 0xA79C94, 1},
        {"textTertiary", AppTheme::textTertiary, 0x7E746D, 1, 0x8A807A, 1},
        {"segmentSelectedFill", AppTheme::segmentSelectedFill, 0xFFFFFF, 1, 0x3A342F, 1},
        {"border", AppTheme::border, ink, 0.12, 0xFFFFFF, 0.10},
        {"dialogBorder", AppTheme::dialogBorder, 0x000000, 0.16, 0xFFFFFF, 0.12},
        {"hairline", AppTheme::hairline, ink, 0.075, 0xFFFFFF, 0.06},
        {"selectedFill", AppTheme::selectedFill, ink, 0.09, 0xFFFFFF, 0.10},
        {"selectedStroke", AppTheme::selectedStroke, ink, 0.09, 0xFFFFFF, 0.10},
        {"rowHoverFill", AppTheme::rowHoverFill, ink, 0.07, 0xFFFFFF, 0.09},
        {"subtleFill", AppTheme::subtleFill, ink, 0.055, 0xFFFFFF, 0.07},
        {"hoverFill", AppTheme::hoverFill, ink, 0.045, 0xFFFFFF, 0.055},
        {"faintFill", AppTheme::faintFill, ink, 0.035, 0xFFFFFF, 0.05},
        {"toggleTrack", AppTheme::toggleTrack, ink, 0.16, 0xFFFFFF, 0.18},
        {"toastBackground", AppTheme::toastBackground, ink, 0.92, 0x302A26, 0.95},
    };
    for (const TokenCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ThemeColor &light = c.token.resolved(ColorScheme::light);
        const ThemeColor &dark = c.token.resolved(ColorScheme::dark);
        EXPECT_EQ(light.rgb, c.light);
        // Exact comparison of doubles works here because both sides come from the same decimal
        // literal, with no arithmetic in between.
        EXPECT_EQ(light.opacity, c.lightOpacity); // exact, as written
        EXPECT_EQ(dark.rgb, c.dark);
        EXPECT_EQ(dark.opacity, c.darkOpacity);
    }
    // The two tokens are separate objects holding equal values. An alias would pass the second
    // check but fail this one.
    EXPECT_EQ(&AppTheme::selectedFill == &AppTheme::selectedStroke, false);
    EXPECT_EQ(AppTheme::selectedFill, AppTheme::selectedStroke);
}

TEST(AppThemeTest, FixedColoursTintsWeightsShadowsAndAnimations)
{
    // Backgrounds are translucent versions of a tint, such as 0x3B7FBF at 0.13 for selected text.
    // The note is the exception: its background shares the RGB of warningFill, 0xE8770F, at 0.15
    // instead of 0.14.
    const struct {
        const char *name;
        ThemeColor token;
        quint32 rgb;
        double opacity;
    } fixed[] = {
        {"success", AppTheme::success, 0x2FB350, 1},
        {"toastSuccess", AppTheme::toastSuccess, 0x5BD97A, 1},
        {"warning", AppTheme::warning, 0xB06A00, 1},
        {"warningFill", AppTheme::warningFill, 0xE8770F, 0.14},
        {"danger", AppTheme::danger, 0xD03A3A, 1},
        {"selectedText", AppTheme::sourceTint(storage::SourceType::selectedText), 0x3B7FBF, 1},
        {"selectedText bg",
         AppTheme::sourceTintBackground(storage::SourceType::selectedText), 0x3B7FBF, 0.13},
        {"screenshot", AppTheme::sourceTint(storage::SourceType::screenshot), 0x8065C9, 1},
        {"screenshot bg", AppTheme::sourceTintBackground(storage::SourceType::screenshot),
         0x8065C9, 0.14},
        {"note", AppTheme::sourceTint(storage::SourceType::note), 0xC0740B, 1},
        // The note's background is not its own tint.
        {"note bg", AppTheme::sourceTintBackground(storage::SourceType::note), 0xE8770F, 0.15},
        {"voice", AppTheme::sourceTint(storage::SourceType::voice), 0x3F8A4C, 1},
        {"voice bg", AppTheme::sourceTintBackground(storage::SourceType::voice), 0x3F8A4C, 0.14},
        {"file", AppTheme::sourceTint(storage::SourceType::file), 0x7C736B, 1},
        {"file bg", AppTheme::sourceTintBackground(storage::SourceType::file), 0x7C736B, 0.14},
    };
    for (const auto &c : fixed) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.token.rgb, c.rgb);
        EXPECT_EQ(c.token.opacity, c.opacity);
    }

    EXPECT_EQ(AppTheme::strongWeight, QFont::Bold);
    for (QFont::Weight w : {AppTheme::titleWeight, AppTheme::sectionWeight, AppTheme::labelWeight,
                            AppTheme::emphasisWeight})
        EXPECT_EQ(w, QFont::DemiBold);
    EXPECT_EQ(AppTheme::buttonWeight, QFont::Medium);
    EXPECT_EQ(AppTheme::rowTitleWeight, QFont::Medium);
    EXPECT_EQ(AppTheme::bodyWeight, QFont::Normal);

    const struct {
        AppTheme::Shadow shadow;
        double opacity, radius, y;
    } shadows[] = {{AppTheme::overlayShadow, 0.20, 16, 8},
                   {AppTheme::floatingShadow, 0.24, 13, 8},
                   {AppTheme::cardShadow, 0.03, 1, 1},
                   {AppTheme::knobShadow, 0.22, 1.5, 1}};
    for (const auto &s : shadows) {
        // Every shadow is pure black, and its strength comes from the opacity alone.
        EXPECT_EQ(s.shadow.color, (ThemeColor{0x000000, s.opacity}));
        EXPECT_EQ(s.shadow.radius, s.radius);
        EXPECT_EQ(s.shadow.x, 0);
        EXPECT_EQ(s.shadow.y, s.y); // positive: downward
    }

    // The control points belong to a cubic Bézier from (0,0) to (1,1). For {0,0}, {0.58,1},
    // progress 0.5 is reached at about t = 0.626, where the value is about 0.68; this is why the
    // midpoint check below can demand more than 0.6.
    const struct {
        AppTheme::Animation animation;
        int ms;
        QPointF c1, c2;
    } animations[] = {{AppTheme::standardAnimation, 240, {0, 0}, {0.58, 1}},
                      {AppTheme::fadeAnimation, 200, {0, 0}, {0.58, 1}},
                      {AppTheme::quickAnimation, 160, {0.42, 0}, {0.58, 1}}};
    for (const auto &a : animations) {
        EXPECT_EQ(a.animation.durationMs, a.ms);
        EXPECT_EQ(a.animation.control1, a.c1);
        EXPECT_EQ(a.animation.control2, a.c2);
        const QEasingCurve curve = a.animation.easingCurve();
        EXPECT_EQ(curve.type(), QEasingCurve::BezierSpline);
        EXPECT_NEAR(curve.valueForProgress(0), 0, 1e-9);
        EXPECT_NEAR(curve.valueForProgress(1), 1, 1e-9);
    }
    // Ease-out runs ahead of linear at the midpoint; ease-in-out is symmetric around it.
    EXPECT_GT(AppTheme::standardAnimation.easingCurve().valueForProgress(0.5), 0.6);
    // With control points (0.42,0) and (0.58,1), t = 0.5 gives x = 0.1575 + 0.2175 + 0.125 = 0.5
    // and also y = 0.5. The tolerance leaves room for the curve being solved numerically.
    EXPECT_NEAR(AppTheme::quickAnimation.easingCurve().valueForProgress(0.5), 0.5, 0.01);
}

TEST(AppThemeTest, AdaptiveUsesTheLow24BitsAndPutsTheDarkPairFirst)
{
    // The argument order is dark colour, dark opacity, light colour, light opacity, so swapping
    // the pairs would compile and silently exchange the schemes. Bits above 24 are dropped:
    // 0xFF123456 becomes 0x123456 and 0x1ABCDEF becomes 0xABCDEF.
    const AdaptiveColor color = AppTheme::adaptive(0xFF123456, 0.4, 0x1ABCDEF, 0.25);
    EXPECT_EQ(color.dark, (ThemeColor{0x123456, 0.4}));
    EXPECT_EQ(color.light, (ThemeColor{0xABCDEF, 0.25}));

    const QColor drawn = color.light.toColor();
    EXPECT_EQ(drawn.red(), 0xAB);
    EXPECT_EQ(drawn.green(), 0xCD);
    EXPECT_EQ(drawn.blue(), 0xEF);
    // QColor keeps alpha in 16 bits, so 0.25 comes back only approximately. The tolerance is still
    // tight enough to reject an alpha rounded to 8 bits: 64/255 is about 0.251.
    EXPECT_NEAR(drawn.alphaF(), 0.25, 1e-4);
}

using AppThemeAccentTest = test::DesignFixture;

TEST_F(AppThemeAccentTest, AccentTokensFollowTheLiveAccent)
{
    EXPECT_EQ(AppTheme::accent(), (ThemeColor{0xE8481F, 1}));
    // The soft fill is heavier in the dark scheme, 0.14 against 0.09 in the light one, with the
    // same accent RGB in both.
    EXPECT_EQ(AppTheme::accentSoftFill(), AppTheme::adaptive(0xE8481F, 0.14, 0xE8481F, 0.09));

    platform::Settings::setValue(AccentColorStore::settingsKey, 0x2255AA);
    // The tokens are functions rather than constants, so a new setting shows up on the next call.
    // A colour kept from an earlier call would not change.
    EXPECT_EQ(AppTheme::accent(), (ThemeColor{0x2255AA, 1}));
    EXPECT_EQ(AppTheme::accentSoftFill(), AppTheme::adaptive(0x2255AA, 0.14, 0x2255AA, 0.09));
    EXPECT_EQ(AppTheme::accentOutline(), AppTheme::adaptive(0x2255AA, 0.40, 0x2255AA, 0.32));
}

TEST_F(AppThemeAccentTest, AdaptiveColourResolvesAgainstTheSchemeInForce)
{
    Appearance::shared().apply(AppearanceMode::light);
    // current() takes no scheme and reads the shared Appearance, so the same token gives a
    // different colour after each apply.
    EXPECT_EQ(AppTheme::surface.current(), QColor(0xFF, 0xFF, 0xFF));
    Appearance::shared().apply(AppearanceMode::dark);
    EXPECT_EQ(AppTheme::surface.current(), QColor(0x1E, 0x1B, 0x19));
}

// lineHeight() returns the extra spacing to add, not the full height: the wanted height, multiple
// × size, minus the font's natural line spacing, with a floor of 0. If the natural spacing at size
// 14.5 were 17, a multiple of 1.55 would give 22.475 - 17 = 5.475.
TEST(AppThemeTest, LineHeightAddsWhatTheFontLacksAndNeverGoesNegative)
{
    for (qreal size : {11.0, 14.5, 30.0}) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSizeF(size);
        // Measured at run time because the natural spacing depends on the installed system font,
        // so no fixed number could be expected.
        const qreal natural = QFontMetricsF(font).lineSpacing();
        for (qreal multiple : {1.2, 1.55, 1.8}) {
            // Packs both loop values into one number for the failure message: size 14.5 with
            // multiple 1.55 reads as 1451.55.
            SCOPED_TRACE(size * 100 + multiple);
            EXPECT_DOUBLE_EQ(AppTheme::lineHeight(multiple, size),
                             std::max<qreal>(0, multiple * size - natural));
        }
        EXPECT_EQ(AppTheme::lineHeight(0.5, size), 0); // below the natural height
        EXPECT_GT(AppTheme::lineHeight(3.0, size), 0);
    }
}

} // namespace
} // namespace quorlin::ui::design
