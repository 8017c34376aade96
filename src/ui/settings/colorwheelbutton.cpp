#include "ui/settings/colorwheelbutton.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/themedwidgets.h"

#include <QConicalGradient>
#include <QPainter>

namespace quorlin::ui::settings {

using design::AppTheme;

ColorWheelButton::ColorWheelButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    design::followTheme(this);
}

void ColorWheelButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(QPointF(1, 1), QSizeF(22, 22));
    QConicalGradient wheel(circle.center(), 90);
    const QList<QColor> stops{Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, QColor(128, 0, 128), Qt::red};
    for (qsizetype i = 0; i < stops.size(); ++i)
        wheel.setColorAt(qreal(i) / qreal(stops.size() - 1), stops[i]);
    painter.setBrush(wheel);
    painter.setPen(QPen(AppTheme::border.current(), 1));
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace quorlin::ui::settings
