// The menu bar of the program's windows and the tray menu, over a real window manager,
// workspace and application state: every row's title, keys, enabling and what it asks for.
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "search/modelstatus.h"
#include "support/commandrecorder.h"
#include "support/logcapture.h"
#include "support/navigationrecorder.h"
#include "ui/design/behaviour/markdowncommandtarget.h"
#include "ui/window/menus/appmenus.h"
#include "ui/window/menus/apptray.h"
#include "ui/window/windowfixture.h"
#include "ui/window/shell/windowmanager.h"
#include "workspace/apptab.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace quorlin::ui::window {
namespace {

using platform::AppRequest;
using design::MarkdownCommand;
using workspace::WindowId;

// A widget that takes the formatting commands, with a field inside it that holds the focus.
class FormatProbe : public QWidget, public design::MarkdownCommandTarget {
public:
    // The field is a child of the probe and the probe a child of the given parent, so Qt's
    // ownership deletes both with the window.
    explicit FormatProbe(QWidget *parent) : QWidget(parent), field(new QLineEdit(this))
    {
        (new QVBoxLayout(this))->addWidget(field);
    }
    // Commands are kept in order of arrival, so a test sees a command delivered twice as well as
    // one that is missing.
    void applyMarkdownCommand(MarkdownCommand command) override { received.append(command); }

    QLineEdit *field;
    QList<MarkdownCommand> received;
};

// Builds window managers with a chosen updater and tray, finds menu rows by their visible titles
// and records what they cause. Effects reach the tests by separate routes: posted commands through
// Posts, requests through the list below, and quits through the base fixture's counter.
class AppMenusTest : public windowtest::WindowFixture {
protected:
    // The recording connection has state() as its context, so it ends when that object is
    // destroyed and does not stay on the shared AppCommands instance.
    void SetUp() override
    {
        WindowFixture::SetUp();
        signIn();
        // Every request sent, whether a window takes it or not.
        QObject::connect(&platform::AppCommands::instance(), &platform::AppCommands::requested, &state(),
                         [this](const AppRequest &request) { requests.append(request); });
    }

    // Without arguments there is no updater, which leaves the update row disabled, and no system
    // tray, which leaves the tray without an icon. Tests that need the update row enabled pass a
    // callback.
    std::unique_ptr<WindowManager> manager(std::function<void()> checkForUpdates = {}, bool tray = false)
    {
        WindowManager::Setup setup = managerSetup();
        setup.checkForUpdates = std::move(checkForUpdates);
        setup.isTrayAvailable = [tray] { return tray; };
        return std::make_unique<WindowManager>(std::move(setup));
    }

    // Returns null when no menu has the title, so a renamed menu shows up as a failed assertion in
    // the tests that check the row they looked up.
    static QMenu *menu(MainWindow *window, const QString &title)
    {
        for (QAction *action : window->menuBar()->actions())
            if (action->text() == title)
                return action->menu();
        return nullptr;
    }

    // Gives the first row with the title, or null when the menu or the row is absent. Each window
    // has its own bar, so the same titles give different actions for different windows.
    static QAction *action(MainWindow *window, const QString &menuTitle, const QString &title)
    {
        if (QMenu *found = menu(window, menuTitle))
            for (QAction *action : found->actions())
                if (action->text() == title)
                    return action;
        return nullptr;
    }

    // The commands and tab commands that the menus and the tray give, in order, under
    // their request's name; the argument of the last (the cycle's delta, the find action).
    struct Posts {
        test::CommandRecorder commands;
        test::NavigationRecorder navigation;
        // Commands come before navigation whatever order they arrived in, so the list gives no
        // order between the two recorders. The tests here expect at most one name at a time.
        QStringList names() const { return commands.names() + navigation.names(); }
        // Looks at the last navigation name only. "cycleTab" gives a delta and "find" an action;
        // anything else gives an empty map, which equals the default userInfo of a case such as
        // "newTab".
        QVariantMap lastUserInfo() const
        {
            const QString last = navigation.names().isEmpty() ? QString() : navigation.names().last();
            if (last == QStringLiteral("cycleTab"))
                return {{QStringLiteral("delta"), navigation.lastDelta()}};
            if (last == QStringLiteral("find"))
                return {{QStringLiteral("action"), QVariant::fromValue(navigation.lastFind())}};
            return {};
        }
    };

