/*
 * Puts the painter into one shared fill state, then issues a single Qt draw call per shape.
 */
#include "ui/design/painted/paintshapes.h"

#include <QPainter>

namespace quorlin::ui::design {

namespace {

void prepareFill(QPainter &painter, const QColor &color)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen left on the painter would stroke the edge and make the shape larger.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
}

} // namespace

void fillEllipse(QPainter &painter, const QRectF &rect, const QColor &color)
{
    prepareFill(painter, color);
    painter.drawEllipse(rect);
}

void fillCircle(QPainter &painter, const QPointF &centre, qreal radius, const QColor &color)
{
    prepareFill(painter, color);
    painter.drawEllipse(centre, radius, radius);
}

void fillRoundedRect(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    prepareFill(painter, color);
    painter.drawRoundedRect(rect, radius, radius);
}

void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color)
{
    // A rect 40 wide and 10 high gets radius 5, so both ends are half circles.
    fillRoundedRect(painter, rect, rect.height() / 2, color);
}

} // namespace quorlin::ui::design
