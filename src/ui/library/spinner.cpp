/*
 * A looping animation that starts with the widget drives the repaints, and each paint draws a
 * three-quarter arc at the animation's current angle.
 */
#include "ui/library/spinner.h"

#include "ui/design/theme/apptheme.h"

#include <QPainter>

namespace quorlin::ui::library {

using design::AppTheme;

Spinner::Spinner(QWidget *parent) : QWidget(parent)
{
    setFixedSize(16, 16);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(1000);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_turn.start();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::textTertiary.current(), 2, Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts in sixteenths of a degree, counter-clockwise when positive, so at 90
    // degrees the start is -1440 and the arc turns clockwise.
    const int start = int(-m_turn.currentValue().toDouble() * 16);
    painter.drawArc(QRectF(2, 2, 12, 12), start, 270 * 16);
}

} // namespace quorlin::ui::library