    // Grows through the whole test, across the windows it opens, until the test clears it.
    QList<AppRequest> requests;
};

// Every row of the bar, in order, with its keys, and what choosing it asks for while the main
// window is visible; the two rows that depend on something are enabled here.
TEST_F(AppMenusTest, EveryRowOfTheBarHasItsKeysAndAsksForItsOwnThing)
{
    // Declared before the manager, because the callback holds a reference to it and must not
    // outlive it.
    int updateChecks = 0;
    auto windows = manager([&] { ++updateChecks; });
    windows->showMainWindow();
    MainWindow *main = windows->mainWindow();
    auto *probe = new FormatProbe(main);
    probe->show();
    // The focus goes to the inner field, not the probe, so a format command arrives only if the
    // search for a target climbs from the focused widget to its parents.
    probe->field->setFocus();
    QCoreApplication::processEvents();

    // A field left at its default means that the effect must not happen, and empty keys mean no
    // shortcut. Rows such as "Quorlin 열기" set none of the three effects, so nothing may be posted,
    // requested or formatted.
    struct Case {
        const char *menu;
        const char *title;
        const char *keys;
        const char *event = nullptr;       // posted
        QVariantMap userInfo = {};
        std::optional<AppRequest> request = {}; // left for the window
        std::optional<MarkdownCommand> format = {};
    };
    using FindAction = platform::AppCommands::FindAction;
    // Wraps the action in the same map that Posts::lastUserInfo builds, so the two can be compared
    // directly.
    const auto find = [](FindAction action) { return QVariantMap{{QStringLiteral("action"), QVariant::fromValue(action)}}; };
    const Case cases[] = {
        {"Quorlin", "업데이트 확인…", ""},
        {"Quorlin", "설정…", "Ctrl+,", nullptr, {}, AppRequest::settings()},
        {"Quorlin", "Quorlin 종료", "Ctrl+Q"},
        {"파일", "새 대화", "Ctrl+N", nullptr, {}, AppRequest::newChat()},
        {"파일", "새 메모", "Ctrl+Shift+N", "requestNewMemo"},
        {"파일", "파일·폴더 가져오기…", "", "requestImport"},
        {"파일", "빠른 찾기", "Ctrl+K", nullptr, {}, AppRequest::commandPalette()},
        {"파일", "Quorlin 열기", ""},
        {"파일", "새 탭", "Ctrl+T", "newTab"},
        {"파일", "탭 닫기", "Ctrl+W", "closeTab"},
        {"파일", "뒤로", "Ctrl+[", "goBack"},
        {"파일", "앞으로", "Ctrl+]", "goForward"},
        {"파일", "다음 탭", "Ctrl+Shift+]", "cycleTab", {{QStringLiteral("delta"), 1}}},
        {"파일", "이전 탭", "Ctrl+Shift+[", "cycleTab", {{QStringLiteral("delta"), -1}}},
        {"파일", "대화 보기", "Ctrl+1", nullptr, {}, AppRequest::showDestination(platform::SidebarDestination::convos)},
        {"파일", "메모 보기", "Ctrl+2", nullptr, {}, AppRequest::showDestination(platform::SidebarDestination::memories)},
        {"파일", "위키 보기", "Ctrl+3", nullptr, {}, AppRequest::showDestination(platform::SidebarDestination::wiki)},
        {"파일", "단축키 보기", "Ctrl+/", "openShortcuts"},
        {"편집", "찾기…", "Ctrl+F", "find", find(FindAction::show)},
        {"편집", "다음 찾기", "Ctrl+G", "find", find(FindAction::next)},
        {"편집", "이전 찾기", "Ctrl+Shift+G", "find", find(FindAction::previous)},
        {"편집", "선택한 글로 찾기", "Ctrl+E", "find", find(FindAction::useSelection)},
        {"서식", "굵게", "Ctrl+B", nullptr, {}, {}, MarkdownCommand::bold},
        {"서식", "기울임", "Ctrl+I", nullptr, {}, {}, MarkdownCommand::italic},
        {"서식", "취소선", "Ctrl+Shift+X", nullptr, {}, {}, MarkdownCommand::strikethrough},
        {"서식", "제목", "Ctrl+Shift+T", nullptr, {}, {}, MarkdownCommand::title},
        {"서식", "머리말", "Ctrl+Shift+H", nullptr, {}, {}, MarkdownCommand::heading},
        {"서식", "부머리말", "Ctrl+Shift+J", nullptr, {}, {}, MarkdownCommand::subheading},
        {"서식", "본문", "Ctrl+Shift+B", nullptr, {}, {}, MarkdownCommand::body},
        {"서식", "구분점 목록", "Ctrl+Shift+7", nullptr, {}, {}, MarkdownCommand::bulleted},
        {"서식", "번호 목록", "Ctrl+Shift+9", nullptr, {}, {}, MarkdownCommand::numbered},
        {"서식", "체크리스트", "Ctrl+Shift+L", nullptr, {}, {}, MarkdownCommand::checklist},
        {"서식", "인용", "Ctrl+'", nullptr, {}, {}, MarkdownCommand::quote},
        {"도움말", "Quorlin 소개 다시 보기", "", "openIntroTour"},
    };

    // The bar shows exactly these rows, menu by menu, with separators only between groups.
    QStringList menus;
    // Each row is written as menu and title, as in "파일/새 탭", so a row that moved to another menu
    // fails the comparison too.
    QStringList rows;
    for (QAction *top : main->menuBar()->actions()) {
        menus.append(top->text());
        for (QAction *item : top->menu()->actions())
            if (!item->isSeparator())
                rows.append(top->text() + QLatin1Char('/') + item->text());
    }
    EXPECT_EQ(menus, (QStringList{"Quorlin", "파일", "편집", "서식", "도움말"}));
    QStringList expectedRows;
    for (const Case &c : cases)
        expectedRows.append(QString::fromUtf8(c.menu) + QLatin1Char('/') + QString::fromUtf8(c.title));
    EXPECT_EQ(rows, expectedRows);
    // Eleven commands and two separators: three text styles, four paragraph kinds, and four kinds
    // of list and quote.
    EXPECT_EQ(menu(main, QStringLiteral("서식"))->actions().size(), 11 + 2);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        QAction *row = action(main, QString::fromUtf8(c.menu), QString::fromUtf8(c.title));
        ASSERT_TRUE(row);
        // The portable form spells the keys the same on each platform and in each language, and
        // gives an empty string for a row without a shortcut.
        EXPECT_EQ(row->shortcut().toString(QKeySequence::PortableText), QString::fromUtf8(c.keys));
        EXPECT_EQ(row->shortcutContext(), Qt::WindowShortcut);
        // The signal is sent by hand because no menu opens here; the enabling is then checked as
        // it would be when a user opens the menu.
        Q_EMIT menu(main, QString::fromUtf8(c.menu))->aboutToShow();
        EXPECT_TRUE(row->isEnabled());

        // New recorders for each case hold only what this row posts. The requests and the probe's
        // commands outlive the case, so they are cleared instead.
        Posts posts;
        requests.clear();
        probe->received.clear();
        // Quits and update checks are running totals, so each case compares the difference.
        const int quitsBefore = m_quits;
        const int checksBefore = updateChecks;
        row->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(posts.names(), c.event ? QStringList{QString::fromLatin1(c.event)} : QStringList());
        if (c.event) {
            EXPECT_EQ(posts.lastUserInfo(), c.userInfo);
        }
        EXPECT_EQ(requests, c.request ? QList<AppRequest>{*c.request} : QList<AppRequest>());
        // Qt's == of two empty lists of plain values hands memcmp a null pointer when only one
        // of them holds storage (as the cleared list does).
        if (c.format)
            EXPECT_EQ(probe->received, QList<MarkdownCommand>{*c.format});
        else
            EXPECT_TRUE(probe->received.isEmpty());
        // The comparison gives true or false, which count as 1 and 0: the quit row must add
        // exactly one quit and the other rows none. The update counter below works the same way.
        EXPECT_EQ(m_quits - quitsBefore, QString::fromUtf8(c.title) == QStringLiteral("Quorlin 종료"));
        EXPECT_EQ(updateChecks - checksBefore, QString::fromUtf8(c.title) == QStringLiteral("업데이트 확인…"));
        EXPECT_TRUE(main->isVisible());
        // Whatever the row opened is closed again for the next one.
        main->closeSettings();
        main->setShowPalette(false);
        main->setShowShortcuts(false);
        main->setShowIntroTour(false);
        // A row may have taken the focus away, and the format rows further down need it back in
        // the probe.
        probe->field->setFocus();
        QCoreApplication::processEvents();
    }
}

