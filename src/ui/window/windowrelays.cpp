#include "ui/window/windowrelays.h"

#include "app/appstate.h"
#include "platform/appcommands.h"
#include "platform/storedchanges.h"
#include "platform/threading.h"
#include "ui/window/mainwindow.h"
#include "ui/window/routeopener.h"
#include "workspace/approute.h"
#include "workspace/navigationrequests.h"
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
    // Titles follow renames and deletions in every window, at once.
    connect(&platform::StoredChanges::instance(), &platform::StoredChanges::libraryChanged, this, [this] {
        if (m_window)
            refreshTitles();
    });
    connectCommands();
}

void WindowRelays::connectCommands()
{
    // Each acts only in the receiving window.
    const auto receiving = [this](auto action) {
        return [this, action](auto &&...args) {
            if (m_window && isReceiving())
                action(args...);
        };
    };
    using design::QuorlinToast;
    platform::AppCommands &commands = platform::AppCommands::instance();
    connect(&commands, &platform::AppCommands::failureToastRequested, this, receiving([this](const QString &message) {
        m_window->showStatusToast(message, QuorlinToast::Kind::failure);
    }));
    connect(&commands, &platform::AppCommands::successToastRequested, this, receiving([this](const QString &message) {
        m_window->showStatusToast(message, QuorlinToast::Kind::success);
    }));
    connect(&commands, &platform::AppCommands::introTourRequested, this, receiving([this] {
        if (!m_window->state().showOnboarding)
            m_window->setShowIntroTour(true);
    }));
    connect(&commands, &platform::AppCommands::shortcutsRequested, this,
            receiving([this] { m_window->setShowShortcuts(true); }));
    connect(&commands, &platform::AppCommands::newMemoRequested, this,
            receiving([this] { m_routes->openNewMemoTab(); }));
    connect(&commands, &platform::AppCommands::newChatRequested, this, receiving([this](const QString &prefill) {
        workspace::RouteHandOver start;
        if (!prefill.isEmpty())
            start.chatPrefill = prefill;
        m_routes->openRoute(workspace::AppRoute::home().withHandOver(start));
    }));
    workspace::NavigationRequests &navigation = workspace::NavigationRequests::instance();
    connect(&navigation, &workspace::NavigationRequests::openInNewTabRequested, this,
            receiving([this](const workspace::AppRoute &route) { m_routes->openInNewTab(route); }));
    connect(&navigation, &workspace::NavigationRequests::openWikiRequested, this,
            receiving([this](const QString &id) { m_routes->openWiki(id); }));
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

} // namespace quorlin::ui::window
