#pragma once

#include <QColor>
#include <QRectF>

#include <functional>

class QLabel;
class QPainter;
class QWidget;

namespace quorlin::ui::design {

// Repaints the widget whenever the accent or the colour scheme changes, for widgets that read
// both while painting.
void followTheme(QWidget *widget);

// Gives label's text the colour color() yields, now and again whenever the colour scheme or the
// accent changes, so a page open during a switch looks like one opened after it. color is
// asked on the GUI thread while label lives. A later call replaces the earlier colour.
void followTextColor(QLabel *label, std::function<QColor()> color);

// A card: the rect inset half a point, rounded by `radius`, filled with the raised surface and
// outlined with a 1-point stroke in `stroke`. The painter should have antialiasing on.
void paintCard(QPainter &painter, const QRectF &rect, qreal radius, const QColor &stroke);

} // namespace quorlin::ui::design