// The rows that depend on the windows on screen, with none, the main one or only a torn-off
// one visible; the update row without an updater.
TEST_F(AppMenusTest, RowsThatDependOnTheWindowsOnScreen)
{
    const WindowId torn = tornWindow();
    auto windows = manager();
    // Names the window on screen when the row is chosen; in the none and torn cases the main
    // window starts hidden.
    enum class Shown { none, main, torn };
    // The same row can act differently by window. "새 메모" with none visible posts
    // triggerQuickMemory and leaves the main window hidden, but with a torn-off one it posts
    // requestNewMemo. "새 탭" posts newTab in both cases and brings up the main window only when no
    // window is visible.
    const struct {
        const char *menu;
        const char *title;
        Shown shown;
        const char *event; // posted, or none
        bool mainShownAfter;
        bool enabled;
    } cases[] = {
        {"파일", "새 메모", Shown::none, "triggerQuickMemory", false, true},
        {"파일", "새 메모", Shown::torn, "requestNewMemo", false, true},
        {"파일", "새 탭", Shown::none, "newTab", true, true},
        {"파일", "새 탭", Shown::torn, "newTab", false, true},
        {"Quorlin", "설정…", Shown::none, nullptr, true, true},
        {"Quorlin", "설정…", Shown::torn, nullptr, false, true},
        {"파일", "단축키 보기", Shown::none, "openShortcuts", true, true},
        {"도움말", "Quorlin 소개 다시 보기", Shown::none, "openIntroTour", true, true},
        {"파일", "Quorlin 열기", Shown::torn, nullptr, true, true},
        {"파일", "파일·폴더 가져오기…", Shown::none, nullptr, false, false},
        {"파일", "파일·폴더 가져오기…", Shown::torn, "requestImport", false, true},
        {"Quorlin", "업데이트 확인…", Shown::main, nullptr, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + std::to_string(int(c.shown)));
        // Each case starts with both windows hidden, so what an earlier case opened cannot affect
        // it. The torn-off window is looked up by its id and skipped while the manager has none.
        windows->mainWindow()->hide();
        if (MainWindow *window = windows->window(torn))
            window->hide();
        if (c.shown == Shown::main)
            windows->showMainWindow();
        MainWindow *tornShown = c.shown == Shown::torn ? windows->openWindow(torn) : nullptr;
        QCoreApplication::processEvents();
        // The visible window's own bar; with none, the hidden main window's.
        MainWindow *barOwner = tornShown ? tornShown : windows->mainWindow();
        const QString menuTitle = QString::fromUtf8(c.menu);
        QAction *row = action(barOwner, menuTitle, QString::fromUtf8(c.title));
        ASSERT_TRUE(row);
        Q_EMIT menu(barOwner, menuTitle)->aboutToShow();
        // The enabling is read after aboutToShow. A disabled row ends its case here, because
        // triggering it would do nothing.
        EXPECT_EQ(row->isEnabled(), c.enabled);
        if (!c.enabled)
            continue;
        Posts posts;
        row->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(posts.names(), c.event ? QStringList{QString::fromLatin1(c.event)} : QStringList());
        // Tells apart the rows that need the main window from those that a torn-off window can
        // serve alone.
        EXPECT_EQ(windows->mainWindow()->isVisible(), c.mainShownAfter);
    }
    EXPECT_EQ(m_quits, 0);
}

