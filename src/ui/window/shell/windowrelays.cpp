/*
 * Ties one window to signals that every window of the process hears. Library changes re-title its
 * tabs unconditionally, while the toast, tour and shortcut requests pass through a wrapper that
 * asks isReceiving first. An event filter on the window waits for its first show to start the edit
 * watcher.
 */
#include "ui/window/shell/windowrelays.h"

#include "app/appstate.h"
#include "platform/appcommands.h"
#include "platform/storedchanges.h"
#include "platform/threading.h"
#include "ui/window/shell/mainwindow.h"
#include "ui/window/routing/routeopener.h"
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
    // Titles follow renames and deletions in every window, at once.
    connect(&platform::StoredChanges::instance(), &platform::StoredChanges::libraryChanged, this, [this] {
        // The window's destructor clears this pointer before it deletes its children, this object
        // among them, so a late signal finds null.
        if (m_window)
            m_routes->refreshTitles();
    });
    connectCommands();
}

void WindowRelays::connectCommands()
{
    // Each acts only in the receiving window.
    const auto receiving = [this](auto action) {
        // The test runs at each signal, not at connection, so a change of active window needs no
        // reconnecting. It also covers null, which lets the actions use m_window unchecked.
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
        // A tour requested during onboarding is dropped, not kept for later.
        if (!m_window->state().showOnboarding)
            m_window->setShowIntroTour(true);
    }));
    connect(&commands, &platform::AppCommands::shortcutsRequested, this,
            receiving([this] { m_window->setShowShortcuts(true); }));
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
    // The window start task's hook: the first window to appear starts the one watcher.
    if (watched == m_window && event->type() == QEvent::Show && !m_appeared) {
        // The flag is per window: hiding and showing again does not ask twice, but each window
        // asks once.
        m_appeared = true;
        m_window->state().appState->editWatcher().startObserving();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorlin::ui::window
