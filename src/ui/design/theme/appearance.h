#pragma once

#include "ui/design/theme/appearancemode.h"
#include "ui/design/theme/colorscheme.h"

#include <QObject>
#include <QPalette>

#include <functional>
#include <optional>

namespace quorlin::ui::design {

// The colour scheme the application shows. A stored "light" or "dark" mode forces it; any other
// mode follows the desktop, which Qt 6.4 reports only through its palette: the desktop is dark
// when the platform palette's window colour has a lightness below 128. The platform palette is
// taken when the instance is created, before this class sets the application palette.
//
// Applying a mode sets the application palette from the design tokens (and the accent as the
// highlight) and emits schemeChanged when the scheme differs; the first time, it also puts the
// design's style (QuorlinStyle) over the platform's. Adaptive colours resolve against scheme().
//
// Threads: GUI thread only. One instance per process (shared()), created on first use.
class Appearance : public QObject {
    Q_OBJECT

public:
    using PlatformProbe = std::function<ColorScheme()>;

    static Appearance &shared();

    ColorScheme scheme() const { return m_scheme; }
    bool isDark() const { return m_scheme == ColorScheme::dark; }

    // Applies a mode: light or dark force the scheme; system and none follow the platform probe.
    void apply(std::optional<AppearanceMode> mode);

    // Replaces how the desktop's scheme is found (tests; a null probe restores the palette
    // test). Takes effect at the next apply().
    void setPlatformProbe(PlatformProbe probe);

    // The application palette the scheme is drawn with.
    static QPalette palette(ColorScheme scheme);

Q_SIGNALS:
    void schemeChanged(quorlin::ui::design::ColorScheme scheme);

private:
    Appearance();
    ColorScheme platformScheme() const;
    void setPalette() const;

    QPalette m_platformPalette;
    PlatformProbe m_probe;
    ColorScheme m_scheme = ColorScheme::light;
};

// Reads "appearanceMode" from the settings and applies it (Appearance::apply). The launch calls
// it once, when the application is ready; the appearance settings call it after storing a new
// mode. An absent or unknown value ("Dark", "", a number) follows the desktop. GUI thread only.
void applyAppearanceMode();

} // namespace quorlin::ui::design
