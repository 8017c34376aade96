/*
 * Checks the Workspace, which holds the windows under their ids along with tables for pane owners,
 * screen windows, pending frames and content rectangles. Most tests start from the main window,
 * add others through addWindow(), act through the workspace and read the change count and the
 * recorded usage events. Closing a last tab is the central case: the main window gets a new home
 * tab, one pane of several is closed, and any other window disappears with its table entries.
 * Screen windows are closed and old objects deleted only afterwards, so tests run those events
 * themselves. The last test uses real usage counters.
 */
#include "services/usagestats.h"
#include "support/datarootfixture.h"
#include "support/scopedtestguardoff.h"
#include "windowfixtures.h"
#include "workspacefixture.h"
#include "workspace/windowid.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace quorlin::workspace {
namespace {

using Event = services::UsageStats::Event;
using test::chatTab;
using test::groupOf;
using test::strip;

using WorkspaceTest = test::WorkspaceFixture;

TEST_F(WorkspaceTest, StartsWithTheMainWindowShowingOneHomeTab)
{
    ASSERT_EQ(m_workspace->windows().size(), 1);
    const WindowTabs &window = mainWindow();
    ASSERT_EQ(window.panes().size(), 1);
    EXPECT_EQ(strip(*window.activePaneTabs()), "[home]");
    EXPECT_EQ(window.activePaneTabs()->group().tabs.first().title, "새 대화");
    // The owner table is already filled for the main window, without any call to adoptWindow in
    // the test.
    EXPECT_EQ(m_workspace->paneOwner(),
              (QHash<PaneId, WindowId>{{window.activePane(), WindowId::main()}}));
    EXPECT_EQ(window.history().entries().size(), 1);
    EXPECT_TRUE(m_workspace->frames().isEmpty());
    EXPECT_TRUE(m_workspace->pendingFrames().isEmpty());
    EXPECT_TRUE(m_workspace->contents().isEmpty());
    EXPECT_EQ(m_changes.calls, 0);
}

// The text form is upper case, while reading accepts either case, since ids are compared by value
// and not by text.
TEST_F(WorkspaceTest, WindowIdsHaveTheirFixedMainIdAndKeyedForm)
{
    EXPECT_EQ(WindowId::main().text(), "00000000-0000-0000-0000-00000000C0DE");
    EXPECT_EQ(QJsonDocument(WindowId::main().toJson()).toJson(QJsonDocument::Compact),
              R"({"raw":"00000000-0000-0000-0000-00000000C0DE"})");
    const auto lower = WindowId::fromJson(QJsonObject{{"raw", "00000000-0000-0000-0000-00000000c0de"}});
    ASSERT_TRUE(lower);
    EXPECT_EQ(*lower, WindowId::main());
    // A key with an unreadable value and a missing key are told apart: the first is corrupted
    // data, the second a key that was not found.
    EXPECT_EQ(WindowId::fromJson(QJsonObject{{"raw", "main"}}).error().kind(),
              DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(WindowId::fromJson(QJsonObject{}).error().kind(), DecodingError::Kind::keyNotFound);
    EXPECT_NE(WindowId::create(), WindowId::create());
}

TEST_F(WorkspaceTest, AdoptedWindowsReportEveryChangeToTheWorkspace)
{
    const WindowId id = addWindow(groupOf({chatTab("A")}));
    // Adopting the window counts as one change; the count is taken here so that the following
    // writes are measured alone.
    EXPECT_EQ(takeChanges(), 1);
    WindowTabs *window = m_workspace->window(id);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parent(), m_workspace.get());
    EXPECT_EQ(m_workspace->paneOwner().value(window->activePane()), id);

    // An empty edit inside the window is enough to reach the workspace's callback, which shows
    // that adoption connected the two.
    window->activePaneTabs()->changeGroup([](TabGroup &) {});
    EXPECT_EQ(takeChanges(), 1);
    window->split(window->activePane(), SplitEdge::trailing, groupOf({chatTab("B")}));
    // The window's three calls for a split, for tree, panes and active pane, each arrive at the
    // workspace.
    EXPECT_EQ(takeChanges(), 3);

    // Adopting another window under the same id replaces it; the old one goes later.
    QPointer<WindowTabs> old = window;
    auto replacement = std::make_unique<WindowTabs>(groupOf({chatTab("C")}), m_notes.path());
    // The pane id is read first, because the next statement moves the window away and leaves the
    // pointer null.
    const PaneId replacementPane = replacement->activePane();
    m_workspace->adoptWindow(std::move(replacement), id);
    EXPECT_EQ(takeChanges(), 1);
    EXPECT_EQ(m_workspace->paneOwner().value(replacementPane), id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    // The main window and the replacement: reusing the id must not leave a third entry.
    EXPECT_EQ(m_workspace->windows().size(), 2);
}

TEST_F(WorkspaceTest, NewTabCountsFirstThenOpensAHomeTabAfterTheActiveOne)
{
    const WindowId id = addWindow(groupOf({chatTab("A"), chatTab("B")}, 0));
    takeChanges();

    m_workspace->newTab(id);
    // A at index 0 was active, so the home tab goes between A and B and becomes active itself,
    // instead of being added at the end.
    EXPECT_EQ(strip(*m_workspace->window(id)->activePaneTabs()), "A[home]B");
    EXPECT_EQ(m_usage.events, QList<Event>{Event::tabNew});
    EXPECT_EQ(takeChanges(), 1);

    // An unknown window is counted too, and nothing else happens.
    m_workspace->newTab(WindowId::create());
    EXPECT_EQ(m_usage.events, (QList<Event>{Event::tabNew, Event::tabNew}));
    EXPECT_EQ(takeChanges(), 0);
}

TEST_F(WorkspaceTest, CycleWrapsAndNeedsTwoTabs)
{
    const WindowId id = addWindow(groupOf({chatTab("A"), chatTab("B"), chatTab("C")}, 2));
    // Steps from the last index, 2, to 0; the step back below goes from 0 to 2.
    m_workspace->cycleTab(id, 1);
    EXPECT_EQ(strip(*m_workspace->window(id)->activePaneTabs()), "[A]BC");
    m_workspace->cycleTab(id, -1);
    EXPECT_EQ(strip(*m_workspace->window(id)->activePaneTabs()), "AB[C]");

    const WindowTabs &main = mainWindow();
    const QUuid only = main.activePaneTabs()->group().tabs.first().id;
    // With a single tab there is nowhere to go, so the active id stays the same.
    m_workspace->cycleTab(WindowId::main(), 1);
    EXPECT_EQ(main.activePaneTabs()->group().activeId, only);
    m_workspace->cycleTab(WindowId::create(), 1); // unknown: nothing
}

TEST_F(WorkspaceTest, ClosingTheMainWindowsLastTabRefillsItWithAHomeTab)
{
    const WindowTabs &main = mainWindow();
    const QUuid first = main.activePaneTabs()->group().tabs.first().id;

    m_workspace->closeTab(first, WindowId::main());

    // Comparing addresses shows that the same window object was refilled, not replaced by a new
    // one.
    ASSERT_EQ(m_workspace->window(WindowId::main()), &main);
    const TabGroup &group = main.activePaneTabs()->group();
    ASSERT_EQ(group.tabs.size(), 1);
    // The new id proves that the closed tab is really gone, as a home tab that was kept would look
    // the same.
    EXPECT_NE(group.tabs.first().id, first);
    EXPECT_EQ(group.activeId, group.tabs.first().id);
    EXPECT_EQ(group.tabs.first().route, AppRoute::home());
    // The refill is not counted as a new tab, unlike a call to newTab().
    EXPECT_TRUE(m_usage.events.isEmpty());
}

TEST_F(WorkspaceTest, ClosingATornWindowsLastTabClosesItsScreenWindowAfterwards)
{
    const AppTab only = chatTab("A");
    const WindowId id = addWindow(groupOf({only}));
    const PaneId pane = m_workspace->window(id)->activePane();
    QPointer<WindowTabs> window = m_workspace->window(id);
    auto screen = std::make_shared<test::FakeScreenWindow>();
    m_workspace->setScreenWindow(id, screen);
    // A screen window, a pending frame and a content rectangle are all registered first, so the
    // checks below can see each table being cleared.
    m_workspace->setPendingFrames({{id, QRectF(0, 0, 500, 400)}});
    m_workspace->setContentRect(QRectF(0, 40, 500, 360), pane);
    takeChanges();

    m_workspace->closeTab(only.id, id, pane);

    EXPECT_EQ(m_workspace->window(id), nullptr);
    EXPECT_FALSE(m_workspace->frames().contains(id));
    EXPECT_FALSE(m_workspace->pendingFrames().contains(id));
    EXPECT_FALSE(m_workspace->contents().contains(pane));
    EXPECT_FALSE(m_workspace->paneOwner().contains(pane));
    // Several tables are cleared on the way, so the test asks for at least one call and does not
    // fix the number.
    EXPECT_GE(takeChanges(), 1);
    EXPECT_EQ(screen->closes, 0); // not in the middle of the operation
    // Runs the queued close of the screen window. It does not carry out deferred deletes, which is
    // why they are sent separately below.
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->closes, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(WorkspaceTest, ClosingTheLastTabOfOneOfTwoPanesClosesThatPane)
{
    const AppTab b = chatTab("B");
    const WindowId id = addWindow(groupOf({chatTab("A")}));
    // The reference may be kept across the close, because the window survives as long as one of
    // its panes does.
    WindowTabs &window = *m_workspace->window(id);
    const PaneId left = window.activePane();
    const PaneId right = *window.split(left, SplitEdge::trailing, groupOf({b}));
    // The split of a window is recorded by the tab moves; here by hand.
    m_workspace->setContentRect(QRectF(250, 0, 250, 400), right);

    // No pane given: the active pane (the right one).
    m_workspace->closeTab(b.id, id);

    EXPECT_EQ(window.tree().leaves(), QList<PaneId>{left});
    EXPECT_EQ(window.activePane(), left);
    EXPECT_FALSE(m_workspace->contents().contains(right));
    // Only the pane and its content rectangle go; the window object stays the same and still owns
    // the left pane.
    EXPECT_EQ(m_workspace->window(id), &window);
    EXPECT_EQ(m_workspace->paneOwner().value(left), id);
}

// Ids the workspace does not have, or that name no pane, change nothing and throw nothing.
TEST_F(WorkspaceTest, UnknownIdsChangeNothing)
{
    const AppTab a = chatTab("A"), b = chatTab("B");
    const WindowId id = addWindow(groupOf({a, b}, 1));
    WindowTabs &window = *m_workspace->window(id);
    const PaneId left = window.activePane();
    const PaneId right = *window.split(left, SplitEdge::trailing, groupOf({chatTab("C")}));
    // A real id that belongs to an inner node: it is known to the tree but must be refused
    // wherever a pane is expected.
    const PaneId splitNode = window.tree().root();
    const WindowState before = window.windowState(id.raw, std::nullopt);
    const auto paneOwner = m_workspace->paneOwner();
    takeChanges();

    // The tab and the pane exist here and only the window id is wrong, so the call must stop at
    // the window and not search elsewhere.
    m_workspace->closeTab(a.id, WindowId::create(), left);
    m_workspace->closeTab(a.id, id, splitNode);
    m_workspace->closeTab(a.id, id, PaneId::create());
    m_workspace->settlePane(splitNode, id);
    m_workspace->settlePane(left, WindowId::create());
    m_workspace->focusPane(splitNode, id);
    m_workspace->focusPane(left, WindowId::create());
    m_workspace->cycleTab(WindowId::create(), 1);
    // The workspace checks these ids before writing anything. WindowTabs itself would report a
    // refused closePane() with one call.
    EXPECT_EQ(takeChanges(), 0);

    // A tab that is not in the pane: the pane's callback runs, nothing closes.
    m_workspace->closeTab(QUuid::createUuid(), id, left);
    EXPECT_EQ(takeChanges(), 1);

    // Two panes before and after, with B still active on the left and the focus still on the
    // right: no call had a partial effect.
    EXPECT_EQ(window.windowState(id.raw, std::nullopt).panes.size(), before.panes.size());
    EXPECT_EQ(strip(*window.paneTabs(left)), "A[B]");
    EXPECT_EQ(window.activePane(), right);
    EXPECT_EQ(m_workspace->paneOwner(), paneOwner);
    EXPECT_EQ(m_workspace->windows().size(), 2);
}

TEST_F(WorkspaceTest, TheMainWindowIsNeverRemoved)
{
    auto screen = std::make_shared<test::FakeScreenWindow>();
    m_workspace->setScreenWindow(WindowId::main(), screen);
    const PaneId pane = mainWindow().activePane();
    takeChanges();

    // The request is dropped before any write, so the callback is silent and the screen window and
    // pane owner remain registered.
    m_workspace->removeWindow(WindowId::main());

    EXPECT_EQ(takeChanges(), 0);
    EXPECT_NE(m_workspace->window(WindowId::main()), nullptr);
    EXPECT_EQ(m_workspace->frames().value(WindowId::main()), screen);
    EXPECT_EQ(m_workspace->paneOwner().value(pane), WindowId::main());

    // An unknown id still reaches the callback.
    m_workspace->removeWindow(WindowId::create());
    // Removing an id that is not there has no effect on the windows, yet it is reported once,
    // unlike the refused removal of the main window.
    EXPECT_EQ(takeChanges(), 1);
    EXPECT_EQ(m_workspace->windows().size(), 1);
}

TEST_F(WorkspaceTest, PendingFramesAreTakenOnce)
{
    const WindowId id = addWindow(groupOf({chatTab("A")}));
    QSignalSpy spy(m_workspace.get(), &Workspace::pendingFramesChanged);
    m_workspace->setPendingFrames({{id, QRectF(5, 6, 700, 500)}});
    m_workspace->setPendingFrames({{id, QRectF(5, 6, 700, 500)}}); // equal: no notice
    EXPECT_EQ(spy.count(), 1);
    // Taking a frame also removes it, so it can be applied once; the second call finds nothing.
    EXPECT_EQ(m_workspace->takePendingFrame(id), QRectF(5, 6, 700, 500));
    EXPECT_FALSE(m_workspace->takePendingFrame(id));
}

// Windows on screen come first, front-most first; the rest by their ids' upper-case texts.
TEST_F(WorkspaceTest, WindowOrderFollowsTheScreenThenTheIdText)
{
    // One id is given in lower case and one in upper case, so a sort on the raw spelling would put
    // them the wrong way round.
    const WindowId lowA(QUuid::fromString(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001")));
    const WindowId upperB(QUuid::fromString(QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002")));
    const WindowId front = WindowId::create(), back = WindowId::create(),
                   offList = WindowId::create();
    // The windows are adopted in a mixed order, so a result in order of insertion would not pass
    // by design.
    for (const WindowId &id : {upperB, back, lowA, front, offList})
        m_workspace->adoptWindow(std::make_unique<WindowTabs>(groupOf({chatTab("x")}), m_notes.path()), id);
    auto frontScreen = std::make_shared<test::FakeScreenWindow>();
    auto backScreen = std::make_shared<test::FakeScreenWindow>();
    auto offListScreen = std::make_shared<test::FakeScreenWindow>();
    m_workspace->setScreenWindow(front, frontScreen);
    m_workspace->setScreenWindow(back, backScreen);
    m_workspace->setScreenWindow(offList, offListScreen); // closed: not in the application's list

    // Without a list, no window is on screen.
    QList<WindowId> unranked = m_workspace->windowOrder();
    QList<WindowId> byText = unranked;
    // The ids made by create() are random, so the expected order is worked out by sorting their
    // texts instead of being written down.
    std::sort(byText.begin(), byText.end(),
              [](const WindowId &a, const WindowId &b) { return a.text() < b.text(); });
    EXPECT_EQ(unranked, byText);

    // Names the screen windows from front to back. offListScreen is registered with the workspace
    // but left out here, so its window must be sorted with the rest.
    m_workspace->setScreenWindowList([&] {
        return QList<const ScreenWindow *>{frontScreen.get(), backScreen.get()};
    });
    const QList<WindowId> order = m_workspace->windowOrder();
    // The main window plus the five adopted ones: ranking must neither lose nor repeat a window.
    ASSERT_EQ(order.size(), 6);
    EXPECT_EQ(order[0], front);
    EXPECT_EQ(order[1], back);
    QList<WindowId> expectedRest;
    // Takes the two ranked windows out of the sorted list and leaves four, still in text order,
    // wherever the random ids happened to fall.
    for (const WindowId &id : byText) {
        if (id != front && id != back)
            expectedRest.append(id);
    }
    const QList<WindowId> rest = order.mid(2);
    EXPECT_EQ(rest, expectedRest);
    // "00000000-…C0DE" < "AAAAAAAA-…" < "BBBBBBBB-…": case does not decide.
    EXPECT_LT(rest.indexOf(WindowId::main()), rest.indexOf(lowA));
    EXPECT_LT(rest.indexOf(lowA), rest.indexOf(upperB));
}

// The running program hands the workspace its counters' recorder once the windows exist.
class WorkspaceUsageTest : public test::DataRootFixture {};

// Sends one new-tab request and one step each way through a recorder that writes real counters,
// then reads the stored counts back.
TEST_F(WorkspaceUsageTest, TheRecorderHandedToTheWorkspaceCountsForItsWindows)
{
    test::ScopedTestGuardOff live;
    QTemporaryDir notes;
    // The counters' folder lies inside the temporary directory, so the counts start from nothing
    // and go away with the test.
    const auto counters =
        services::UsageStats::inSupportFolder(QDir(notes.path()).filePath(QStringLiteral("support")));
    services::UsageStats &stats = *counters;
    Workspace workspace(notes.path());
    // The recorder arrives after the main window has been created, so the counts below also show
    // that it reaches windows that already exist.
    workspace.setUsageRecorder(stats.recorder());
    WindowTabs &window = *workspace.window(WindowId::main());
    PaneTabs &pane = *window.activePaneTabs();
    const QUuid tab = pane.group().tabs.first().id;
    // Puts a chat on top of the home route, which gives goBack() something to return to and
    // goForward() something to repeat.
    pane.changeGroup([&](TabGroup &g) { g.tabs[g.indexOf(tab)].pushRoute(AppRoute::chat("c")); });

    // The unknown id makes this a counted request that opens no tab, so the main window's history
    // stays as it was for the two steps that follow.
    workspace.newTab(WindowId::create());
    ASSERT_TRUE(window.goBack());
    ASSERT_TRUE(window.goForward());

    // Has to come before loading, because the events may not have been stored yet when the calls
    // above return.
    stats.waitForRecorded();
    const auto days = stats.loadAllDays();
    ASSERT_EQ(days.size(), 1);
    const QJsonObject counts = days.first();
    // Each action was performed once, so each counter must be exactly 1; a higher number would
    // mean that an event was recorded twice.
    EXPECT_EQ(counts.value("tab_new").toInt(), 1);
    EXPECT_EQ(counts.value("nav_back").toInt(), 1);
    EXPECT_EQ(counts.value("nav_forward").toInt(), 1);
}

} // namespace
} // namespace quorlin::workspace
