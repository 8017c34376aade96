// The window manager over a real workspace: which windows it opens, the torn-off windows a
// restored session leaves, frames, closing and AppCommands::openMemoryWindow.
#include "app/editwatcher.h"
#include "app/memosaves.h"
#include "platform/appcommands.h"
#include "platform/guithreadcheck.h"
#include "platform/quitsteps.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/guithreadstorage.h"
#include "support/navigationrecorder.h"
#include "workspace/routefixtures.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "ui/window/windowfixture.h"
#include "ui/window/menus/apptray.h"
#include "ui/window/panes/panearea.h"
#include "ui/window/panes/panestripactions.h"
#include "ui/window/shell/windowmanager.h"
#include "services/usagestats.h"
#include "support/eventpolls.h"
#include "ui/settings/settingsservices.h"
#include "ui/settings/settingsshell.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/settings/storagesettingssection.h"
#include "workspace/sessionlaunch.h"
#include "workspace/sessionstore.h"
#include "workspace/panetabs.h"
#include "workspace/apptab.h"
#include "workspace/tabgroup.h"
#include "workspace/tabtitle.h"
#include "workspace/windowtabs.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

namespace quorlin::ui::window {
namespace {

using workspace::WindowId;

class WindowManagerTest : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        signIn();
    }

    std::unique_ptr<WindowManager> manager(const QString &damaged = {}, bool tray = false)
    {
        WindowManager::Setup setup = managerSetup();
        setup.damagedDatabaseLocation = damaged;
        setup.isTrayAvailable = [tray] { return tray; };
        return std::make_unique<WindowManager>(std::move(setup));
    }
};

TEST_F(WindowManagerTest, OpensTheMainWindowAndOnlyWindowsTheWorkspaceHolds)
{
    auto windows = manager();
    MainWindow *main = windows->mainWindow();
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->objectName().contains(QStringLiteral("main")));
    EXPECT_FALSE(main->isVisible());
    windows->showMainWindow();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(space().frames().contains(WindowId::main()));
    EXPECT_EQ(windows->receivingWindow(), main);

    EXPECT_EQ(windows->openWindow(WindowId::create()), nullptr);
    EXPECT_EQ(windows->windows().size(), 1);
}

