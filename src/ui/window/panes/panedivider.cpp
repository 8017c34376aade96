/*
 * Turns a left-button drag along the split's axis into pixel steps for onDrag, and paints the line
 * between two panes. A press stores the grab point and each later move reports its distance from
 * it. The divider does not move itself: the owner does that in answer to onDrag, and the next
 * offset relies on it.
 */
#include "ui/window/panes/panedivider.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/theme/themecolor.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quorlin::ui::window {

using workspace::SplitAxis;

PaneDivider::PaneDivider(SplitAxis axis, QWidget *parent) : QWidget(parent), m_axis(axis)
{
    setObjectName(QStringLiteral("paneDivider"));
    setCursor(axis == SplitAxis::horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    m_hover = new design::HoverTracker(this);
}

int PaneDivider::along(const QPointF &point) const
{
    // Rounds to the nearest pixel where a plain cast would cut towards zero: 3.6 gives 4.
    return int(std::lround(m_axis == SplitAxis::horizontal ? point.x() : point.y()));
}

bool PaneDivider::isHovering() const
{
    return m_hover->isInside();
}

void PaneDivider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_grab = along(event->position());
    event->accept();
}

void PaneDivider::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return QWidget::mouseMoveEvent(event);
    // Measured in the divider's own coordinates: once a change is applied the divider has moved
    // under the pointer, so the next offset is only what remains.
    const int offset = along(event->position()) - m_grab;
    // Grabbed at 4 and moved to 10, the offset is 6; once the divider has followed by 6 the
    // pointer is at 4 again, and the zero is not reported.
    if (offset != 0 && onDrag)
        onDrag(offset);
    event->accept();
}

void PaneDivider::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void PaneDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor colour = design::blend(design::AppTheme::hairline.current(),
                                        design::AppTheme::border.current(), m_hover->value());
    // With a band of 9 the line takes pixel 4, which leaves 4 clear pixels on each side.
    const QRect line = m_axis == SplitAxis::horizontal ? QRect(band / 2, 0, 1, height())
                                                       : QRect(0, band / 2, width(), 1);
    painter.fillRect(line, colour);
}

} // namespace quorlin::ui::window
