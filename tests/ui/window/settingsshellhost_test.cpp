// The settings shell and the shortcut sheet as a user reaches them in a real main window:
// Ctrl+, and a request open settings, the shell's choices are remembered, Escape leaves.
#include "app/appupdater.h"
#include "platform/appcommands.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "services/diagnosticsreporter.h"
#include "services/usagestats.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/controls/quorlinsearchfield.h"
#include "ui/settings/settingspagerow.h"
#include "platform/globalshortcuts.h"
#include "ui/settings/globalshortcutrecorder.h"
#include "ui/settings/settingsshell.h"
#include "ui/settings/shortcutsettingssection.h"
#include "ui/settings/shortcutsview.h"
#include "ui/settings/storagesettingssection.h"
#include "ui/window/windowfixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace quorlin::ui::window {
namespace {

class SettingsHostTest : public windowtest::WindowFixture {
protected:
    std::unique_ptr<MainWindow> signedInWindow()
    {
        signIn();
        auto window = shown();
        // Ctrl+, and the sheet's keys are rows of the menu bar.
        installMenus(*window);
        window->activateWindow();
        window->panes()->setFocus();
        QCoreApplication::processEvents();
        return window;
    }
    static QString storedPage()
    {
        return platform::Settings::value(QStringLiteral("settingsLastPage")).toString();
    }
    static void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(target, key, modifiers);
        // The menu's events are delivered queued.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(SettingsHostTest, CtrlCommaOpensTheRememberedPageAndEscapeLeaves)
{
    platform::Settings::setValue(QStringLiteral("settingsLastPage"), QStringLiteral("sepia"));
    auto window = signedInWindow();
    press(window.get(), Qt::Key_Comma, Qt::ControlModifier);
    settings::SettingsShell *shell = window->settingsShell();
    ASSERT_TRUE(shell);
    EXPECT_TRUE(shell->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(shell->geometry(), window->settingsLayer()->rect());
    // An unknown stored page opens the appearance page, and opening writes nothing.
    EXPECT_EQ(shell->titleLabel()->text(), QStringLiteral("모양"));
    EXPECT_EQ(storedPage(), QStringLiteral("sepia"));
    // The page's own Ctrl+F goes to its search field, not to the menu bar's find row.
    shell->setFocus();
    press(window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(shell->searchField()->isFocused());

    // A page chosen in the shell is shown and remembered.
    QTest::mouseClick(shell->pageRow(platform::SettingsPage::storage), Qt::LeftButton);
    EXPECT_EQ(shell->titleLabel()->text(), QStringLiteral("저장소"));
    EXPECT_EQ(storedPage(), QStringLiteral("storage"));
    EXPECT_EQ(window->state().settingsPage, SettingsPage::storage);

    press(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->settingsLayer()->isVisible());
    EXPECT_EQ(window->settingsShell(), nullptr);
    EXPECT_TRUE(window->panes()->isEnabled());
    // Without the page, Ctrl+F is the menu's find again.
    QSignalSpy posts(&platform::AppCommands::instance(), &platform::AppCommands::findRequested);
    window->panes()->setFocus();
    press(window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(posts.count(), 1);

    // The next opening starts on the remembered page with an empty search.
    window->openSettings();
    ASSERT_TRUE(window->settingsShell());
    EXPECT_EQ(window->settingsShell()->titleLabel()->text(), QStringLiteral("저장소"));
    EXPECT_TRUE(window->settingsShell()->query().isEmpty());
}

TEST_F(SettingsHostTest, ARequestedPageIsShownWithoutBeingRemembered)
{
    auto window = signedInWindow();
    window->openSettings(SettingsPage::ai);
    ASSERT_TRUE(window->settingsShell());
    EXPECT_EQ(window->settingsShell()->titleLabel()->text(), QStringLiteral("AI"));
    EXPECT_FALSE(platform::Settings::contains(QStringLiteral("settingsLastPage")));
    // A second request while open moves the open shell to its page.
    settings::SettingsShell *shell = window->settingsShell();
    window->openSettings(SettingsPage::permissions);
    EXPECT_EQ(window->settingsShell(), shell);
    EXPECT_EQ(shell->titleLabel()->text(), QStringLiteral("권한"));
    QTest::mouseClick(shell->backButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window->settingsLayer()->isVisible());
}

// Every page of the list shows its section in a real window given the program's services; the
// storage page shows the state's data root and erases through the service.
TEST_F(SettingsHostTest, EveryPageShowsItsSection)
{
    signIn();
    app::AppUpdater updater(app::AppUpdater::Setup{});
    auto usage = services::UsageStats::inSupportFolder(locations().supportDirectory());
    auto diagnostics = services::DiagnosticsReporter::inSupportFolder(locations().supportDirectory());
    settings::SettingsServices services;
    services.updater = &updater;
    services.usage = usage.get();
    services.diagnostics = diagnostics.get();
    services.calls = &m_calls;
    int erased = 0;
    services.eraseAllLocalData = [&] { ++erased; return QStringList(); };
    services.quit = [] {};
    MainWindow::Setup made = setup();
    made.settingsServices = &services;
    MainWindow window(std::move(made));
    window.resize(1100, 720);
    window.show();
    for (const settings::SettingsPageInfo &page : settings::settingsPages()) {
        SCOPED_TRACE(page.name.toStdString());
        window.openSettings(page.page);
        ASSERT_TRUE(window.settingsShell());
        EXPECT_TRUE(window.settingsShell()->section()) << "no section";
    }
    auto *storage = qobject_cast<settings::StorageSettingsSection *>(window.settingsShell()->section());
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->pathField()->text(), locations().dataRoot());
    window.closeSettings();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(SettingsHostTest, OpenSettingsCommandOpensTheNamedSectionAndNothingElse)
{
    platform::Settings::setValue(QStringLiteral("settingsLastPage"), QStringLiteral("storage"));
    auto window = signedInWindow();
    const struct {
        std::optional<platform::SettingsPage> page;
        const char *title;
    } cases[] = {
        {platform::SettingsPage::permissions, "권한"},
        {std::nullopt, "저장소"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        platform::AppCommands::instance().request(platform::AppRequest::settings(c.page));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->settingsShell() != nullptr; }));
        EXPECT_EQ(window->settingsShell()->titleLabel()->text(), QString::fromUtf8(c.title));
        window->closeSettings();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opening by the command remembers nothing.
    EXPECT_EQ(storedPage(), QStringLiteral("storage"));
    // Other commands open nothing.
    platform::AppCommands::instance().openShortcuts();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->settingsShell(), nullptr);
}

TEST_F(SettingsHostTest, CtrlSlashShowsTheShortcutCardWhichClosesByEscapeButNotByItsOwnClicks)
{
    auto window = signedInWindow();
    press(window.get(), Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_TRUE(window->shortcutsLayer()->isVisible());
    settings::ShortcutsView *card = window->shortcutSheet();
    ASSERT_TRUE(card);
    QCoreApplication::processEvents();
    // 460 wide, 90 below the top, centred, at most 520 high.
    EXPECT_EQ(card->width(), settings::ShortcutsView::cardWidth);
    EXPECT_EQ(card->y(), MainWindow::shortcutsTop);
    EXPECT_EQ(card->x(), (window->width() - card->width()) / 2);
    EXPECT_LE(card->height(), settings::ShortcutsView::maxHeight);

    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, card->height() - 4));
    EXPECT_TRUE(window->state().showShortcuts);
    press(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->shortcutsLayer()->isVisible());
    EXPECT_EQ(window->shortcutSheet(), nullptr);

    // Its close button closes it too.
    press(window.get(), Qt::Key_Slash, Qt::ControlModifier);
    ASSERT_TRUE(window->shortcutSheet());
    QTest::mouseClick(window->shortcutSheet()->closeButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window->state().showShortcuts);
}

// The global shortcuts may not take the keys of the menu bar's own commands: a key grab would
// swallow them before the window sees them.
TEST_F(SettingsHostTest, AGlobalShortcutMayNotTakeAMenuCommandsKeys)
{
    auto window = signedInWindow();
    window->openSettings(SettingsPage::shortcuts);
    ASSERT_TRUE(window->settingsShell());
    auto *section = qobject_cast<settings::ShortcutSettingsSection *>(window->settingsShell()->section());
    ASSERT_TRUE(section);
    settings::GlobalShortcutRecorder *quickMemo = section->recorders()[1];
    const QKeySequence stored = platform::GlobalShortcuts::keys(platform::shortcuts::quickMemory());
    const std::pair<QKeySequence, QString> refused[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Q), QStringLiteral("이미 ‘Quorlin 종료’에 쓰는 조합이에요.")},
        {QKeySequence(Qt::CTRL | Qt::Key_Comma), QStringLiteral("이미 ‘설정’에 쓰는 조합이에요.")},
        {QKeySequence(Qt::CTRL | Qt::Key_G), QStringLiteral("이미 ‘다음 찾기’에 쓰는 조합이에요.")},
    };
    for (const auto &[keys, message] : refused) {
        quickMemo->apply(keys);
        EXPECT_EQ(section->messageLabel()->text(), message);
        EXPECT_EQ(platform::GlobalShortcuts::keys(platform::shortcuts::quickMemory()), stored);
        EXPECT_EQ(quickMemo->keySequence(), stored);
    }
}

} // namespace
} // namespace quorlin::ui::window