// The main window opens at 1400 × 900 where the screen has room for it (else at the screen's
// free size) titled "Quorlin"; the torn-off group opened without an id shows the main window's
// entry instead of a second window.
TEST_F(WindowManagerTest, TheMainWindowSceneAndATornWindowWithoutAnId)
{
    auto windows = manager();
    MainWindow *main = windows->mainWindow();
    EXPECT_EQ(main->size(), QSize(1400, 900).boundedTo(main->screen()->availableGeometry().size()));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Quorlin"));
    ASSERT_TRUE(main->menuBar());
    EXPECT_EQ(main->menuBar()->geometry().top(), 0);
    EXPECT_GE(main->sidebar()->mapTo(main, QPoint(0, 0)).y(), main->menuBar()->geometry().bottom());

    EXPECT_EQ(windows->openWindow(WindowId()), main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(windows->windows().size(), 1);
    // Opening it again raises the one window.
    windows->showMainWindow();
    EXPECT_EQ(windows->windows().size(), 1);
}

// A request is left in the state (observers hear of it once while it waits); the main window
// opens and is activated only when no main-content window is visible: a torn-off one counts,
// a capture popup does not.
TEST_F(WindowManagerTest, RouteRequestOpensTheMainWindowOnlyWhenNoneIsVisible)
{
    const WindowId torn = tornWindow();
    enum class Shown { none, torn, popup };
    const struct {
        const char *name;
        Shown shown;
        bool opensMain;
    } cases[] = {
        {"nothing on screen", Shown::none, true},
        {"only a torn-off window", Shown::torn, false},
        {"only a capture popup", Shown::popup, true},
    };
    QList<platform::AppRequest> left;
    QObject::connect(&platform::AppCommands::instance(), &platform::AppCommands::requested, &state(),
                     [&](const platform::AppRequest &request) { left.append(request); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        left.clear();
        auto windows = manager();
        QWidget popup(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        if (c.shown == Shown::popup)
            popup.show();
        if (c.shown == Shown::torn)
            windows->openWindow(torn);
        QCoreApplication::processEvents();
        EXPECT_EQ(windows->hasVisibleMainWindow(), c.shown == Shown::torn);

        windows->routeRequest(platform::AppRequest::newChat());
        QCoreApplication::processEvents();
        EXPECT_EQ(left, QList<platform::AppRequest>{platform::AppRequest::newChat()});
        EXPECT_EQ(windows->mainWindow()->isVisible(), c.opensMain);
        if (c.opensMain) {
            EXPECT_EQ(QApplication::activeWindow(), windows->mainWindow());
        }
        EXPECT_TRUE(windows->hasVisibleMainWindow());
        platform::AppCommands::instance().take();
    }

    // While the onboarding covers the window the request waits; the same one again is not news.
    platform::Settings::setValue(QStringLiteral("hasCompletedOnboarding"), false);
    auto windows = manager();
    windows->showMainWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(windows->mainWindow()->state().showOnboarding);
    QSignalSpy changes(&platform::AppCommands::instance(), &platform::AppCommands::requested);
    windows->routeRequest(platform::AppRequest::settings(platform::SettingsPage::account));
    windows->routeRequest(platform::AppRequest::settings(platform::SettingsPage::account));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 1);
    windows->routeRequest(platform::AppRequest::settings());
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(platform::AppCommands::instance().waiting(), platform::AppRequest::settings());
}

// Without a tray, closing the last visible main-content window quits (the session is saved on
// the way out); with one, the program stays in the tray.
TEST_F(WindowManagerTest, WithoutATrayClosingTheLastWindowQuits)
{
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        const WindowId torn = tornWindow();
        auto windows = manager({}, tray);
        m_quits = 0;
        windows->showMainWindow();
        MainWindow *other = windows->openWindow(torn);
        ASSERT_TRUE(other);
        QCoreApplication::processEvents();

        windows->mainWindow()->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(m_quits, 0);
        other->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(m_quits, tray ? 0 : 1);
        EXPECT_EQ(windows->tray().icon() != nullptr, tray);
    }
}

TEST_F(WindowManagerTest, TheMainWindowReopensRestoredWindowsOnceWithTheirFrames)
{
    const WindowId torn = tornWindow();
    const QRectF frame(140, 120, 820, 560);
    space().setPendingFrames({{torn, frame}});
    space().setPendingReopen({torn});
    auto windows = manager();
    EXPECT_FALSE(windows->window(torn)); // not before the main window is shown
    windows->showMainWindow();
    MainWindow *second = windows->window(torn);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(space().pendingReopen().isEmpty());
    EXPECT_FALSE(space().pendingFrames().contains(torn));
    EXPECT_EQ(second->geometry().size(), frame.size().toSize());
    EXPECT_EQ(second->paneTitle()->text(), workspace::tabTitle(workspace::AppRoute::convos()));
    EXPECT_EQ(second->state().windowTabs, space().window(torn));
    // Its history looks records up off the GUI thread.
    EXPECT_TRUE(space().window(torn)->lookUpRoute());

    // The session saves each shown window's frame, which its next launch gives back.
    for (const workspace::WindowState &saved : space().snapshot().windows) {
        const MainWindow *shown = windows->window(WindowId(saved.id));
        ASSERT_TRUE(shown);
        ASSERT_TRUE(saved.frame);
        EXPECT_EQ(*saved.frame, QRectF(shown->geometry()));
        EXPECT_FALSE(saved.frame->isEmpty());
    }

    // A list set later is opened too, and then cleared; an empty saved frame is not applied.
    const WindowId third = tornWindow();
    space().setPendingFrames({{third, QRectF()}});
    space().setPendingReopen({third});
    ASSERT_TRUE(windows->window(third));
    EXPECT_FALSE(windows->window(third)->geometry().isEmpty());
    EXPECT_TRUE(space().pendingReopen().isEmpty());
    EXPECT_EQ(windows->windows().size(), 3);
}

TEST_F(WindowManagerTest, ClosingTornRemovesItAndClosingMainHidesIt)
{
    const WindowId torn = tornWindow();
    auto windows = manager();
    windows->showMainWindow();
    QPointer<MainWindow> second = windows->openWindow(torn);
    ASSERT_TRUE(second);
    ASSERT_TRUE(space().frames().contains(torn));
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(space().window(torn));
    EXPECT_FALSE(second);
    EXPECT_FALSE(windows->window(torn));

    MainWindow *main = windows->mainWindow();
    main->close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(space().window(WindowId::main()));
    EXPECT_EQ(windows->mainWindow(), main);
    platform::AppCommands::instance().openMemoryWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->isVisible());
}

