// Activation of the main window against a real X server: the window requests and the
// "openMemoryWindow" event that a later start's "activate" line becomes.
#include "platform/eventbus.h"
#include "platform/appcommands.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "support/x11roundtrip.h"
#include "ui/window/windowfixture.h"
#include "ui/window/windowmanager.h"

#include <QApplication>
#include <QTest>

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
    m_windows->routeRequest(app::AppRequest::settings());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    EXPECT_EQ(main->size(), QSize(1400, 900));
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->settingsShell());

    // Another window has the focus: a request with the main window visible does not take it.
    QWidget other;
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    m_windows->routeRequest(app::AppRequest::commandPalette());
    // Whatever the request asked of the server (an activation included) has come back by then.
    ASSERT_TRUE(quorlin::test::x11RoundTrip());
    EXPECT_EQ(QApplication::activeWindow(), &other);

    // A later start's "activate" reaches the window manager as "openMemoryWindow": shown,
    // raised and activated, also from hidden.
    main->close();
    ASSERT_FALSE(main->isVisible());
    platform::AppCommands::instance().openMemoryWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    EXPECT_TRUE(main->isVisible());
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

} // namespace
} // namespace quorlin::ui::window
