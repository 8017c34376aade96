/*
 * Computes the theme values that depend on an argument, the accent or a switch. The accent
 * functions read AccentColorStore at each call, so a caller that keeps a result must ask again
 * after the accent changes. Durations pass through durationMs(), where one process-wide flag can
 * turn them all to 0.
 */
#include "ui/design/theme/apptheme.h"

#include "ui/design/theme/accentcolorstore.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>

namespace quorlin::ui::design {

QEasingCurve AppTheme::Animation::easingCurve() const
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment runs from the implicit start (0, 0) to (1, 1), so progress begins at 0 and ends
    // at 1.
    curve.addCubicBezierSegment(control1, control2, QPointF(1, 1));
    return curve;
}

ThemeColor AppTheme::sourceTint(storage::SourceType type)
{
    switch (type) {
    case storage::SourceType::selectedText:
        return tintBlue;
    case storage::SourceType::screenshot:
        return tintPurple;
    case storage::SourceType::note:
        return tintOrange;
    case storage::SourceType::voice:
        return tintGreen;
    case storage::SourceType::file:
        return tintGrey;
    }
    // Reached only by a value outside the listed cases.
    return tintGrey;
}

ThemeColor AppTheme::sourceTintBackground(storage::SourceType type)
{
    switch (type) {
    case storage::SourceType::selectedText:
        return tintBlueBackground;
    case storage::SourceType::screenshot:
        return tintPurpleBackground;
    case storage::SourceType::note:
        return tintOrangeBackground;
    case storage::SourceType::voice:
        return tintGreenBackground;
    case storage::SourceType::file:
        return tintGreyBackground;
    }
    return tintGreyBackground;
}

AdaptiveColor AppTheme::adaptive(quint32 dark, double darkOpacity, quint32 light,
                                 double lightOpacity)
{
    // The parameters put dark first, but the pair is built light first. The mask drops bits above
    // the 24 colour bits.
    return {{light & 0xFFFFFF, lightOpacity}, {dark & 0xFFFFFF, darkOpacity}};
}

ThemeColor AppTheme::accent()
{
    return {AccentColorStore::shared().hex(), 1};
}

AdaptiveColor AppTheme::accentSoftFill()
{
    const quint32 hex = AccentColorStore::shared().hex();
    // Same hue in both schemes; only the opacity differs, 0.14 on dark and 0.09 on light.
    return adaptive(hex, 0.14, hex, 0.09);
}

AdaptiveColor AppTheme::accentOutline()
{
    const quint32 hex = AccentColorStore::shared().hex();
    return adaptive(hex, 0.40, hex, 0.32);
}

qreal AppTheme::lineHeight(qreal multiple, qreal fontSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(fontSize);
    const qreal natural = QFontMetricsF(font).lineSpacing();
    // Returns the extra space to add between lines, not the full height. For multiple 1.5 and size
    // 12 the target is 18; a natural spacing of 15 gives 3, and one of 20 gives 0 rather than a
    // negative.
    return std::max<qreal>(0, multiple * fontSize - natural);
}

namespace {
bool instantAnimationsOn = false; // GUI thread only
} // namespace

int AppTheme::durationMs(const Animation &animation)
{
    return instantAnimationsOn ? 0 : animation.durationMs;
}

void AppTheme::setInstantAnimations(bool instant)
{
    instantAnimationsOn = instant;
}

bool AppTheme::instantAnimations()
{
    return instantAnimationsOn;
}

} // namespace quorlin::ui::design
