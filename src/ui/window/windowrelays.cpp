#include "ui/window/windowrelays.h"

#include "app/appstate.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/threading.h"
#include "ui/window/mainwindow.h"
#include "ui/window/routeopener.h"
#include "workspace/approute.h"
#include "workspace/panetabs.h"
#include "workspace/tabtitle.h"
#include "workspace/windowtabs.h"

#include <QApplication>
#include <QEvent>

namespace quorlin::ui::window {

WindowRelays::WindowRelays(MainWindow *window, RouteOpener *routes)
    : QObject(window), m_window(window), m_routes(routes)
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(window && routes);
    window->installEventFilter(this);
    connect(window->state().appState, &app::AppState::pendingRequestChanged, this, [this] {
        if (isReceiving())
            m_routes->consumePendingRequest();
    });
    // A window that becomes active picks up a request left while no window was.
    connect(window, &MainWindow::activated, this, [this] {
        if (isReceiving())
            m_routes->consumePendingRequest();
    });
    connect(&platform::EventBus::instance(), &platform::EventBus::posted, this, &WindowRelays::posted);
}

void WindowRelays::refreshTitles()
{
    workspace::WindowTabs *tabs = m_window->state().windowTabs;
    if (!tabs)
        return;
    const auto panes = tabs->panes();
    for (workspace::PaneTabs *pane : panes)
        if (pane)
            workspace::refreshTabTitles(*pane, m_routes->titleLookups());
}

bool WindowRelays::isReceiving() const
{
    if (!m_window)
        return false;
    return isReceivingWindow(QApplication::activeWindow() != nullptr, m_window->isActiveWindow(),
                             m_window->isMain());
}

bool WindowRelays::eventFilter(QObject *watched, QEvent *event)
{
    // The first appearance takes a waiting request in any window: a window opened by the
    // request's own menu command is not active yet. Queued, so that the window's start task
    // (which decides the gate) has run first: a gated window leaves the request waiting.
    if (watched == m_window && event->type() == QEvent::Show && !m_appeared) {
        m_appeared = true;
        // The window start task's hook: the first window starts the one watcher.
        m_window->state().appState->editWatcher().startObserving();
        QMetaObject::invokeMethod(
            this, [this] { m_routes->consumePendingRequest(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void WindowRelays::posted(const QString &name, const QVariantMap &userInfo, const QVariant &object)
{
    // Titles follow renames and deletions in every window, at once.
    if (m_window && events::libraryChangeNotifications.contains(name))
        refreshTitles();
    if (!m_window || !isReceiving())
        return;
    if (name == events::openInNewTab) {
        if (object.metaType() == QMetaType::fromType<workspace::AppRoute>())
            m_routes->openInNewTab(object.value<workspace::AppRoute>());
    } else if (name == events::showFailureToast || name == events::showSuccessToast) {
        const QVariant message = userInfo.value(events::keys::message);
        if (message.metaType() == QMetaType::fromType<QString>())
            m_window->showStatusToast(message.toString(), name == events::showFailureToast
                                                              ? design::QuorlinToast::Kind::failure
                                                              : design::QuorlinToast::Kind::success);
    } else if (name == events::openIntroTour) {
        if (!m_window->state().showOnboarding)
            m_window->setShowIntroTour(true);
    } else if (name == events::openShortcuts) {
        m_window->setShowShortcuts(true);
    } else if (name == events::requestNewMemo) {
        m_routes->openNewMemoTab();
    } else if (name == events::requestNewChat) {
        m_routes->openRoute(workspace::AppRoute::home());
    } else if (name == events::openWiki) {
        m_routes->openPendingWiki();
    }
}

} // namespace quorlin::ui::window