TEST_F(WindowManagerTest, QuittingKeepsEveryWindowAndItsFrameInTheSession)
{
    const WindowId torn = tornWindow();
    auto windows = manager();
    windows->showMainWindow();
    MainWindow *second = windows->openWindow(torn);
    ASSERT_TRUE(second);
    second->setGeometry(300, 200, 800, 500);
    const QRect mainFrame = windows->mainWindow()->geometry();

    // What the quit does first: close every window, the session being saved afterwards.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(windows->mainWindow()->isVisible());
    ASSERT_TRUE(space().window(torn));
    const auto saved = space().snapshot().windows;
    ASSERT_EQ(saved.size(), 2);
    for (const workspace::WindowState &window : saved) {
        ASSERT_TRUE(window.frame);
        EXPECT_EQ(window.frame->toRect(), WindowId(window.id) == torn
                                              ? QRect(300, 200, 800, 500)
                                              : mainFrame);
    }
}

// Qt closes the windows of a quit in the order of its set of top-level widgets, which follows
// their addresses. The main window, which otherwise only hides on a close, used to refuse it, so
// whenever it came before a torn-off window the quit was called off and the program ran on.
TEST_F(WindowManagerTest, AQuitIsNotRefusedWhenTheMainWindowClosesFirst)
{
    const WindowId torn = tornWindow();
    // Installed before the manager's filter, so it runs after it, where Qt's own closing runs.
    struct MainWindowFirst : QObject {
        std::function<void()> onQuit;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && onQuit)
                onQuit();
            return false;
        }
    } mainWindowFirst;
    QCoreApplication::instance()->installEventFilter(&mainWindowFirst);
    auto windows = manager();
    windows->showMainWindow();
    QPointer<MainWindow> second = windows->openWindow(torn);
    ASSERT_TRUE(second);
    std::optional<bool> mainClosed;
    mainWindowFirst.onQuit = [&] { mainClosed = windows->mainWindow()->close(); };

    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    QCoreApplication::instance()->removeEventFilter(&mainWindowFirst);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mainClosed, std::optional<bool>(true));
    EXPECT_TRUE(quit.isAccepted());
    ASSERT_TRUE(windows->mainWindow());
    EXPECT_FALSE(windows->mainWindow()->isVisible());
    EXPECT_FALSE(second && second->isVisible());
    // Both stay in the session, to be opened again at the next launch.
    EXPECT_TRUE(space().window(WindowId::main()));
    EXPECT_TRUE(space().window(torn));
}

TEST_F(WindowManagerTest, ActivationsOrderTheWindowsAndPickTheReceivingOne)
{
    const WindowId torn = tornWindow();
    auto windows = manager();
    windows->showMainWindow();
    MainWindow *main = windows->mainWindow();
    MainWindow *second = windows->openWindow(torn);
    const auto front = [&] { return windows->order().frontToBack().value(0); };

    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second));
    EXPECT_EQ(front(), space().frames().value(torn).get());
    EXPECT_EQ(windows->receivingWindow(), second);
    EXPECT_EQ(space().windowOrder().value(0), torn);

    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    EXPECT_EQ(front(), space().frames().value(WindowId::main()).get());
    EXPECT_EQ(windows->receivingWindow(), main);
    EXPECT_EQ(space().windowOrder().value(0), WindowId::main());
}

TEST_F(WindowManagerTest, AWindowWhoseEntryGoesAwayCloses)
{
    const WindowId torn = tornWindow();
    auto windows = manager();
    windows->showMainWindow();
    QPointer<MainWindow> second = windows->openWindow(torn);
    ASSERT_TRUE(second);
    space().removeWindow(torn);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    EXPECT_FALSE(windows->window(torn));
}

