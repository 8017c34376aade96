/*
 * Settles on light or dark and pushes the result to the application: style, then palette, then
 * schemeChanged. applyAppearanceMode() turns the stored setting into a mode for apply(), which
 * asks platformScheme() when the mode forces nothing. An accent change enters later, at
 * setPalette(), and leaves the scheme alone. m_scheme ties these together, so it must be set
 * before the palette is built or the signal sent.
 */
#include "ui/design/theme/appearance.h"

#include "platform/settings.h"
#include "platform/threading.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/quorlinstyle.h"

#include <QApplication>

namespace quorlin::ui::design {

Appearance &Appearance::shared()
{
    Q_ASSERT(isGuiThread());
    static Appearance *appearance = new Appearance;
    return *appearance;
}

Appearance::Appearance()
    : m_platformPalette(QGuiApplication::palette())
{
    // The highlight is the accent, so the palette follows it too.
    connect(&AccentColorStore::shared(), &AccentColorStore::hexChanged, this,
            [this] { setPalette(); });
}

void Appearance::apply(std::optional<AppearanceMode> mode)
{
    Q_ASSERT(isGuiThread());
    ColorScheme scheme = ColorScheme::light;
    if (mode == AppearanceMode::light)
        scheme = ColorScheme::light;
    else if (mode == AppearanceMode::dark)
        scheme = ColorScheme::dark;
    else
        scheme = platformScheme();
    // Compared before m_scheme is overwritten. As m_scheme starts as light, a first apply() that
    // settles on light emits no signal.
    const bool changed = scheme != m_scheme;
    m_scheme = scheme;
    // Before the palette: a new style would otherwise start from its own.
    installQuorlinStyle();
    // Done even when the scheme is unchanged, so the first apply() replaces the platform's palette
    // in every case.
    setPalette();
    if (changed)
        Q_EMIT schemeChanged(m_scheme);
}

void Appearance::setPlatformProbe(PlatformProbe probe)
{
    m_probe = std::move(probe);
}

ColorScheme Appearance::platformScheme() const
{
    if (m_probe)
        return m_probe();
    // Uses the palette saved at construction, because the application's current one is set by this
    // class and would only echo the last choice. A window lightness of 127 means dark, 128 light.
    return m_platformPalette.color(QPalette::Window).lightness() < 128 ? ColorScheme::dark
                                                                         : ColorScheme::light;
}

QPalette Appearance::palette(ColorScheme scheme)
{
    // Picks the token's half for the requested scheme, not the current one, so either palette can
    // be built at any time.
    const auto color = [scheme](const AdaptiveColor &token) {
        return token.resolved(scheme).toColor();
    };
    QPalette palette;
    palette.setColor(QPalette::Window, color(AppTheme::chrome));
    palette.setColor(QPalette::WindowText, color(AppTheme::textPrimary));
    palette.setColor(QPalette::Base, color(AppTheme::surface));
    palette.setColor(QPalette::AlternateBase, color(AppTheme::raisedSurface));
    palette.setColor(QPalette::ToolTipBase, color(AppTheme::raisedSurface));
    palette.setColor(QPalette::ToolTipText, color(AppTheme::textPrimary));
    palette.setColor(QPalette::PlaceholderText, color(AppTheme::textTertiary));
    palette.setColor(QPalette::Text, color(AppTheme::textPrimary));
    palette.setColor(QPalette::Button, color(AppTheme::raisedSurface));
    palette.setColor(QPalette::ButtonText, color(AppTheme::textPrimary));
    palette.setColor(QPalette::Light, color(AppTheme::surface));
    palette.setColor(QPalette::Midlight, color(AppTheme::raisedSurface));
    palette.setColor(QPalette::Mid, color(AppTheme::textTertiary));
    palette.setColor(QPalette::Dark, color(AppTheme::textSecondary));
    palette.setColor(QPalette::Shadow, QColor(Qt::black));
    palette.setColor(QPalette::BrightText, AppTheme::danger.toColor());
    // The accent is a single colour without light and dark halves, so it skips the resolving
    // lambda; its value is read anew on every call.
    palette.setColor(QPalette::Highlight, AppTheme::accent().toColor());
    palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
    palette.setColor(QPalette::Link, AppTheme::accent().toColor());
    // setColor() without a group writes all groups, so these three must follow the general calls
    // or be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, color(AppTheme::textTertiary));
    palette.setColor(QPalette::Disabled, QPalette::Text, color(AppTheme::textTertiary));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, color(AppTheme::textTertiary));
    return palette;
}

void Appearance::setPalette() const
{
    QApplication::setPalette(palette(m_scheme));
}

void applyAppearanceMode()
{
    const QVariant stored = platform::Settings::value(appearanceModeKey);
    // Only a text can name a mode; a number that happens to print as one does not.
    std::optional<AppearanceMode> mode;
    if (stored.metaType().id() == QMetaType::QString)
        mode = appearanceModeFromName(stored.toString());
    // An absent setting is an invalid QVariant, not a string, so mode stays empty and apply()
    // follows the desktop.
    Appearance::shared().apply(mode);
}

} // namespace quorlin::ui::design
