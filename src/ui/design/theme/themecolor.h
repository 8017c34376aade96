#pragma once

#include "ui/design/theme/colorscheme.h"

#include <QColor>

namespace quorlin::ui::design {

// One sRGB colour: 0xRRGGBB and an opacity kept as written (0.075 stays 0.075, which a QColor's
// 16-bit alpha would not). A component is its byte / 255.
//
// Any thread (a value).
struct ThemeColor {
    quint32 rgb = 0;      // only the low 24 bits are used
    double opacity = 1.0; // 0…1

    double red() const { return double((rgb >> 16) & 0xFF) / 255.0; }
    double green() const { return double((rgb >> 8) & 0xFF) / 255.0; }
    double blue() const { return double(rgb & 0xFF) / 255.0; }
    QColor toColor() const;

    friend bool operator==(const ThemeColor &, const ThemeColor &) = default;
};

// A colour with one value for the light scheme and one for the dark. It is resolved when drawn,
// so switching the scheme changes it without building it again.
//
// Any thread (a value); current() reads the scheme in force and is GUI thread only.
struct AdaptiveColor {
    ThemeColor light;
    ThemeColor dark;

    const ThemeColor &resolved(ColorScheme scheme) const
    {
        return scheme == ColorScheme::dark ? dark : light;
    }
    // The value for the scheme the application shows now (Appearance::scheme()).
    QColor current() const;

    friend bool operator==(const AdaptiveColor &, const AdaptiveColor &) = default;
};

// The colour a fraction t of the way from `from` to `to`, every channel and alpha mixed linearly
// (t 0 gives from, 1 gives to).
QColor blend(const QColor &from, const QColor &to, qreal t);

} // namespace quorlin::ui::design
