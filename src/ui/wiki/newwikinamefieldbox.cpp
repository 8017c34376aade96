/*
 * Paints the frame behind the name field, filling and outlining one shared rounded path.
 */
#include "ui/wiki/newwikinamefieldbox.h"

#include "ui/design/theme/apptheme.h"

#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::wiki {

using design::AppTheme;

void NewWikiNameFieldBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the 1-wide pen inside the edge; without it, half the stroke
    // would be cut off.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, AppTheme::subtleFill.current());
    painter.setPen(QPen(AppTheme::border.current(), 1));
    painter.drawPath(shape);
}

} // namespace quorlin::ui::wiki
