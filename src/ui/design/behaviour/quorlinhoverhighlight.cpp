#include "ui/design/behaviour/quorlinhoverhighlight.h"

#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/painted/paintshapes.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace quorlin::ui::design {

QuorlinHoverHighlight::QuorlinHoverHighlight(QWidget *target, qreal radius, Fill fill)
    : QObject(target), m_target(target), m_radius(radius), m_fill(std::move(fill)),
      m_hover(new HoverTracker(target, {.endsOnHide = true}))
{
    target->installEventFilter(this);
}

bool QuorlinHoverHighlight::isHovering() const
{
    return m_hover->isOn();
}

qreal QuorlinHoverHighlight::progress() const
{
    return m_hover->value();
}

bool QuorlinHoverHighlight::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return false;
    if (event->type() == QEvent::Paint) {
        // The paint event is being delivered, so the widget may be painted on here; the
        // widget's own paintEvent then draws over the fill.
        if (m_hover->value() > 0 && m_fill) {
            QColor fill = m_fill();
            fill.setAlphaF(float(fill.alphaF() * m_hover->value()));
            QPainter painter(m_target);
            fillRoundedRect(painter, QRectF(m_target->rect()), m_radius, fill);
        }
    }
    return false;
}

} // namespace quorlin::ui::design
