/*
 * Paints a rounded shape from colour functions that are called anew in each paint event, so a
 * repaint is enough to pick up a changed colour.
 */
#include "ui/design/containers/roundedpanel.h"

#include "ui/design/theme/themedwidgets.h"

#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::design {

RoundedPanel::RoundedPanel(qreal radius, Color fill, Color border, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_fill(std::move(fill)), m_border(std::move(border))
{
    followTheme(this);
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a point inside, so the 1-point stroke centred on the path stays within the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    if (m_fill)
        painter.fillPath(path, m_fill());
    if (m_border) {
        painter.setPen(QPen(m_border(), 1));
        painter.drawPath(path);
    }
}

} // namespace quorlin::ui::design
