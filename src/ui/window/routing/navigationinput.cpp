/*
 * Recognises back and forward requests in mouse and wheel events and passes them to the
 * application's commands. Button presses are decided at once, while wheel events add up in the
 * sums until a gesture is clearly horizontal. The sums and the fired flag carry over between
 * calls, so the events of a gesture must arrive in order.
 */
#include "ui/window/routing/navigationinput.h"

#include "platform/appcommands.h"
#include "platform/threading.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace quorlin::ui::window {

bool NavigationInput::handle(QObject *watched, QEvent *event)
{
    Q_ASSERT(isGuiThread());
    switch (event->type()) {
    case QEvent::Wheel:
        scroll(watched, event);
        return false;
    case QEvent::MouseButtonPress: {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::BackButton)
            platform::AppCommands::instance().goBack();
        else if (button == Qt::ForwardButton)
            platform::AppCommands::instance().goForward();
        else
            return false;
        return true;
    }
    default:
        return false;
    }
}

bool NavigationInput::isOverHorizontalScroller(QWidget *top, const QPoint &at)
{
    // childAt gives null where no child lies, and the result is then false, even if top itself
    // could scroll.
    QWidget *hit = top ? top->childAt(at) : nullptr;
    for (QWidget *view = hit; view; view = view->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(view);
            area && area->horizontalScrollBar()->maximum() > area->horizontalScrollBar()->minimum())
            return true;
    return false;
}

void NavigationInput::scroll(QObject *watched, QEvent *event)
{
    auto *window = qobject_cast<QWindow *>(watched);
    if (!window)
        return;
    const auto *wheel = static_cast<QWheelEvent *>(event);
    switch (wheel->phase()) {
    case Qt::ScrollBegin:
        m_sumX = 0;
        m_sumY = 0;
        m_fired = false;
        return;
    case Qt::ScrollUpdate:
        break;
    default:
        return;
    }
    const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() : wheel->pixelDelta();
    m_sumX += delta.x();
    m_sumY += delta.y();
    // Both limits are strict. With an X sum of -130, a Y sum of 40 passes (120 < 130) but 44 does
    // not (132).
    if (m_fired || !(std::abs(m_sumX) > threshold && 3 * std::abs(m_sumY) < std::abs(m_sumX)))
        return;
    QWidget *top = nullptr;
    for (QWidget *candidate : QApplication::topLevelWidgets())
        if (candidate->windowHandle() == window) {
            top = candidate;
            break;
        }
    // m_fired stays false here, so the next update checks the position again.
    if (isOverHorizontalScroller(top, wheel->position().toPoint()))
        return;
    m_fired = true;
    // An X sum of -130 gives 130 and goes back when not inverted; inverted, it stays -130 and goes
    // forward.
    const double value = wheel->inverted() ? m_sumX : -m_sumX;
    if (value > 0)
        platform::AppCommands::instance().goBack();
    else
        platform::AppCommands::instance().goForward();
}

} // namespace quorlin::ui::window
