#include "ui/window/menus/openingkeys.h"

#include "platform/threading.h"

#include <algorithm>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quorlin::ui::window {

namespace {

// A key that types something: text without a control character (a line break, a tab, a
// backspace, Ctrl+letter).
bool typesText(const QKeyEvent &key)
{
    const QString text = key.text();
    return !text.isEmpty()
           && std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

OpeningKeys::OpeningKeys(QWidget &window, platform::DelayedCalls &calls)
    : QObject(&window), m_calls(calls)
{
}

OpeningKeys::~OpeningKeys()
{
    stop();
}

void OpeningKeys::screenShown(QWidget &screen)
{
    Q_ASSERT(isGuiThread());
    m_screen = &screen;
    if (m_end)
        m_end->cancel();
    else
        QCoreApplication::instance()->installEventFilter(this);
    m_end = m_calls.callLater(settleTime, this, [this] { stop(); });
}

void OpeningKeys::stop()
{
    if (!m_end)
        return;
    m_end->cancel();
    m_end.reset();
    m_screen = nullptr;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool OpeningKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    if (!m_screen) {
        stop(); // the screen is gone: nothing left to keep the keys from
        return false;
    }
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || (target != m_screen && !m_screen->isAncestorOf(target)))
        return false;
    return !typesText(*static_cast<const QKeyEvent *>(event));
}

} // namespace quorlin::ui::window
