#pragma once

#include "app/appstatefixture.h"
#include "platform/appcommands.h"
#include "platform/settings.h"
#include "storage/databasequeue.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "support/layoutcheck.h"
#include "support/manualdelayedcalls.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/appearance.h"
#include "ui/sidebar/sidebarframe.h"
#include "ui/window/menus/appmenus.h"
#include "ui/window/shell/mainwindow.h"
#include "ui/window/shell/windowmanager.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QUrl>

#include <memory>

namespace quorlin::ui::window::windowtest {

// What lies over what in a main window by design: its full-window layers (drop target, toast,
// settings, palette, sheets, tour, undo notice, gate) and the sidebar's drag preview cover the
// row; a divider's grab strip reaches over the edges of the panes it parts; the home screen's
// placeholder lies over its empty question box.
inline quorlin::test::LayoutAllowances mainWindowAllowances()
{
    return {.mayOverlap = {QStringLiteral("dropLayer"), QStringLiteral("toastHost"), QStringLiteral("settingsPage"),
                           QStringLiteral("paletteLayer"), QStringLiteral("shortcutsLayer"),
                           QStringLiteral("tourLayer"), QStringLiteral("undoNoticeSlot"), QStringLiteral("undoNotice"),
                           QStringLiteral("gateLayer"), QStringLiteral("SidebarDragPreview"),
                           QStringLiteral("PaneDivider"), QStringLiteral("placeholder")}};
}

// A real application state over a fresh database, a real workspace over the test's notes
// folder, a stepped clock, and the folders the windows asked to open.
class WindowFixture : public app::test::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        // The windows run with the GUI thread kept off storage, as in the program.
        quorlin::test::armStorageCheckWithFirstWindow();
        design::AccentColorStore::shared().reload();
        design::Appearance::shared().setPlatformProbe([] { return design::ColorScheme::light; });
        design::Appearance::shared().apply(design::AppearanceMode::light);
        m_workspace = std::make_unique<workspace::Workspace>(locations().notesDirectory());
    }
    void TearDown() override
    {
        m_workspace.reset();
        design::Appearance::shared().setPlatformProbe({});
        AppStateFixture::TearDown();
    }

    workspace::Workspace &space() { return *m_workspace; }

    // Signed in and past onboarding, so that windows show their content.
    void signIn()
    {
        m_keychain.storeSession();
        platform::Settings::setValue(QStringLiteral("hasCompletedOnboarding"), true);
    }

    // What the program gives its window manager, here with the quits counted and no tray.
    WindowManager::Setup managerSetup()
    {
        WindowManager::Setup made;
        made.workspace = &space();
        made.appState = &state();
        made.calls = &m_calls;
        made.openFolder = [this](const QUrl &url, const std::function<void(bool)> &done) {
            m_opened.append(url);
            done(true);
        };
        made.quit = [this] { ++m_quits; };
        made.isTrayAvailable = [] { return false; };
        return made;
    }

    // Whether the real database file refuses new memo rows, with SQLite's full-disk message.
    void setMemoRowsRefused(bool refused)
    {
        const QString sql = refused ? QStringLiteral("CREATE TRIGGER disk_full BEFORE INSERT ON source BEGIN "
                                                     "SELECT RAISE(ABORT, 'database or disk is full'); END")
                                    : QStringLiteral("DROP TRIGGER disk_full");
        storage::DatabaseQueue &queue = state().sourceRepository().dbQueue();
        ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
                        return queue.write([&](storage::SqlConnection &db) { db.execute(sql); });
                    }).ok());
    }

    // A torn-off window as a restored session leaves it.
    workspace::WindowId tornWindow()
    {
        const workspace::WindowId id = workspace::WindowId::create();
        workspace::AppTab tab(workspace::AppRoute::convos());
        space().adoptWindow(std::make_unique<workspace::WindowTabs>(workspace::TabGroup({tab}, tab.id),
                                                                    locations().notesDirectory()),
                            id);
        return id;
    }

    MainWindow::Setup setup(const workspace::WindowId &id = workspace::WindowId::main(),
                            const QString &damaged = {})
    {
        MainWindow::Setup made;
        made.windowId = id;
        made.windowTabs = m_workspace->window(id);
        made.appState = &state();
        made.workspace = m_workspace.get();
        made.calls = &m_calls;
        made.damagedDatabaseLocation = damaged;
        made.openFolder = [this](const QUrl &url, const std::function<void(bool)> &done) {
            m_opened.append(url);
            done(true);
        };
        return made;
    }

    std::unique_ptr<MainWindow> shown(const QString &damaged = {},
                                      const workspace::WindowId &id = workspace::WindowId::main())
    {
        auto window = std::make_unique<MainWindow>(setup(id, damaged));
        window->resize(1100, 720);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    // The program's menu bar on window, its requests sent as the window manager sends them while
    // a window is visible.
    void installMenus(MainWindow &window)
    {
        ShellCommands commands;
        commands.routeRequest = [](const platform::AppRequest &request) { platform::AppCommands::instance().request(request); };
        commands.hasVisibleMainWindow = [&window] { return window.isVisible(); };
        commands.openMainWindow = [&window] { window.show(); };
        commands.quit = [] {};
        window.setMenuBar(AppMenus::build(commands, &window));
    }

    quorlin::test::ManualDelayedCalls m_calls;
    QList<QUrl> m_opened;
    int m_quits = 0;
    std::unique_ptr<workspace::Workspace> m_workspace;
};

} // namespace quorlin::ui::window::windowtest
