/*
 * Watches the events of the whole application and offers those that may mean navigation to a
 * replaceable handler. Installing the filter and setting the handler are independent and may
 * happen in either order.
 */
#include "ui/window/routing/navigationmonitor.h"

#include "platform/threading.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace quorlin::ui::window {

NavigationMonitor::NavigationMonitor(QObject *parent) : QObject(parent)
{
    Q_ASSERT(isGuiThread());
}

NavigationMonitor::~NavigationMonitor()
{
    // The application object may already be gone at shutdown, so it is checked before use.
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void NavigationMonitor::install()
{
    Q_ASSERT(isGuiThread());
    if (m_installed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

bool NavigationMonitor::isNavigationInput(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress: {
        const auto button = static_cast<const QMouseEvent &>(event).button();
        return button == Qt::BackButton || button == Qt::ForwardButton;
    }
    case QEvent::Wheel:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

bool NavigationMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // The cheap type check comes before the handler call, since every event of the application
    // passes through here.
    if (m_handler && isNavigationInput(*event) && m_handler(watched, event))
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace quorlin::ui::window
