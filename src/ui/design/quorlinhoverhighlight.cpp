#include "ui/design/quorlinhoverhighlight.h"

#include "ui/design/fadeprogress.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace quorlin::ui::design {

QuorlinHoverHighlight::QuorlinHoverHighlight(QWidget *target, qreal radius, Fill fill)
    : QObject(target), m_target(target), m_radius(radius), m_fill(std::move(fill)),
      m_fade(new FadeProgress(this))
{
    target->setAttribute(Qt::WA_Hover);
    target->installEventFilter(this);
    connect(m_fade, &FadeProgress::changed, target, qOverload<>(&QWidget::update));
}

bool QuorlinHoverHighlight::isHovering() const
{
    return m_fade->isOn();
}

qreal QuorlinHoverHighlight::progress() const
{
    return m_fade->value();
}

bool QuorlinHoverHighlight::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        m_fade->setOn(true);
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        m_fade->setOn(false);
        break;
    case QEvent::Paint:
        // The paint event is being delivered, so the widget may be painted on here; the
        // widget's own paintEvent then draws over the fill.
        if (m_fade->value() > 0 && m_fill) {
            QColor fill = m_fill();
            fill.setAlphaF(float(fill.alphaF() * m_fade->value()));
            QPainter painter(m_target);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(m_target->rect()), m_radius, m_radius);
            painter.fillPath(path, fill);
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace quorlin::ui::design
