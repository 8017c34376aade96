/*
 * Turns a page's show and hide events into two callbacks. Each is tested before its call, so
 * either may be empty from the start, and stop() works by emptying both.
 */
#include "ui/design/behaviour/pageappearance.h"

#include <QEvent>
#include <QWidget>

namespace quorlin::ui::design {

PageAppearance::PageAppearance(QWidget *page, std::function<void()> appear, std::function<void()> leave)
    : QObject(page), m_appear(std::move(appear)), m_leave(std::move(leave))
{
    page->installEventFilter(this);
}

void PageAppearance::stop()
{
    m_appear = nullptr;
    m_leave = nullptr;
}

bool PageAppearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && !event->spontaneous()) {
        if (event->type() == QEvent::Show && m_appear)
            m_appear();
        else if (event->type() == QEvent::Hide && m_leave)
            m_leave();
    }
    // The base filter returns false, so the page still handles the event itself.
    return QObject::eventFilter(watched, event);
}

} // namespace quorlin::ui::design
