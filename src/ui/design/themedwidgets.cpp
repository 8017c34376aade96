/*
 * Repaints widgets and recolours labels when the accent or scheme changes, and draws cards in the
 * current scheme's colours.
 */
#include "ui/design/themedwidgets.h"

#include "ui/design/accentcolorstore.h"
#include "ui/design/appearance.h"
#include "ui/design/apptheme.h"
#include "ui/design/textcolorfollower.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace quorlin::ui::design {

void followTheme(QWidget *widget)
{
    QObject::connect(&AccentColorStore::shared(), &AccentColorStore::hexChanged, widget,
                     qOverload<>(&QWidget::update));
    QObject::connect(&Appearance::shared(), &Appearance::schemeChanged, widget,
                     qOverload<>(&QWidget::update));
}

void followTextColor(QLabel *label, std::function<QColor()> color)
{
    // Deleting null does nothing, so a first call and a replacement take the same path.
    delete TextColorFollower::of(label);
    (new TextColorFollower(label, std::move(color)))->apply();
}

void paintCard(QPainter &painter, const QRectF &rect, qreal radius, const QColor &stroke)
{
    QPainterPath path;
    // The half-unit inset keeps the 1-unit stroke inside rect: an edge at 0 puts the path at 0.5
    // and the stroke from 0 to 1.
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, AppTheme::raisedSurface.current());
    QPen pen(stroke, 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawPath(path);
}

} // namespace quorlin::ui::design
