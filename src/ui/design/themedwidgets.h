#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace quorlin::ui::design {

// Repaints the widget whenever the accent or the colour scheme changes, for widgets that read
// both while painting.
void followTheme(QWidget *widget);

// A card: the rect inset half a point, rounded by `radius`, filled with the raised surface and
// outlined with a 1-point stroke in `stroke`. The painter should have antialiasing on.
void paintCard(QPainter &painter, const QRectF &rect, qreal radius, const QColor &stroke);

} // namespace quorlin::ui::design
