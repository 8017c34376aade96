#include "ui/window/shell/windowmanager.h"

#include "app/appstate.h"
#include "platform/appcommands.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "ui/window/menus/appmenus.h"
#include "ui/window/menus/apptray.h"
#include "workspace/sessionlaunch.h"
#include "workspace/workspace.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

namespace quorlin::ui::window {

namespace {

// Shows window above the others. A minimized window would stay an icon through show() and
// raise(): it comes back as it was before (maximized or full screen stay so).
void bringToFront(QWidget &window)
{
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
}

} // namespace

// The workspace's view of one window on screen. It keeps the last frame it saw, so a closed
// window still answers where it was. The frame is the window's client geometry, the rectangle
// setGeometry() takes back, so a restored window does not move by its decoration each launch.
class WindowManager::Adapter : public workspace::ScreenWindow {
public:
    explicit Adapter(MainWindow *window) : m_window(window) { remember(); }

    void remember()
    {
        if (m_window && m_window->isVisible())
            m_frame = QRectF(m_window->geometry());
    }
    QRectF frame() const override
    {
        return m_window && m_window->isVisible() ? QRectF(m_window->geometry()) : m_frame;
    }
    QRectF mapToScreen(const QRectF &rect) const override
    {
        if (!m_window)
            return rect.translated(m_frame.topLeft());
        return QRectF(QPointF(m_window->mapToGlobal(rect.topLeft().toPoint())), rect.size());
    }
    void close() override
    {
        if (m_window)
            m_window->close();
    }

private:
    QPointer<MainWindow> m_window;
    QRectF m_frame;
};

WindowManager::WindowManager(Setup setup, QObject *parent)
    : QObject(parent),
      m_workspace(*setup.workspace),
      m_appState(*setup.appState),
      m_settingsServices(setup.settingsServices),
      m_globalShortcuts(setup.globalShortcuts),
      m_calls(setup.calls),
      m_damagedLocation(std::move(setup.damagedDatabaseLocation)),
      m_openFolder(std::move(setup.openFolder))
{
    m_workspace.setScreenWindowList([this] { return m_order.frontToBack(); });
    m_navigation.setHandler([this](QObject *watched, QEvent *event) {
        return m_navigationInput.handle(watched, event);
    });
    connect(&m_workspace, &workspace::Workspace::windowsChanged, this,
            &WindowManager::workspaceWindowsChanged);
    connect(&m_workspace, &workspace::Workspace::pendingReopenChanged, this,
            &WindowManager::reopenTornWindows);
    connect(&platform::AppCommands::instance(), &platform::AppCommands::memoryWindowRequested, this,
            &WindowManager::showMainWindow);
    Q_ASSERT(isGuiThread());
    // Quitting closes every window before the session is saved; those windows must stay in it.
    QCoreApplication::instance()->installEventFilter(this);
    m_prompter = std::make_unique<ChangedOriginalPrompter>(
        m_appState.editWatcher(), app::ChangedOriginalPrompt::applicationServices(m_appState),
        [this]() -> QWidget * {
            MainWindow *window = receivingWindow();
            return window && window->isVisible() ? window : nullptr;
        });
    m_commands.routeRequest = [this](const platform::AppRequest &request) { routeRequest(request); };
    m_commands.hasVisibleMainWindow = [this] { return hasVisibleMainWindow(); };
    m_commands.openMainWindow = [this] { showMainWindow(); };
    m_commands.checkForUpdates = std::move(setup.checkForUpdates);
    m_commands.quit = setup.quit ? std::move(setup.quit) : [] { QCoreApplication::quit(); };
    const bool hasTray = setup.isTrayAvailable ? setup.isTrayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
    m_tray = std::make_unique<AppTray>(m_appState, m_commands, hasTray);
    MainWindow *main = makeWindow(workspace::WindowId::main());
    main->attachDamageCheck(setup.databaseDamageFound);
}

WindowManager::~WindowManager()
{
    m_tray.reset();
    m_workspace.setScreenWindowList({});
    for (const QPointer<MainWindow> &window : std::as_const(m_windows))
        delete window.data();
}

MainWindow *WindowManager::window(const workspace::WindowId &id) const
{
    return m_windows.value(id).data();
}

QList<MainWindow *> WindowManager::windows() const
{
    QList<MainWindow *> shown;
    for (const QPointer<MainWindow> &window : m_windows)
        if (window)
            shown.append(window.data());
    return shown;
}

MainWindow *WindowManager::makeWindow(const workspace::WindowId &id)
{
    workspace::WindowTabs *tabs = m_workspace.window(id);
    if (!tabs)
        return nullptr;
    tabs->setLookUpRoute(workspace::recordRouteLookup(
        m_appState.sourceRepository(), m_appState.wikiRepository(),
        m_appState.conversationRepository(), m_appState.locations().notesDirectory()));
    MainWindow::Setup setup;
    setup.windowId = id;
    setup.windowTabs = tabs;
    setup.appState = &m_appState;
    setup.workspace = &m_workspace;
    setup.calls = m_calls;
    // Every window started in this launch tells about the set-aside database once.
    setup.damagedDatabaseLocation = m_damagedLocation;
    setup.openFolder = m_openFolder;
    setup.settingsServices = m_settingsServices;
    setup.globalShortcuts = m_globalShortcuts;
    if (!m_paletteIndex)
        m_paletteIndex = std::make_unique<palette::PaletteIndexStore>(
            m_calls ? *m_calls : platform::DelayedCalls::system());
    setup.paletteIndex = m_paletteIndex.get();
    auto *window = new MainWindow(std::move(setup));
    window->setMenuBar(AppMenus::build(m_commands, window));
    m_navigation.install();
    if (id != workspace::WindowId::main())
        window->setAttribute(Qt::WA_DeleteOnClose);
    auto adapter = std::make_shared<Adapter>(window);
    m_adapters.insert(id, adapter);
    m_windows.insert(id, window);
    m_workspace.setScreenWindow(id, adapter);
    // Applied once, before the window is first shown. An empty frame (a window that was never
    // on screen when the session was saved) would make the window vanish: it keeps its size.
    if (const std::optional<QRectF> frame = m_workspace.takePendingFrame(id); frame && !frame->isEmpty())
        window->setGeometry(frame->toRect());
    // Torn-off windows open where the tab was dropped, which may lie partly off the screen.
    if (id == workspace::WindowId::main())
        window->fitToScreen();
    window->onGeometryChange = [adapter] { adapter->remember(); };
    window->onOpenWindow = [this](const workspace::WindowId &torn) { openWindow(torn); };
    window->isQuitting = [this] { return m_quitting; };
    connect(window, &MainWindow::activated, this, [this, adapter] {
        m_order.activated(adapter);
        // A prompt that found no window to show in is shown once one is active.
        m_prompter->present();
    });
    connect(window, &MainWindow::closing, this, [this, id] { windowClosing(id); });
    return window;
}

void WindowManager::showMainWindow()
{
    MainWindow *main = mainWindow();
    if (!main)
        return;
    bringToFront(*main);
    main->activateWindow();
    reopenTornWindows();
}

MainWindow *WindowManager::openWindow(const workspace::WindowId &id)
{
    // The torn-off group opened without a value shows the main window's entry.
    if (id.raw.isNull()) {
        showMainWindow();
        return mainWindow();
    }
    MainWindow *window = this->window(id);
    if (!window)
        window = makeWindow(id);
    if (!window)
        return nullptr;
    bringToFront(*window);
    return window;
}

void WindowManager::routeRequest(const platform::AppRequest &request)
{
    Q_ASSERT(isGuiThread());
    platform::AppCommands::instance().request(request);
    if (!hasVisibleMainWindow())
        showMainWindow();
}

bool WindowManager::hasVisibleMainWindow() const
{
    const QList<MainWindow *> shown = windows();
    return std::any_of(shown.begin(), shown.end(), [](const MainWindow *window) { return window->isVisible(); });
}

void WindowManager::quitWhenNothingIsShown()
{
    if (m_quitting || (m_tray->icon() && m_tray->icon()->isVisible()) || hasVisibleMainWindow())
        return;
    logInfo(QStringLiteral("The last window closed and there is no tray: quitting"));
    m_commands.quit();
}

bool WindowManager::bringWindowForward()
{
    MainWindow *target = receivingWindow();
    if (!target || !target->isVisible()) {
        const QList<MainWindow *> all = windows();
        const auto visible = std::find_if(all.begin(), all.end(),
                                          [](const MainWindow *window) { return window->isVisible(); });
        target = visible != all.end() ? *visible : nullptr;
    }
    if (!target)
        return false;
    bringToFront(*target);
    target->activateWindow();
    return true;
}

MainWindow *WindowManager::receivingWindow() const
{
    const QWidget *active = QApplication::activeWindow();
    for (MainWindow *window : windows())
        if (window != mainWindow()
            && isReceivingWindow(active != nullptr, window == active, window->isMain()))
            return window;
    return mainWindow();
}

void WindowManager::reopenTornWindows()
{
    MainWindow *main = mainWindow();
    const QList<workspace::WindowId> pending = m_workspace.pendingReopen();
    if (!main || !main->isVisible() || pending.isEmpty())
        return;
    // Cleared first, so no id is opened twice.
    m_workspace.setPendingReopen({});
    for (const workspace::WindowId &id : pending)
        openWindow(id);
}

void WindowManager::workspaceWindowsChanged()
{
    // A window whose entry went away shows nothing any more.
    const auto ids = m_windows.keys();
    for (const workspace::WindowId &id : ids)
        if (!m_workspace.window(id)) {
            QPointer<MainWindow> window = m_windows.take(id);
            if (auto adapter = m_adapters.take(id))
                m_order.closed(adapter.get());
            if (window)
                window->close();
        }
}

bool WindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && qobject_cast<MainWindow *>(watched)) {
        // Checked once the close has run: the main window hides itself, a torn-off one goes.
        QTimer::singleShot(0, this, &WindowManager::quitWhenNothingIsShown);
    } else if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        m_quitting = true;
        // Runs only when the quit was refused and the program goes on.
        QTimer::singleShot(0, this, [this] { m_quitting = false; });
    }
    return QObject::eventFilter(watched, event);
}

void WindowManager::windowClosing(const workspace::WindowId &id)
{
    if (auto adapter = m_adapters.take(id)) {
        static_cast<Adapter *>(adapter.get())->remember();
        m_order.closed(adapter.get());
    }
    m_windows.remove(id);
    // A window closed by the quit is saved with the session and opened again at the next launch;
    // one the workspace already dropped needs no second removal (nor another session save).
    if (!m_quitting && m_workspace.window(id))
        m_workspace.removeWindow(id);
}

} // namespace quorlin::ui::window
