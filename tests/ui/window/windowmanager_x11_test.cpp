// Activation of the main window against a real X server: the window requests and the
// AppCommands::openMemoryWindow that a later start's "activate" line becomes.
#include "platform/appcommands.h"
#include "platform/eventnames.h"
#include "platform/globalshortcuts.h"
#include "platform/settings.h"
#include "support/eventpolls.h"
#include "support/x11roundtrip.h"
#include "support/x11testclient.h"
#include "ui/settings/globalshortcutrecorder.h"
#include "ui/settings/settingsshell.h"
#include "ui/settings/shortcutsettingssection.h"
#include "ui/window/windowfixture.h"
#include "ui/window/shell/windowmanager.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <functional>
#include <optional>

#include <X11/keysym.h>
#include <xcb/xproto.h>

namespace quorlin::ui::window {
namespace {

class WindowManagerX11Test : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        signIn();
        m_windows = std::make_unique<WindowManager>(managerSetup());
    }
    void TearDown() override
    {
        m_windows.reset();
        WindowFixture::TearDown();
    }

    std::unique_ptr<WindowManager> m_windows;
};

TEST_F(WindowManagerX11Test, RequestsShowAndActivateTheMainWindowOnlyWhenNoneIsVisible)
{
    MainWindow *main = m_windows->mainWindow();
    m_windows->routeRequest(platform::AppRequest::settings());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    EXPECT_TRUE(main->screen()->availableGeometry().contains(main->frameGeometry()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->settingsShell());

    // Another window has the focus: a request with the main window visible does not take it.
    QWidget other;
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    m_windows->routeRequest(platform::AppRequest::commandPalette());
    // Whatever the request asked of the server (an activation included) has come back by then.
    ASSERT_TRUE(quorlin::test::x11RoundTrip());
    EXPECT_EQ(QApplication::activeWindow(), &other);

    // A later start's "activate" reaches the window manager as AppCommands::openMemoryWindow: shown,
    // raised and activated, also from hidden.
    main->close();
    ASSERT_FALSE(main->isVisible());
    platform::AppCommands::instance().openMemoryWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    EXPECT_TRUE(main->isVisible());
}

// The server's screen (1280 × 800) is smaller than the window's own size: the window opens
// fitted to it, new or at a frame saved on a larger screen, so its lower edge, where the pages'
// confirmations show, is on screen. A saved frame that fits stays where it was.
TEST_F(WindowManagerX11Test, TheMainWindowOpensWholeOnAScreenSmallerThanItsSize)
{
    struct Case {
        const char *name;
        std::optional<QRect> saved;
        QRect expected;
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(screen.width(), 1400);
    ASSERT_LT(screen.height(), 900);
    const Case cases[] = {
        {"new window", std::nullopt, QRect(screen.topLeft(), screen.size())},
        {"saved on a larger screen", QRect(120, 80, 1400, 900), screen},
        {"saved partly off the right edge", QRect(900, 100, 800, 600),
         QRect(screen.right() + 1 - 800, 100, 800, 600)},
        {"saved and fitting", QRect(100, 50, 800, 600), QRect(100, 50, 800, 600)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_windows.reset();
        if (c.saved)
            space().setPendingFrames({{workspace::WindowId::main(), QRectF(*c.saved)}});
        m_windows = std::make_unique<WindowManager>(managerSetup());
        m_windows->showMainWindow();
        MainWindow *main = m_windows->mainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        ASSERT_TRUE(quorlin::test::x11RoundTrip());
        QCoreApplication::processEvents();
        EXPECT_EQ(main->size(), c.expected.size());
        if (c.saved) {
            EXPECT_EQ(main->geometry(), c.expected);
        }
        EXPECT_TRUE(screen.contains(main->frameGeometry()));
    }
}

// A minimized main window comes back when it is asked for: by a second start (which the relay
// turns into AppCommands::openMemoryWindow, as the tray and the open-window shortcut are), by a
// sign-in link, or by the tray's open command. It comes back as it was before: normal, or
// maximized when it was.
TEST_F(WindowManagerX11Test, AMinimizedMainWindowComesBackWhenAskedFor)
{
    struct Case {
        const char *name;
        bool maximized;
        std::function<void(WindowManager &)> ask;
    };
    const Case cases[] = {
        {"second start", false, [](WindowManager &) { platform::AppCommands::instance().openMemoryWindow(); }},
        {"second start, maximized before", true,
         [](WindowManager &) { platform::AppCommands::instance().openMemoryWindow(); }},
        {"sign-in link", false, [](WindowManager &windows) { EXPECT_TRUE(windows.bringWindowForward()); }},
        {"tray", false, [](WindowManager &windows) { windows.commands().openMainWindow(); }},
    };
    MainWindow *main = m_windows->mainWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_windows->showMainWindow();
        c.maximized ? main->showMaximized() : main->showNormal();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        main->showMinimized();
        ASSERT_TRUE(quorlin::test::x11RoundTrip());
        QCoreApplication::processEvents();
        ASSERT_TRUE(main->isMinimized());

        c.ask(*m_windows);
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !main->isMinimized(); }));
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(main->isMaximized(), c.maximized);
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }
}

// A sign-in link comes back while another window has the focus and the main window shows the
// onboarding card: the receiving window is raised and activated, so the card's result is seen.
// With every window closed there is nothing to bring forward.
TEST_F(WindowManagerX11Test, ASignInLinkUnderTheOnboardingCardBringsTheMainWindowForward)
{
    m_windows.reset();
    platform::Settings::setValue(QStringLiteral("hasCompletedOnboarding"), false);
    m_windows = std::make_unique<WindowManager>(managerSetup());
    m_windows->showMainWindow();
    MainWindow *main = m_windows->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    ASSERT_TRUE(main->state().showOnboarding);

    QWidget browser;
    browser.resize(300, 200);
    browser.show();
    browser.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
    EXPECT_TRUE(m_windows->bringWindowForward());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    EXPECT_TRUE(main->state().showOnboarding);

    main->close();
    ASSERT_TRUE(quorlin::test::x11RoundTrip());
    EXPECT_FALSE(m_windows->bringWindowForward());
}

// The program's live grabs reach the shortcut settings of its windows: while a recorder there
// has the focus, another program may take the screenshot's combination.
TEST_F(WindowManagerX11Test, TheShortcutSettingsOfAWindowLetGoOfTheProgramsGrabsWhileRecording)
{
    platform::GlobalShortcuts live;
    live.onKeyUp(platform::shortcuts::rememberContext(), [] {});
    m_windows.reset();
    WindowManager::Setup setup = managerSetup();
    setup.globalShortcuts = &live;
    m_windows = std::make_unique<WindowManager>(std::move(setup));
    MainWindow *main = m_windows->mainWindow();
    m_windows->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    main->openSettings(platform::SettingsPage::shortcuts);
    ASSERT_TRUE(main->settingsShell());
    auto *section = qobject_cast<settings::ShortcutSettingsSection *>(main->settingsShell()->section());
    ASSERT_TRUE(section);

    quorlin::test::X11TestClient other;
    const quint16 altShift = XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;
    EXPECT_FALSE(other.grabKey(altShift, XK_c));
    settings::GlobalShortcutRecorder *recorder = section->recorders()[1];
    recorder->setFocus();
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return recorder->hasFocus(); }));
    EXPECT_TRUE(other.grabKey(altShift, XK_c));
    other.ungrabKey(altShift, XK_c);
    m_windows.reset();
}

} // namespace
} // namespace quorlin::ui::window
