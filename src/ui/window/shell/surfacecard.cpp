/*
 * Paints a rounded panel in the current surface colour, optionally with a soft drop shadow, and
 * keeps mouse presses to itself.
 */
#include "ui/window/shell/surfacecard.h"

#include "ui/design/theme/apptheme.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::window {

SurfaceCard::SurfaceCard(qreal radius, bool shadow, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    if (shadow) {
        auto *effect = new QGraphicsDropShadowEffect(this);
        effect->setColor(QColor(0, 0, 0, 64));
        effect->setBlurRadius(30);
        effect->setOffset(0, 12);
        setGraphicsEffect(effect);
    }
}

void SurfaceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The corners outside the path stay unpainted, so the shadow effect follows the rounded
    // outline.
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, design::AppTheme::surface.current());
}

void SurfaceCard::mousePressEvent(QMouseEvent *event)
{
    // QWidget's default handler ignores a press, which would pass it on to the parent.
    event->accept();
}

} // namespace quorlin::ui::window
