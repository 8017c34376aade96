/*
 * Converts theme colours to QColor, asking the shared Appearance for the scheme each time an
 * adaptive one is resolved.
 */
#include "ui/design/themecolor.h"

#include "ui/design/appearance.h"

namespace quorlin::ui::design {

QColor ThemeColor::toColor() const
{
    return QColor::fromRgbF(float(red()), float(green()), float(blue()), float(opacity));
}

QColor AdaptiveColor::current() const
{
    return resolved(Appearance::shared().scheme()).toColor();
}

} // namespace quorlin::ui::design
