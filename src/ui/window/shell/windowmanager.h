#pragma once

#include "platform/apprequest.h"
#include "platform/delayedcalls.h"
#include "storage/databaseerror.h"
#include "ui/window/import/changedoriginalprompter.h"
#include "ui/window/shell/mainwindow.h"
#include "ui/window/routing/navigationinput.h"
#include "ui/window/routing/navigationmonitor.h"
#include "ui/window/menus/shellcommands.h"
#include "workspace/screenwindoworder.h"
#include "workspace/windowid.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace quorlin::workspace {
class Workspace;
}

namespace quorlin::ui::settings {
struct SettingsServices;
}

namespace quorlin::ui::window {

class AppTray;

// Owns the workspace's windows on screen: one MainWindow for WindowId::main() and one for each
// torn-off window the workspace holds (an id it does not hold opens nothing, and a window whose
// entry goes away is closed). Each window gets a screen-window adapter (its last frame) in the
// workspace, its pending frame at the first show, the record resolver for its history, and its
// activations in the one front-to-back order the workspace ranks windows by. Closing a torn-off
// window removes it from the workspace (unless the program is quitting: it is saved with the
// session then); closing the main window only hides it, and
// AppCommands::openMemoryWindow shows and raises it again. The main window opens the restored torn-off
// windows (pendingReopen) at start and whenever the list changes, clearing it first.
//
// Every window gets the menu bar (AppMenus) over the manager's shell commands; the tray icon
// (AppTray) is shown where the desktop has a tray. Without one, closing the last visible
// main-content window quits the program (the session is saved on the way out), so no process
// lives on that nothing on screen can reach.
//
// GUI thread only.
class WindowManager : public QObject {
    Q_OBJECT

public:
    struct Setup {
        workspace::Workspace *workspace = nullptr;
        app::AppState *appState = nullptr;
        QString damagedDatabaseLocation;
        QFuture<std::optional<storage::DatabaseError>> databaseDamageFound;
        platform::DelayedCalls *calls = nullptr; // null: the system's
        MainWindow::OpenFolder openFolder;       // empty: the window's (app::openInFileManager)
        // The updater's check; empty while no updater is configured (its menu row is disabled).
        std::function<void()> checkForUpdates;
        // Ends the program; empty: QCoreApplication::quit.
        std::function<void()> quit;
        // Whether the desktop has a tray; empty: QSystemTrayIcon::isSystemTrayAvailable.
        std::function<bool()> isTrayAvailable;
        // What the settings pages work with, for every window; null: none but the state's.
        const settings::SettingsServices *settingsServices = nullptr;
        // The live key grabs, which the shortcut settings pause while a recorder records; null
        // without them.
        platform::GlobalShortcuts *globalShortcuts = nullptr;
    };

    explicit WindowManager(Setup setup, QObject *parent = nullptr);
    ~WindowManager() override;

    MainWindow *mainWindow() const { return window(workspace::WindowId::main()); }
    MainWindow *window(const workspace::WindowId &id) const;
    QList<MainWindow *> windows() const;
    // Shows the main window (again) and brings it to the front.
    void showMainWindow();
    // Shows the window of id, making it when needed; nothing for an id the workspace lacks. A
    // default-made id (none given) opens the main window.
    MainWindow *openWindow(const workspace::WindowId &id);
    // Asks the receiving window for request (AppCommands::request: observers hear of it only
    // when it differs from the one waiting) and, while no main-content window is visible, shows
    // and activates the main window.
    void routeRequest(const platform::AppRequest &request);
    // Whether a main-content window (the main one or a torn-off one) is visible; capture
    // popups, toasts and dialogs do not count.
    bool hasVisibleMainWindow() const;
    // Raises and activates the receiving window, or, when that one is not on screen, the first
    // visible main-content window (a sign-in link came back while the browser had the desktop).
    // False, and nothing done, when no main-content window is visible.
    bool bringWindowForward();
    // What the menus and the tray act through.
    const ShellCommands &commands() const { return m_commands; }
    // The tray's menu and icon.
    AppTray &tray() const { return *m_tray; }
    // The window that acts on requests and relayed notifications: the active one, else the main
    // window.
    MainWindow *receivingWindow() const;
    const workspace::ScreenWindowOrder &order() const { return m_order; }
    // The application-wide filter of back/forward input, installed with the first window.
    NavigationMonitor &navigationMonitor() { return m_navigation; }
    // The one prompt about changed originals, shown in the receiving window.
    ChangedOriginalPrompter &changedOriginalPrompter() { return *m_prompter; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Adapter;
    MainWindow *makeWindow(const workspace::WindowId &id);
    void quitWhenNothingIsShown();
    void reopenTornWindows();
    void workspaceWindowsChanged();
    void windowClosing(const workspace::WindowId &id);

    workspace::Workspace &m_workspace;
    app::AppState &m_appState;
    const settings::SettingsServices *m_settingsServices = nullptr;
    platform::GlobalShortcuts *m_globalShortcuts = nullptr;
    platform::DelayedCalls *m_calls;
    QString m_damagedLocation;
    MainWindow::OpenFolder m_openFolder;
    workspace::ScreenWindowOrder m_order;
    NavigationMonitor m_navigation;
    NavigationInput m_navigationInput;
    bool m_quitting = false;
    QHash<workspace::WindowId, QPointer<MainWindow>> m_windows;
    QHash<workspace::WindowId, std::shared_ptr<workspace::ScreenWindow>> m_adapters;
    std::unique_ptr<ChangedOriginalPrompter> m_prompter;
    ShellCommands m_commands;
    std::unique_ptr<AppTray> m_tray;
    // One palette index for every window of the process.
    std::unique_ptr<palette::PaletteIndexStore> m_paletteIndex;
};

} // namespace quorlin::ui::window
