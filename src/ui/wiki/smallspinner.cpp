/*
 * Draws a three-quarter arc whose start angle follows an endless animation that runs only between
 * show and hide.
 */
#include "ui/wiki/smallspinner.h"

#include <QPainter>

namespace quorlin::ui::wiki {

SmallSpinner::SmallSpinner(QColor color, int side, QWidget *parent)
    : QWidget(parent), m_color(color), m_side(side)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(900);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void SmallSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn.start();
}

void SmallSpinner::hideEvent(QHideEvent *event)
{
    m_turn.stop();
    QWidget::hideEvent(event);
}

void SmallSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_side >= 24 ? 3 : 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The inset keeps the pen's width inside the widget.
    const QRectF arc = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
    // drawArc() counts in sixteenths of a degree, anticlockwise when positive. The minus makes the
    // arc turn clockwise: 90 degrees gives -1440.
    const int start = int(-m_turn.currentValue().toDouble() * 16);
    painter.drawArc(arc, start, 270 * 16);
}

} // namespace quorlin::ui::wiki
