/*
 * Turns a widget's enter, leave, hide and enabled-change events into two separate states: whether
 * the pointer is inside, and whether the hover look is on. setInside() records the first and
 * derives the second from it; setLook() passes that to the fade if there is one, otherwise to
 * m_on. With a fade m_on stays false, so isOn() and value() ask the fade first.
 */
#include "ui/design/behaviour/hovertracker.h"

#include "ui/design/behaviour/fadeprogress.h"

#include <QEvent>
#include <QWidget>

namespace quorlin::ui::design {

HoverTracker::HoverTracker(QWidget *target, Options options)
    : QObject(target), m_target(target), m_options(options)
{
    target->setAttribute(Qt::WA_Hover);
    target->installEventFilter(this);
    if (m_options.fade == Fade::quick) {
        m_fade = new FadeProgress(this);
        connect(m_fade, &FadeProgress::changed, target, qOverload<>(&QWidget::update));
    }
}

bool HoverTracker::isOn() const
{
    return m_fade ? m_fade->isOn() : m_on;
}

qreal HoverTracker::value() const
{
    if (m_fade)
        return m_fade->value();
    return m_on ? 1 : 0;
}

void HoverTracker::setInside(bool inside)
{
    const bool changed = inside != m_inside;
    m_inside = inside;
    // The look is updated before insideChanged() goes out, so a slot that reads isOn() gets the
    // new state.
    setLook(inside && (!m_options.followsEnabled || m_target->isEnabled()));
    if (changed)
        Q_EMIT insideChanged(inside);
}

void HoverTracker::setLook(bool on)
{
    if (m_fade) {
        m_fade->setOn(on);
        return;
    }
    if (on == m_on)
        return;
    m_on = on;
    m_target->update();
}

bool HoverTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        setInside(true);
        break;
    case QEvent::Leave:
        setInside(false);
        break;
    case QEvent::Hide:
        if (m_options.endsOnHide)
            setInside(false);
        break;
    case QEvent::EnabledChange:
        if (!m_options.followsEnabled)
            break;
        // Disabling leaves m_inside as it is, which lets enabling restore the look without a new
        // Enter event.
        if (m_target->isEnabled())
            setLook(m_inside);
        else if (m_fade)
            m_fade->reset(false);
        else
            setLook(false);
        break;
    default:
        break;
    }
    // False lets the event travel on to the widget.
    return false;
}

} // namespace quorlin::ui::design
