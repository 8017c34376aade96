/*
 * Fills its rectangle with a colour function's result. Both constructors end in that one function:
 * an adaptive colour is wrapped so that current() is read at each paint.
 */
#include "ui/design/containers/colorfill.h"

#include "ui/design/theme/themedwidgets.h"

#include <QPainter>

namespace quorlin::ui::design {

ColorFill::ColorFill(std::function<QColor()> color, QWidget *parent)
    : QWidget(parent), m_color(std::move(color))
{
    followTheme(this);
}

ColorFill::ColorFill(AdaptiveColor color, QWidget *parent)
    : ColorFill([color] { return color.current(); }, parent)
{
}

void ColorFill::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_color());
}

} // namespace quorlin::ui::design