// Each window has its own actions: a key reaches only the window it was typed in, once.
TEST_F(AppMenusTest, KeysActInTheWindowTheyAreTypedInWithoutAmbiguity)
{
    const WindowId torn = tornWindow();
    auto windows = manager();
    windows->showMainWindow();
    MainWindow *other = windows->openWindow(torn);
    ASSERT_TRUE(other);
    // A window shortcut works in the active window, so activation is asserted before any key is
    // sent; otherwise a missing result could mean missing focus.
    other->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), other);
    EXPECT_NE(action(other, QStringLiteral("파일"), QStringLiteral("다음 탭")),
              action(windows->mainWindow(), QStringLiteral("파일"), QStringLiteral("다음 탭")));

    // Started before the keys, so it catches the warning Qt logs when two actions claim the same
    // shortcut.
    test::LogCapture log;
    Posts posts;
    // An ambiguous shortcut does not trigger its QAction, so a count of one shows that the
    // torn-off window's own action took the key.
    QSignalSpy ambiguous(action(other, QStringLiteral("파일"), QStringLiteral("다음 탭")), &QAction::triggered);
    // The two keys cover both routes: Ctrl+Shift+] must post a tab cycle with delta 1, and Ctrl+N
    // must send a new chat request. One entry in each list means that the main window did not
    // answer as well.
    QTest::keyClick(other, Qt::Key_BracketRight, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(other, Qt::Key_N, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(ambiguous.count(), 1);
    EXPECT_EQ(posts.names(), QStringList{QStringLiteral("cycleTab")});
    EXPECT_EQ(posts.lastUserInfo(), (QVariantMap{{QStringLiteral("delta"), 1}}));
    EXPECT_EQ(requests, QList<AppRequest>{AppRequest::newChat()});
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("Ambiguous"))) << line.toStdString();
}

