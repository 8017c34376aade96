/*
 * Paints the small mark at the end of an unfinished memo's row, either a still exclamation mark or
 * a turning arc. For the arc the constructor sets up an endless animation, which runs only while
 * the widget is shown; each new value asks for a repaint, and the repaint reads the angle back
 * from the animation.
 */
#include "ui/sidebar/sidebarmemostatusmark.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/sidebar/sidebarmemorow.h"

#include <QPainter>

namespace quorlin::ui::sidebar {

using design::AppTheme;

SidebarMemoStatusMark::SidebarMemoStatusMark(bool failed, QWidget *parent) : QWidget(parent), m_failed(failed)
{
    setFixedSize(14, 14);
    setToolTip(failed ? SidebarMemoRow::failedText : SidebarMemoRow::processingText);
    setAccessibleName(toolTip());
    if (!failed) {
        m_turn.setStartValue(0.0);
        m_turn.setEndValue(360.0);
        m_turn.setDuration(900);
        m_turn.setLoopCount(-1);
        connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
}

void SidebarMemoStatusMark::showEvent(QShowEvent *)
{
    if (!m_failed)
        m_turn.start();
}

void SidebarMemoStatusMark::hideEvent(QHideEvent *)
{
    // Stopping an animation that was never started does nothing, so the failed mark needs no test
    // here.
    m_turn.stop();
}

void SidebarMemoStatusMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_failed) {
        design::SymbolIcons::paint(painter, QRectF(rect()), 10, QStringLiteral("exclamationmark.circle"),
                                   AppTheme::danger.toColor());
        return;
    }
    // The mini spinner at 0.7: a 10-point ring, three quarters drawn.
    const QRectF ring = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
    const QColor color = AppTheme::textSecondary.current();
    painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts in sixteenths of a degree, anticlockwise, so the minus makes the arc turn
    // clockwise: at 90 degrees it starts at −1440. The span of 270 × 16 = 4320 stays the same.
    const int start = int(-m_turn.currentValue().toReal() * 16);
    painter.drawArc(ring, start, 270 * 16);
}

} // namespace quorlin::ui::sidebar
