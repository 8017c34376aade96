#include "ui/settings/colorfill.h"

#include <QPainter>

namespace quorlin::ui::settings {

ColorFill::ColorFill(design::AdaptiveColor color, QWidget *parent) : QWidget(parent), m_color(color) {}

void ColorFill::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_color.current());
}

} // namespace quorlin::ui::settings
