#include "ui/window/shell/overlaylayer.h"

#include <QMouseEvent>
#include <QPainter>

namespace quorlin::ui::window {

OverlayLayer::OverlayLayer(QColor dimming, QWidget *parent) : QWidget(parent), m_dimming(dimming)
{
    hide();
}

void OverlayLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_dimming.alpha() > 0)
        painter.fillRect(rect(), m_dimming);
    if (paintFill)
        paintFill(painter);
}

void OverlayLayer::mousePressEvent(QMouseEvent *event)
{
    // Taken either way: nothing behind a layer is clickable through it.
    event->accept();
    if (onDimmingClicked)
        onDimmingClicked();
}

} // namespace quorlin::ui::window
