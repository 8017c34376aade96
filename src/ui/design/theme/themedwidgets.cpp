/*
 * Ties widgets and labels to the shared accent and scheme signals, and paints the card background
 * from the current theme.
 */
#include "ui/design/theme/themedwidgets.h"

#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/textcolorfollower.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace quorlin::ui::design {

void followTheme(QWidget *widget)
{
    // With the widget as receiver, Qt drops both connections when it is destroyed.
    QObject::connect(&AccentColorStore::shared(), &AccentColorStore::hexChanged, widget,
                     qOverload<>(&QWidget::update));
    QObject::connect(&Appearance::shared(), &Appearance::schemeChanged, widget,
                     qOverload<>(&QWidget::update));
}

void followTextColor(QLabel *label, std::function<QColor()> color)
{
    // The old follower goes first, or both would answer the same signals and write the same style
    // sheet.
    delete TextColorFollower::of(label);
    (new TextColorFollower(label, std::move(color)))->apply();
}

void paintCard(QPainter &painter, const QRectF &rect, qreal radius, const QColor &stroke)
{
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, AppTheme::raisedSurface.current());
    QPen pen(stroke, 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // drawPath also fills with the painter's brush, so a brush set by the caller would cover the
    // surface.
    painter.drawPath(path);
}

} // namespace quorlin::ui::design
