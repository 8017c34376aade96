/*
 * Paints one ellipse over the widget's whole rect, calling the stored colour function on each
 * paint.
 */
#include "ui/design/painted/dotview.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/painted/paintshapes.h"

#include <QPainter>

namespace quorlin::ui::design {

DotView::DotView(std::function<QColor()> color, int side, QWidget *parent)
    : QWidget(parent), m_color(std::move(color))
{
    setFixedSize(side, side);
    // With this as context, the connection ends when the dot is destroyed; qOverload picks the
    // argument-free update().
    connect(&Appearance::shared(), &Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
}

void DotView::setColor(std::function<QColor()> color)
{
    m_color = std::move(color);
    update();
}

void DotView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    fillEllipse(painter, QRectF(rect()), m_color());
}

} // namespace quorlin::ui::design
