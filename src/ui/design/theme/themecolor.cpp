/*
 * Turns theme colours into QColor, choosing the light or dark value at the moment of the call, and
 * mixes two colours.
 */
#include "ui/design/theme/themecolor.h"

#include "ui/design/theme/appearance.h"

namespace quorlin::ui::design {

QColor ThemeColor::toColor() const
{
    return QColor::fromRgbF(float(red()), float(green()), float(blue()), float(opacity));
}

QColor AdaptiveColor::current() const
{
    return resolved(Appearance::shared().scheme()).toColor();
}

QColor blend(const QColor &from, const QColor &to, qreal t)
{
    // For example, 0.2 towards 0.6 at t 0.25 gives 0.3; t is not clamped here.
    auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

} // namespace quorlin::ui::design