// A format item with no editor in focus changes nothing and reports nothing.
TEST_F(AppMenusTest, AFormatItemWithoutAnEditorDoesNothing)
{
    auto windows = manager();
    windows->showMainWindow();
    MainWindow *main = windows->mainWindow();
    auto *probe = new FormatProbe(main);
    // A sibling of the probe, not a child, so climbing from the focused field to the window never
    // passes the probe.
    auto *outside = new QLineEdit(main);
    probe->show();
    outside->show();
    outside->setFocus();
    QCoreApplication::processEvents();
    test::LogCapture log;
    Posts posts;
    action(main, QStringLiteral("서식"), QStringLiteral("굵게"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(probe->received.isEmpty());
    EXPECT_TRUE(posts.names().isEmpty());
    EXPECT_EQ(outside->text(), QString());
    // The direct call reports that no target was found. It is tried with a plain field in focus
    // and again after that field has given the focus up.
    EXPECT_FALSE(design::sendMarkdownCommand(MarkdownCommand::bold));
    outside->clearFocus();
    EXPECT_FALSE(design::sendMarkdownCommand(MarkdownCommand::quote));
}

// The tray's menu: the live model status line, then its five rows.
TEST_F(AppMenusTest, TheTrayMenuFollowsTheModelStatusAndOpensTheMainWindow)
{
    // Set before the manager exists, so that the main window shows the onboarding when it first
    // opens; the later steps need it to hold requests back.
    platform::Settings::setValue(QStringLiteral("hasCompletedOnboarding"), false);
    auto windows = manager();
    AppTray &tray = windows->tray();
    // No system tray is available in this setup, so there is no icon, yet the menu is complete and
    // can be tested.
    EXPECT_EQ(tray.icon(), nullptr);
    QStringList rows;
    for (QAction *item : tray.menu()->actions())
        rows.append(item->isSeparator() ? QStringLiteral("—") : item->text());
    // The status line comes first and is compared with the state's current text; separators are
    // written as a dash so that their places are checked too.
    EXPECT_EQ(rows, (QStringList{state().modelStatus().displayText(), "—", "빠른 메모", "새 대화", "—",
                                 "Quorlin 열기", "—", "설정…", "Quorlin 종료"}));
    EXPECT_FALSE(tray.statusLine()->isEnabled());
    // The line must follow the state at once, without the menu being opened. The comparison with
    // the idle text rules out a line that never changed.
    state().setModelStatus(search::ModelStatus::downloading(0.42));
    EXPECT_EQ(tray.statusLine()->text(), search::ModelStatus::downloading(0.42).displayText());
    EXPECT_NE(tray.statusLine()->text(), search::ModelStatus::idle().displayText());

    // Triggers each row whose text equals the title; the list checked above has no title twice, so
    // one row acts.
    const auto choose = [&](const QString &title) {
        for (QAction *item : tray.menu()->actions())
            if (item->text() == title)
                item->trigger();
        QCoreApplication::processEvents();
    };
    Posts posts;
    choose(AppTray::quickMemoText);
    EXPECT_EQ(posts.names(), QStringList{QStringLiteral("triggerQuickMemory")});
    // The quick memo works without the main window, unlike the settings, new chat and open rows
    // below.
    EXPECT_FALSE(windows->mainWindow()->isVisible());

    // The onboarding covers the window, so the request waits: asked twice, heard once.
    windows->showMainWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(windows->mainWindow()->state().showOnboarding);
    windows->mainWindow()->hide();
    // Counts requests as they are sent. The second choice equals the request still waiting, so it
    // sends nothing new and the count stays at 1.
    QSignalSpy changes(&platform::AppCommands::instance(), &platform::AppCommands::requested);
    choose(AppTray::settingsText);
    EXPECT_TRUE(windows->mainWindow()->isVisible());
    choose(AppTray::settingsText);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(platform::AppCommands::instance().waiting(), AppRequest::settings());

    // "새 대화" leaves its request for the window and brings the window up.
    windows->mainWindow()->hide();
    // A different request takes the place of the waiting one: after this choice waiting() gives
    // the new chat and no longer the settings.
    choose(AppTray::newChatText);
    EXPECT_TRUE(windows->mainWindow()->isVisible());
    EXPECT_EQ(platform::AppCommands::instance().waiting(), AppRequest::newChat());

    windows->mainWindow()->hide();
    choose(AppTray::openText);
    EXPECT_TRUE(windows->mainWindow()->isVisible());
    // The earlier choices must not have quit, so this one brings the total to exactly 1.
    choose(AppTray::quitText);
    EXPECT_EQ(m_quits, 1);
}

} // namespace
} // namespace quorlin::ui::window
