/*
 * Paints a rounded row background directly on a widget and computes the fill colour a hovered row
 * should have.
 */
#include "ui/library/listrowpaint.h"

#include "ui/design/theme/apptheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace quorlin::ui::library {

using design::AppTheme;

void paintRounded(QWidget *widget, const QRectF &rect, qreal radius, const QColor &fill,
                  const QColor &stroke)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the 1-pixel outline on this path, so its outer edge lands on
    // rect instead of half a pixel outside it.
    shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, fill);
    if (stroke.alpha() > 0)
        painter.strokePath(shape, QPen(stroke, 1));
}

QColor withHover(QColor base, qreal hover)
{
    // The hover shade lies over the row's own fill.
    QColor shade = AppTheme::hoverFill.current();
    if (hover <= 0)
        return base;
    // Source-over blending: a shade alpha of 0.1 at hover 0.5 gives a = 0.05. Over an opaque base
    // the result stays at alpha 1; over a clear base it is the shade's own colour at 0.05.
    const qreal a = shade.alphaF() * hover;
    const qreal baseAlpha = base.alphaF();
    const qreal outAlpha = a + baseAlpha * (1 - a);
    // Both layers are fully clear, and mix would divide by zero.
    if (outAlpha <= 0)
        return base;
    const auto mix = [&](qreal s, qreal b) { return (s * a + b * baseAlpha * (1 - a)) / outAlpha; };
    return QColor::fromRgbF(float(mix(shade.redF(), base.redF())),
                            float(mix(shade.greenF(), base.greenF())),
                            float(mix(shade.blueF(), base.blueF())), float(outAlpha));
}

} // namespace quorlin::ui::library
