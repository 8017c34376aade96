#include "ui/window/menus/heldkeys.h"

#include "platform/threading.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace quorlin::ui::window {

namespace {

QPointer<HeldKeys> &running()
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

void HeldKeys::holdUntilHandled()
{
    Q_ASSERT(isGuiThread());
    if (!running())
        running() = new HeldKeys;
    HeldKeys *hold = running();
    const int generation = ++hold->m_generation;
    // The command's work was posted before this call, so it has run when this one comes.
    QMetaObject::invokeMethod(
        hold,
        [hold, generation] {
            if (generation == hold->m_generation) // else a later command lengthened the hold
                hold->release();
        },
        Qt::QueuedConnection);
}

void HeldKeys::release()
{
    QCoreApplication::instance()->removeEventFilter(this);
    running() = nullptr;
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
