/*
 * Catches key and input-method events with a filter on the application, stores copies and sends
 * them on later. A single HeldKeys object exists per hold: running() makes it, the static pointer
 * finds it, and release() delivers the events and disposes of it. Each command and each ended hold
 * queues a release attempt, and only the newest one acts, provided no open hold is left.
 */
#include "ui/window/menus/heldkeys.h"

#include "platform/delayedcalls.h"
#include "platform/threading.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace quorlin::ui::window {

namespace {

QPointer<HeldKeys> &current()
{
    static QPointer<HeldKeys> hold;
    return hold;
}

// A key's text that types something: no control character (a line break, a tab, Ctrl+letter).
bool typesText(const QString &text)
{
    return !text.isEmpty()
           && std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

HeldKeys::HeldKeys() : QObject(QCoreApplication::instance())
{
    QCoreApplication::instance()->installEventFilter(this);
}

HeldKeys::~HeldKeys()
{
    // When the application object deletes this as its child, instance() is already null.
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
    return hold(false);
}

std::shared_ptr<void> HeldKeys::holdTextUntilDropped()
{
    return hold(true);
}

std::shared_ptr<void> HeldKeys::hold(bool textOnly)
{
    HeldKeys &hold = running();
    ++hold.m_open;
    if (textOnly)
        ++hold.m_textOnly;
    // Whichever comes first, the drop or the bound, ends this hold; the other does nothing.
    auto ended = std::make_shared<bool>(false);
    const auto end = [self = QPointer<HeldKeys>(&hold), ended, textOnly] {
        if (*ended || !self)
            return;
        *ended = true;
        --self->m_open;
        if (textOnly)
            --self->m_textOnly;
        self->releaseWhenHandled();
    };
    platform::DelayedCalls::system().callLater(longestHold, &hold, end);
    // The pointer itself is null, yet its deleter still runs with the last copy. Callers must keep
    // the value and not test it: it reads as false while the hold lasts.
    return std::shared_ptr<void>(nullptr, [end](void *) { end(); });
}

void HeldKeys::releaseWhenHandled()
{
    // Two commands in a row queue generations 1 and 2; attempt 1 finds 2 current and does nothing,
    // attempt 2 releases.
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
    // The filter goes first, or the events sent below would be caught again. The focus is looked
    // up for each event, since one key may move it for the next.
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
        // During a text-only hold other keys are not stored, but they are still swallowed.
        if (m_textOnly == 0 || typesText(static_cast<const QKeyEvent *>(event)->text()))
            m_held.emplace_back(event->clone());
        return true;
    case QEvent::InputMethod:
        m_held.emplace_back(event->clone());
        return true;
    default:
        return false;
    }
}

} // namespace quorlin::ui::window
