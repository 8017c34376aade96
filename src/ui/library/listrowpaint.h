#pragma once

#include <QColor>
#include <QRectF>

class QWidget;

namespace quorlin::ui::library {

// The fills the list rows paint themselves. Any thread that may paint widget (GUI thread only).

// A rounded rectangle of radius inside rect, filled, and outlined in stroke unless it is clear.
void paintRounded(QWidget *widget, const QRectF &rect, qreal radius, const QColor &fill,
                  const QColor &stroke);
// base with the theme's hover shade laid over it at hover (0 to 1).
QColor withHover(QColor base, qreal hover);

} // namespace quorlin::ui::library
