#include "ui/window/menus/heldkeys.h"

#include "platform/delayedcalls.h"
#include "platform/threading.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace quorlin::ui::window {

namespace {

QPointer<HeldKeys> &current()
{
    static QPointer<HeldKeys> hold;
    return hold;
}

} // namespace

HeldKeys::HeldKeys() : QObject(QCoreApplication::instance())
{
    QCoreApplication::instance()->installEventFilter(this);
}

HeldKeys::~HeldKeys()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

HeldKeys &HeldKeys::running()
{
    Q_ASSERT(isGuiThread());
    if (!current())
        current() = new HeldKeys;
    return *current();
}

bool HeldKeys::isHolding()
{
    return !current().isNull();
}

void HeldKeys::holdUntilHandled()
{
    running().releaseWhenHandled();
}

std::shared_ptr<void> HeldKeys::holdUntilDropped()
{
    HeldKeys &hold = running();
    ++hold.m_open;
    // Whichever comes first, the drop or the bound, ends this hold; the other does nothing.
    auto ended = std::make_shared<bool>(false);
    const auto end = [self = QPointer<HeldKeys>(&hold), ended] {
        if (*ended || !self)
            return;
        *ended = true;
        --self->m_open;
        self->releaseWhenHandled();
    };
    platform::DelayedCalls::system().callLater(longestHold, &hold, end);
    return std::shared_ptr<void>(nullptr, [end](void *) { end(); });
}

void HeldKeys::releaseWhenHandled()
{
    const int generation = ++m_generation;
    // Work posted before this call has run when this one comes.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            // Else a later command lengthened the hold, or a screen is still awaited.
            if (generation == m_generation && m_open == 0)
                release();
        },
        Qt::QueuedConnection);
}

void HeldKeys::release()
{
    QCoreApplication::instance()->removeEventFilter(this);
    current() = nullptr;
    const std::vector<std::unique_ptr<QEvent>> held = std::move(m_held);
    for (const std::unique_ptr<QEvent> &event : held) {
        QWidget *target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        if (target)
            QCoreApplication::sendEvent(target, event.get());
    }
    deleteLater();
}

bool HeldKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        m_held.emplace_back(event->clone());
        return true;
    default:
        return false;
    }
}

} // namespace quorlin::ui::window
