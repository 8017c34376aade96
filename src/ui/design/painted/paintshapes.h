#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace quorlin::ui::design {

// Hand-painted dots and rounded fills. Each turns antialiasing on, drops the pen and sets the
// brush to color, then fills; the painter keeps that state afterwards, since the callers go on
// drawing more shapes in the same style.

// The ellipse inside rect (a circle for a square rect).
void fillEllipse(QPainter &painter, const QRectF &rect, const QColor &color);
// The circle of radius around centre.
void fillCircle(QPainter &painter, const QPointF &centre, qreal radius, const QColor &color);
// rect with corners rounded by radius (at most half the shorter side).
void fillRoundedRect(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color);
// rect as a capsule: ends rounded by half its height.
void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color);

} // namespace quorlin::ui::design