TEST_F(WindowManagerTest, EveryWindowStartedInALaunchTellsOfTheRecoveredDatabase)
{
    const WindowId torn = tornWindow();
    auto windows = manager(tempPath() + QStringLiteral("/support/Quorlin.sqlite.damaged-1"));
    windows->showMainWindow();
    MainWindow *second = windows->openWindow(torn);
    QCoreApplication::processEvents();
    ASSERT_TRUE(windows->mainWindow()->recoveredAlert());
    ASSERT_TRUE(second->recoveredAlert());
    // Each alert lies above its window, which was raised before it opened.
    EXPECT_TRUE(second->recoveredAlert()->isVisible());
    EXPECT_EQ(second->recoveredAlert()->parentWidget(), second);
}

// The typed texts an earlier run kept are in a file another program may have cut or replaced:
// once the start has set it aside, the main window tells so, once, whether the file's read is
// back before the window shows or only after; a window opened later does not tell it again.
TEST_F(WindowManagerTest, AnUnreadableKeptDraftsFileIsToldOnceByTheMainWindow)
{
    for (const bool readFirst : {true, false}) {
        SCOPED_TRACE(readFirst ? "read before the window shows" : "read after the window shows");
        const QString support = locations().supportDirectory();
        ASSERT_TRUE(QDir().mkpath(support));
        for (const QString &aside : QDir(support).entryList({QStringLiteral("pending-drafts.json.*")}, QDir::Files))
            ASSERT_TRUE(QFile::remove(QDir(support).filePath(aside)));
        QFile junk(app::MemoSaves::draftFileIn(support));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("{\"drafts\": [{\"memoId\": \"cut");
        junk.close();
        app::MemoSaves &saves = state().memoSaves();
        if (readFirst) {
            ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !saves.isWorking(); }));
        }

        const WindowId torn = tornWindow();
        auto windows = manager();
        windows->showMainWindow();
        MainWindow *main = windows->mainWindow();
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !saves.isWorking(); }));
        const QStringList aside = QDir(support).entryList({QStringLiteral("pending-drafts.json.unreadable-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        const QString told = QStringLiteral("저장하지 못한 글을 모아 둔 파일을 읽지 못해 옆에 따로 옮겨 두었어요: ")
                             + QDir(support).filePath(aside.first());
        EXPECT_EQ(main->state().statusToast, told);
        EXPECT_EQ(main->statusToastView()->kind(), design::QuorlinToast::Kind::failure);

        // Its time runs from when it is first drawn.
        ASSERT_TRUE(QTest::qWaitFor([main] { return main->statusToastView()->hasBeenDrawn(); }));
        m_calls.advance(MainWindow::toastDuration + std::chrono::seconds(1));
        ASSERT_FALSE(main->state().statusToast);
        MainWindow *second = windows->openWindow(torn);
        ASSERT_TRUE(second);
        windows->showMainWindow();
        QCoreApplication::processEvents();
        EXPECT_NE(second->state().statusToast, told);
        EXPECT_NE(main->state().statusToast, told);
        EXPECT_FALSE(saves.takeUnreadableNotice());
        // The quit, and a start of its own for the next case.
        windows.reset();
        storage::GuiThreadStorage::disarm();
        m_state.reset();
    }
}

TEST_F(WindowManagerTest, OneNavigationMonitorSeesBackForwardInputOfEveryWindow)
{
    const WindowId torn = tornWindow();
    auto windows = manager();
    NavigationMonitor &monitor = windows->navigationMonitor();
    EXPECT_TRUE(monitor.isInstalled());
    QList<Qt::MouseButton> seen;
    monitor.setHandler([&](QObject *, QEvent *event) {
        seen.append(static_cast<QMouseEvent *>(event)->button());
        return true;
    });
    windows->showMainWindow();
    MainWindow *second = windows->openWindow(torn);
    for (MainWindow *window : {windows->mainWindow(), second}) {
        QTest::mouseClick(window, Qt::BackButton);
        QTest::mouseClick(window, Qt::LeftButton);
        QTest::mouseClick(window, Qt::ForwardButton);
    }
    EXPECT_EQ(seen, (QList<Qt::MouseButton>{Qt::BackButton, Qt::ForwardButton, Qt::BackButton,
                                            Qt::ForwardButton}));
}

// A tab torn off a pane's strip opens in a window of its own, placed at the torn frame, and the
// manager's monitor turns the mouse's back button into AppCommands::goBack.
TEST_F(WindowManagerTest, ATornOffTabOpensItsWindowAndSideButtonsNavigate)
{
    auto windows = manager();
    windows->showMainWindow();
    workspace::WindowTabs *tabs = space().window(WindowId::main());
    workspace::AppTab second(workspace::AppRoute::wiki());
    tabs->activePaneTabs()->changeGroup([&](workspace::TabGroup &group) { group.open(second); });
    QCoreApplication::processEvents();
    PaneView *pane = windows->mainWindow()->paneTree()->paneView(tabs->activePane());
    ASSERT_TRUE(pane);
    QCursor::setPos(300, 200);
    pane->stripActions().tearOut(second.id);
    QCoreApplication::processEvents();
    ASSERT_EQ(windows->windows().size(), 2);
    MainWindow *torn = nullptr;
    for (MainWindow *window : windows->windows())
        if (!window->isMain())
            torn = window;
    ASSERT_TRUE(torn);
    EXPECT_TRUE(torn->isVisible());
    const workspace::WindowTabs *tornTabs = space().window(torn->state().windowId);
    ASSERT_TRUE(tornTabs);
    EXPECT_EQ(tornTabs->activePaneTabs()->group().activeTab()->route, workspace::AppRoute::wiki());
    EXPECT_EQ(torn->geometry().topLeft(), QPoint(300 - 86, 200 - 19));

    const quorlin::test::NavigationRecorder requests;
    QTest::mouseClick(torn, Qt::BackButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(requests.names().contains(QStringLiteral("goBack")));
}

// With two windows and two changed memos, one prompt at a time in the receiving window asks
// about each memo in order; no answer drops the other memo.
// The entries of folder, the models folder and its parents left aside, one a line.
std::string entriesLeftIn(const QString &folder, const QString &models)
{
    QStringList left;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString path = QDir::cleanPath(entry.absoluteFilePath());
        if (!(path + u'/').startsWith(QDir::cleanPath(models) + u'/') && !(models + u'/').startsWith(path + u'/'))
            left.append(path);
    }
    return left.join(u'\n').toStdString();
}

// Erasing everything from the settings of the main window while a torn-off window is open: the
// program ends (every window gone, the event loop left) and nothing writes into the emptied
// folders afterwards, neither the session file nor the usage counters.
TEST_F(WindowManagerTest, EraseAllEndsTheProgramAndNothingIsWrittenAfterwards)
{
    const WindowId torn = tornWindow();
    workspace::SessionStore sessions(QDir(locations().supportDirectory()).filePath(workspace::SessionStore::fileName),
                                     m_calls);
    workspace::saveSessionOnChange(space(), sessions);
    auto usage = services::UsageStats::inSupportFolder(locations().supportDirectory());
    space().setUsageRecorder([&usage](services::UsageStats::Event event) { usage->record(event, 1); });
    settings::SettingsServices services;
    services.dataRoot = locations().dataRoot();
    services.eraseAllLocalData = [&] {
        // The program's erase: its stores are closed first (the delegate's hook), then the data goes.
        sessions.close();
        usage->stopWriting();
        return storage::AppDatabase::eraseAllLocalData(locations(), &state().database());
    };
    // The quit's first step as the program has it: its last saves may wait on the GUI thread.
    std::optional<storage::GuiThreadStorage::Allowance> quitting;
    QObject quitContext;
    platform::QuitSteps::add(platform::QuitSteps::Step::boundWaits, &quitContext,
                             [&quitting] { quitting.emplace(storage::GuiThreadStorage::Exception::quitSaves); });
    WindowManager::Setup made = managerSetup();
    made.settingsServices = &services;
    WindowManager windows(std::move(made));
    windows.showMainWindow();
    ASSERT_TRUE(windows.openWindow(torn));
    space().newTab(torn);
    m_calls.advance(std::chrono::seconds(1));
    {
        // The test's own look at the file; the program never waits for the writes.
        const platform::GuiThreadCheck::Allowance look;
        sessions.waitForWrites();
    }
    ASSERT_TRUE(QFileInfo::exists(sessions.filePath()));

    MainWindow *main = windows.mainWindow();
    main->openSettings(platform::SettingsPage::storage);
    ASSERT_TRUE(main->settingsShell());
    auto *storage = qobject_cast<settings::StorageSettingsSection *>(main->settingsShell()->section());
    ASSERT_TRUE(storage);
    QTimer::singleShot(0, storage, [storage] {
        storage->eraseButton()->click();
        ASSERT_TRUE(storage->dialog());
        for (QAbstractButton *button : storage->dialog()->buttons())
            if (button->text() == settings::StorageSettingsSection::confirmButtonText)
                button->click();
    });
    // Only a program that never ends meets this guard.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(quorlin::test::patience);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the event loop did not end";
    guard.stop();
    const QWidgetList windowsLeft = QApplication::topLevelWidgets();
    for (const QWidget *window : windowsLeft)
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();

    // What the windows and the quit could still do: a change of the workspace (its save is due
    // later), a counted event, and the session written at once.
    space().newTab(torn);
    usage->record(services::UsageStats::Event::tabNew, 1);
    sessions.flush(space().snapshot());
    m_calls.advance(std::chrono::seconds(1));
    {
        // The test's own look at the file; the program never waits for the writes.
        const platform::GuiThreadCheck::Allowance look;
        sessions.waitForWrites();
    }
    EXPECT_EQ(entriesLeftIn(locations().dataRoot(), locations().modelsDirectory()), "");
    EXPECT_EQ(entriesLeftIn(locations().supportDirectory(), locations().modelsDirectory()), "");
}

TEST_F(WindowManagerTest, ChangedOriginalsAreAskedAboutOnceEachInTheReceivingWindow)
{
    storage::Source edited = quorlin::test::memoRecord(QStringLiteral("B"), QStringLiteral("손본 메모"));
    edited.markdownEdited = true;
    ASSERT_TRUE(quorlin::test::besideTheWindows([&, &it = state()] { return it.database().dbQueue().write([&](storage::SqlConnection &db) { edited.save(db); }); }).ok());
    const WindowId torn = tornWindow();
    auto windows = manager();
    windows->showMainWindow();
    MainWindow *second = windows->openWindow(torn);
    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second));

    QTemporaryDir dir;
    app::EditWatcher &watcher = state().editWatcher();
    for (const QString &id : {QStringLiteral("A"), QStringLiteral("B")}) {
        const QString path = dir.filePath(id);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60),
                                     QFileDevice::FileModificationTime));
        file.close();
        watcher.track(id, path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime));
    }
    watcher.checkForChanges();

    ChangedOriginalPrompter &prompter = windows->changedOriginalPrompter();
    // Asked once the memo is read, off the GUI thread.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&prompter] { return prompter.box() != nullptr; }));
    EXPECT_EQ(prompter.box()->parentWidget(), second);
    EXPECT_EQ(prompter.shownId(), QStringLiteral("A"));
    EXPECT_EQ(prompter.box()->windowTitle(), QStringLiteral("원본이 수정되었어요"));
    EXPECT_TRUE(prompter.box()->text().startsWith(QStringLiteral("\u2018이 메모\u2019")));
    EXPECT_EQ(prompter.box()->buttonRole(prompter.regenerateButton()), QMessageBox::AcceptRole);
    EXPECT_EQ(prompter.laterButton()->text(), QStringLiteral("나중에"));

    QTest::mouseClick(prompter.laterButton(), Qt::LeftButton);
    ASSERT_TRUE(quorlin::test::processEventsUntil([&prompter] { return prompter.box() != nullptr; }));
    EXPECT_EQ(prompter.shownId(), QStringLiteral("B"));
    EXPECT_EQ(watcher.changedSourceIds(), QStringList{QStringLiteral("B")});
    EXPECT_TRUE(prompter.box()->text().startsWith(QStringLiteral("\u2018손본 메모\u2019")));
    EXPECT_EQ(prompter.box()->buttonRole(prompter.regenerateButton()), QMessageBox::DestructiveRole);
    EXPECT_EQ(prompter.regenerateButton()->text(), QStringLiteral("정리본 재생성"));

    // No queue yet: the answer only removes the memo.
    QTest::mouseClick(prompter.regenerateButton(), Qt::LeftButton);
    EXPECT_FALSE(prompter.box());
    EXPECT_TRUE(watcher.changedSourceIds().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(prompter.box());
}

} // namespace
} // namespace quorlin::ui::window
