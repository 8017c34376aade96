/*
 * Exercises what happens when a tab is dragged: finding where it would land, announcing that
 * place, and moving it. The geometry tests report bar, tab and content rectangles per pane, then
 * ask for insertion points and for candidates in global coordinates. The move tests merge a tab
 * into another strip, split a pane with it or tear it out into a window, then follow the panes and
 * windows that this empties. Refused moves are checked by comparing the whole state before and
 * after, since a tab must not leave its pane unless it can arrive.
 */
#include "services/usagestats.h"
#include "windowfixtures.h"
#include "workspacefixture.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace quorlin::workspace {
namespace {

using Event = services::UsageStats::Event;
using test::chatTab;
using test::groupOf;
using test::strip;

using TabMovesTest = test::WorkspaceFixture;

// Everything a move could touch, to tell that a refused move changed nothing.
struct WorkspaceState {
    // Each window is kept as its saved form, a value that holds layout, panes and tabs, so later
    // changes to the live window do not alter it.
    QHash<WindowId, WindowState> windows;
    QHash<PaneId, WindowId> paneOwner;
    QHash<WindowId, QRectF> pendingFrames;

    // The defaulted comparison covers all members, so a field added here takes part in the checks
    // for refused moves without further work.
    friend bool operator==(const WorkspaceState &, const WorkspaceState &) = default;
};

// Two calls around a move give values that can be compared directly. Strip geometry, drop targets
// and usage events are not part of it, so tests that care about those check them separately.
WorkspaceState stateOf(const Workspace &workspace)
{
    // The windows are stored without a frame. Frames take part through pendingFrames, so a frame
    // left waiting by a refused move would still be noticed.
    WorkspaceState state;
    for (auto it = workspace.windows().cbegin(); it != workspace.windows().cend(); ++it)
        state.windows.insert(it.key(), it.value()->windowState(it.key().raw, std::nullopt));
    state.paneOwner = workspace.paneOwner();
    state.pendingFrames = workspace.pendingFrames();
    return state;
}

// Bar at x 0, tabs at x 20, three tabs of width 100: tabs are 100.5 apart for outside drops.
TEST_F(TabMovesTest, InsertionPointAndTheEmptyBarFollowTheStripGeometry)
{
    const PaneId pane = mainWindow().activePane();
    m_workspace->setBarRect(QRectF(0, 0, 600, 30), pane);
    m_workspace->updateStrip(pane, QRectF(20, 0, 320, 30), 100, 3);

    // The index is the distance from the tabs' left edge divided by 100.5 and rounded. For 170
    // that is 150 / 100.5, about 1.49, so index 1 with the marker at 20 + 100.5 = 120.5. For
    // 170.75 it is exactly 1.5, so index 2 at 221. For 1000 it rounds to 10 and is clamped to 3,
    // at 321.5. Positions left of the tabs give 0.
    const struct {
        qreal x;
        qsizetype index;
        qreal markerX;
    } points[] = {
        {170, 1, 120.5},
        {170.75, 2, 221}, // exactly half-way: away from zero
        {1000, 3, 321.5}, // clamped to the count
        {0, 0, 20},
        {-500, 0, 20},
    };
    for (const auto &p : points) {
        SCOPED_TRACE(p.x);
        const auto point = m_workspace->insertionPoint(pane, p.x);
        ASSERT_TRUE(point);
        EXPECT_EQ(point->index, p.index);
        EXPECT_DOUBLE_EQ(point->x, p.markerX);
    }
    // The limit lies between 363 and 363.5. That is beyond the last marker at 321.5 and the right
    // edge of the tabs at 340, so a drop just behind the last tab still counts as inside the
    // strip.
    EXPECT_FALSE(m_workspace->isPastTabs(pane, 363));
    EXPECT_TRUE(m_workspace->isPastTabs(pane, 363.5));

    // No usable geometry: no insertion point, never past the tabs.
    const PaneId noWidth = PaneId::create(), noTabs = PaneId::create();
    // A tab width of zero gives no spacing to divide by. The pane has an entry in the registry, so
    // having been reported is not enough.
    m_workspace->updateStrip(noWidth, QRectF(20, 0, 320, 30), 0, 3);
    // Only the bar is known here, so there are no tabs to measure from.
    m_workspace->setBarRect(QRectF(0, 0, 600, 30), noTabs);
    EXPECT_FALSE(m_workspace->insertionPoint(noWidth, 170));
    EXPECT_FALSE(m_workspace->insertionPoint(noTabs, 170));
    EXPECT_FALSE(m_workspace->insertionPoint(PaneId::create(), 170));
    // A NaN position compares false with everything, so clamping could not bring it into range. It
    // is refused even though the pane's geometry is good.
    EXPECT_FALSE(m_workspace->insertionPoint(pane, std::numeric_limits<qreal>::quiet_NaN()));
    EXPECT_FALSE(m_workspace->isPastTabs(noTabs, 10000));
    EXPECT_FALSE(m_workspace->isPastTabs(PaneId::create(), 10000));
}

// Bar and tabs are reported by separate calls in either order. Each call fills its part of the
// pane's one entry and leaves the other part as it was, and the entry lives as long as the pane.
TEST_F(TabMovesTest, StripReportsFillOneEntryPerPaneUntilThePaneLeaves)
{
    const WindowId id = addWindow(groupOf({chatTab("A")}));
    WindowTabs &window = *m_workspace->window(id);
    const PaneId left = window.activePane();
    const PaneId right = *m_workspace->splitPane(left, SplitEdge::trailing, groupOf({chatTab("B")}));
    QSignalSpy spy(m_workspace.get(), &Workspace::stripsChanged);
    m_workspace->updateStrip(right, QRectF(10, 0, 200, 28), 90, 1);
    EXPECT_EQ(spy.count(), 3); // tabs rectangle, width and count, one change each
    // The bar has not been reported yet, so it is an empty rectangle within an entry that already
    // exists.
    EXPECT_EQ(m_workspace->strips().value(right),
              (StripGeometry{QRectF(), QRectF(10, 0, 200, 28), 90, 1}));
    m_workspace->setBarRect(QRectF(0, 0, 300, 28), right);
    EXPECT_EQ(m_workspace->strips().value(right).barInWindow, QRectF(0, 0, 300, 28));
    EXPECT_EQ(m_workspace->tabsRect(right), QRectF(10, 0, 200, 28));
    // The left pane gets a bar but no tabs. It has an entry from then on, which the last check
    // relies on, yet tabsRect has nothing to return.
    m_workspace->setBarRect(QRectF(0, 0, 300, 28), left);
    EXPECT_FALSE(m_workspace->tabsRect(left)); // an empty tabs rectangle is none

    // Closing the pane's only tab closes the pane, and its geometry must go too, or a drag could
    // still aim at a strip that is no longer there.
    m_workspace->closeTab(window.paneTabs(right)->group().tabs.first().id, id, right);
    EXPECT_FALSE(m_workspace->strips().contains(right));
    EXPECT_TRUE(m_workspace->strips().contains(left));
}

// Strips and panes of on-screen windows, front-most first, in global coordinates.
TEST_F(TabMovesTest, CandidateListsFollowTheWindowsFrontToBack)
{
    // The back window is adopted before the front one, so a result in order of adoption would fail
    // the test.
    const WindowId back = addWindow(groupOf({chatTab("back")}));
    const WindowId front = addWindow(groupOf({chatTab("front")}));
    const WindowId closed = addWindow(groupOf({chatTab("closed")}));
    const PaneId backPane = m_workspace->window(back)->activePane();
    const PaneId frontLeft = m_workspace->window(front)->activePane();
    const PaneId frontRight =
        *m_workspace->splitPane(frontLeft, SplitEdge::trailing, groupOf({chatTab("R")}));
    const PaneId closedPane = m_workspace->window(closed)->activePane();
    const PaneId mainPane = mainWindow().activePane();
    auto backScreen = std::make_shared<test::FakeScreenWindow>(QRectF(1000, 500, 800, 600));
    auto frontScreen = std::make_shared<test::FakeScreenWindow>(QRectF(100, 50, 800, 600));
    auto closedScreen = std::make_shared<test::FakeScreenWindow>();
    m_workspace->setScreenWindow(back, backScreen);
    m_workspace->setScreenWindow(front, frontScreen);
    m_workspace->setScreenWindow(closed, closedScreen); // not in the application's list
    // The closed window has a screen window but is missing from this list, and main has no screen
    // window at all. Neither may offer a place to drop.
    m_workspace->setScreenWindowList(
        [&] { return QList<const ScreenWindow *>{frontScreen.get(), backScreen.get()}; });

    const QRectF bar(0, 0, 400, 30), tabs(20, 0, 300, 30);
    // All five panes get the same rectangles, so the position of the window and its place in the
    // list are the only things that can tell them apart.
    for (const PaneId &pane : {backPane, frontLeft, frontRight, closedPane, mainPane}) {
        m_workspace->setBarRect(bar, pane);
        m_workspace->updateStrip(pane, tabs, 100, 1);
        m_workspace->setContentRect(QRectF(0, 30, 400, 570), pane);
    }
    // This pane has tabs but no bar and belongs to no window, so it must not show up among the
    // candidates.
    const PaneId emptyBar = PaneId::create();
    m_workspace->updateStrip(emptyBar, tabs, 100, 1);

    const QList<StripCandidate> strips = m_workspace->stripsByWindowOrder();
    // The front window gives two strips and the back window one.
    ASSERT_EQ(strips.size(), 3);
    // Within one window the registry's own order holds.
    QList<PaneId> frontOrder;
    // The order of two strips in one window is whatever iterating the registry gives. The test
    // reads it from there instead of assuming that left comes before right.
    for (auto it = m_workspace->strips().cbegin(); it != m_workspace->strips().cend(); ++it) {
        if (it.key() == frontLeft || it.key() == frontRight)
            frontOrder.append(it.key());
    }
    EXPECT_EQ((QList<PaneId>{strips[0].pane, strips[1].pane}), frontOrder);
    // Window coordinates are shifted by the window's origin and keep their size: with the origin
    // at (1000, 500), the bar at (0, 0) lands on (1000, 500) and the tabs at x 20 land on x 1020.
    EXPECT_EQ(strips[2],
              (StripCandidate{backPane, QRectF(1000, 500, 400, 30), QRectF(1020, 500, 300, 30), 100, 1}));
    EXPECT_EQ(strips[0].bar, QRectF(100, 50, 400, 30));

    // The pane passed in is left out, so a drag can look for strips other than the one it came
    // from.
    const QList<StripCandidate> withoutOwn = m_workspace->stripsByWindowOrder(frontLeft);
    ASSERT_EQ(withoutOwn.size(), 2);
    EXPECT_EQ(withoutOwn[0].pane, frontRight);
    EXPECT_EQ(withoutOwn[1].pane, backPane);

    m_workspace->setContentRect(QRectF(), frontRight); // empty: skipped
    const QList<PaneDropTarget::Candidate> panes = m_workspace->panesByWindowOrder();
    ASSERT_EQ(panes.size(), 2);
    EXPECT_EQ(panes[0].id, frontLeft);
    // The content starts at y 30 below the bar, and with the window at (100, 50) that gives (100,
    // 80).
    EXPECT_EQ(panes[0].content, QRectF(100, 80, 400, 570));
    EXPECT_EQ(panes[1].id, backPane);
}

// A drag sets its target again for each movement of the pointer, so setting an equal value must
// stay silent. The counts below are running totals.
TEST_F(TabMovesTest, DragTargetsNotifyOnlyWhenTheyChange)
{
    const PaneId pane = mainWindow().activePane();
    QSignalSpy drops(m_workspace.get(), &Workspace::dropTargetChanged);
    QSignalSpy splits(m_workspace.get(), &Workspace::splitTargetChanged);
    const Workspace::DropTarget target{pane, 1, QStringLiteral("대화"), 42};

    m_workspace->setDropTarget(target);
    m_workspace->setDropTarget(target);
    EXPECT_EQ(drops.count(), 1);
    Workspace::DropTarget moved = target;
    // Pane, index and title are unchanged, but the local position counts as part of the target, so
    // this is a second change.
    moved.localX = 43;
    m_workspace->setDropTarget(moved);
    EXPECT_EQ(drops.count(), 2);
    // Clearing is a change the first time and none the second time, so the total goes from 2 to 3.
    m_workspace->setDropTarget(std::nullopt);
    m_workspace->setDropTarget(std::nullopt);
    EXPECT_EQ(drops.count(), 3);
    EXPECT_FALSE(m_workspace->dropTarget());

    m_workspace->setSplitTarget(PaneDropTarget{pane, SplitEdge::top});
    m_workspace->setSplitTarget(PaneDropTarget{pane, SplitEdge::top});
    EXPECT_EQ(splits.count(), 1);
    // A target with a pane but no edge is not the same as no target. Going from the top edge to no
    // edge and then to nothing gives two more signals, three in all.
    m_workspace->setSplitTarget(PaneDropTarget{pane, std::nullopt});
    m_workspace->setSplitTarget(std::nullopt);
    EXPECT_EQ(splits.count(), 3);
}

// Three merges in a row empty one pane after another. They show a pane closing beside another one,
// a torn window closing with its last pane, and a pane closing within the target window itself.
TEST_F(TabMovesTest, MergeMovesTheTabIntoTheTargetStripAndClosesTheEmptiedPane)
{
    const AppTab moved = chatTab("M");
    const WindowId source = addWindow(groupOf({chatTab("A")}));
    WindowTabs &sourceWindow = *m_workspace->window(source);
    const PaneId kept = sourceWindow.activePane();
    const PaneId emptied = *m_workspace->splitPane(kept, SplitEdge::trailing, groupOf({moved}));
    const WindowId target = addWindow(groupOf({chatTab("X"), chatTab("Y")}, 0));
    WindowTabs &targetWindow = *m_workspace->window(target);
    const PaneId targetLeft = targetWindow.activePane();
    const PaneId targetRight =
        *m_workspace->splitPane(targetLeft, SplitEdge::bottom, groupOf({chatTab("Z")}));
    // Splitting makes the new pane active. Without this precondition the later check that
    // targetLeft is active would not prove that the merge activated it.
    ASSERT_EQ(targetWindow.activePane(), targetRight);
    takeChanges();

    // Index 1 puts the tab between X and Y, and the arriving tab becomes the active one.
    m_workspace->mergeTab(moved.id, emptied, targetLeft, 1);

    EXPECT_EQ(strip(*targetWindow.paneTabs(targetLeft)), "X[M]Y");
    EXPECT_EQ(targetWindow.activePane(), targetLeft);
    EXPECT_EQ(sourceWindow.tree().leaves(), QList<PaneId>{kept});
    EXPECT_FALSE(m_workspace->paneOwner().contains(emptied));
    // At least one change is required, not an exact number, since a move may report more than one
    // of its steps.
    EXPECT_GE(takeChanges(), 1);
    // The tab itself travels: same id, route, title and back stack.
    const AppTab &arrived = targetWindow.paneTabs(targetLeft)->group().tabs[1];
    EXPECT_EQ(arrived.id, moved.id);
    EXPECT_EQ(arrived.route, moved.route);
    EXPECT_EQ(arrived.title, moved.title);

    // Indexes are clamped: before the front goes first. The source window's only tab leaves,
    // so that torn window is gone.
    const QUuid a = sourceWindow.paneTabs(kept)->group().tabs.first().id;
    // The index -3 becomes 0. This takes the source window's last tab and with it the window, so
    // sourceWindow must not be used from here on.
    m_workspace->mergeTab(a, kept, targetLeft, -3);
    EXPECT_EQ(strip(*targetWindow.paneTabs(targetLeft)), "[A]XMY");
    EXPECT_EQ(m_workspace->window(source), nullptr);
    // Past the end goes last.
    const QUuid z = targetWindow.paneTabs(targetRight)->group().tabs.first().id;
    // The index 99 becomes 4, behind the last of the four tabs. Source and target are panes of one
    // window here, and the emptied right pane closes.
    m_workspace->mergeTab(z, targetRight, targetLeft, 99);
    EXPECT_EQ(strip(*targetWindow.paneTabs(targetLeft)), "AXMY[Z]");
    EXPECT_EQ(targetWindow.tree().leaves(), QList<PaneId>{targetLeft});
}

// The main window cannot go away, so it is refilled when its last tab leaves. A torn window in the
// same position is removed together with its screen window.
TEST_F(TabMovesTest, MergingAWindowsOnlyTabAwayRefillsMainAndClosesATornWindow)
{
    const WindowId torn = addWindow(groupOf({chatTab("T")}));
    const PaneId tornPane = m_workspace->window(torn)->activePane();
    auto screen = std::make_shared<test::FakeScreenWindow>();
    m_workspace->setScreenWindow(torn, screen);
    const PaneId mainPane = mainWindow().activePane();
    // Copied by value, because the id is needed again after this tab has left the main window.
    const AppTab home = mainWindow().activePaneTabs()->group().tabs.first();

    // Main's only tab into the torn window: main keeps its pane with a new home tab.
    m_workspace->mergeTab(home.id, mainPane, tornPane, 5);
    EXPECT_EQ(strip(*m_workspace->window(torn)->paneTabs(tornPane)), "T[home]");
    const TabGroup &mainGroup = mainWindow().paneTabs(mainPane)->group();
    ASSERT_EQ(mainGroup.tabs.size(), 1);
    // A new id proves that the refill is a new tab and not a second copy of the one that moved.
    // Two windows must not hold the same tab id.
    EXPECT_NE(mainGroup.tabs.first().id, home.id);
    EXPECT_EQ(mainGroup.tabs.first().route, AppRoute::home());

    // Both tabs of the torn window back into main: the torn window goes, its screen window
    // closes once the operation has returned.
    m_workspace->mergeTab(home.id, tornPane, mainPane, 0);
    const QUuid last = m_workspace->window(torn)->paneTabs(tornPane)->group().tabs.first().id;
    m_workspace->mergeTab(last, tornPane, mainPane, 0);
    EXPECT_EQ(m_workspace->window(torn), nullptr);
    EXPECT_FALSE(m_workspace->paneOwner().contains(tornPane));
    EXPECT_EQ(strip(*mainWindow().paneTabs(mainPane)), "[T]homehome");
    // Closing the screen window inside the merge could destroy it while it is still handling the
    // drop. It is left to the event loop, so the count is 0 here and 1 after events are processed.
    EXPECT_EQ(screen->closes, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->closes, 1);
}

TEST_F(TabMovesTest, SplitWithTabMovesItBesideTheTarget)
{
    const AppTab a = chatTab("A"), b = chatTab("B");
    const WindowId id = addWindow(groupOf({a}));
    WindowTabs &window = *m_workspace->window(id);
    const PaneId left = window.activePane();
    const PaneId right = *m_workspace->splitPane(left, SplitEdge::trailing, groupOf({b}));
    // The direct split above was counted too. Clearing the log lets the checks below see just what
    // splitWithTab records.
    m_usage.events.clear();

    // A pane's only tab beside that same pane: nothing, not even the count.
    const WorkspaceState before = stateOf(*m_workspace);
    // Taking the only tab out would close the very pane it is to be placed beside, so the call has
    // to do nothing.
    m_workspace->splitWithTab(a.id, left, left, SplitEdge::bottom);
    EXPECT_EQ(stateOf(*m_workspace), before);
    EXPECT_TRUE(m_usage.events.isEmpty());

    // A leaves the left pane, which then closes, and goes into a new pane below the right one. The
    // leaves are therefore the right pane first and the added pane second.
    m_workspace->splitWithTab(a.id, left, right, SplitEdge::bottom);

    const QList<PaneId> leaves = window.tree().leaves();
    ASSERT_EQ(leaves.size(), 2);
    EXPECT_EQ(leaves[0], right);
    const PaneId added = leaves[1];
    EXPECT_EQ(window.activePane(), added);
    EXPECT_EQ(strip(*window.paneTabs(added)), "[A]");
    EXPECT_EQ(m_workspace->paneOwner().value(added), id);
    // The tab moved into a pane with a new id. The old pane's entry has to go, or lookups would
    // still find an owner for it.
    EXPECT_FALSE(m_workspace->paneOwner().contains(left));
    EXPECT_EQ(m_usage.events, QList<Event>{Event::splitOpen});
}

// The tab used to leave its pane before the split was refused, and was never put back.
TEST_F(TabMovesTest, RefusedSplitLosesNoTab)
{
    // B is the active tab of a pane holding two. If it left and came back at the wrong place or
    // without being active, the state would differ.
    const AppTab a = chatTab("A"), b = chatTab("B");
    const WindowId source = addWindow(groupOf({a, b}, 1));
    const PaneId sourcePane = m_workspace->window(source)->activePane();
    const WindowId removed = addWindow(groupOf({chatTab("R")}));
    const PaneId removedPane = m_workspace->window(removed)->activePane();
    m_workspace->removeWindow(removed);
    const WindowId other = addWindow(groupOf({chatTab("O")}));
    WindowTabs &otherWindow = *m_workspace->window(other);
    // The other window needs two panes so that the root of its tree is a split node and not a
    // pane.
    ASSERT_TRUE(m_workspace->splitPane(otherWindow.activePane(), SplitEdge::top,
                                       groupOf({chatTab("P")})));
    const PaneId splitNode = otherWindow.tree().root();
    const WorkspaceState before = stateOf(*m_workspace);

    // These targets fail in three ways: a pane whose window was removed, a node that exists in a
    // tree but is not a leaf, and an id that was never used. Comparing after each call shows which
    // one did damage.
    for (const PaneId &target : {removedPane, splitNode, PaneId::create()}) {
        m_workspace->splitWithTab(b.id, sourcePane, target, SplitEdge::leading);
        EXPECT_EQ(stateOf(*m_workspace), before);
    }
    EXPECT_EQ(strip(*m_workspace->window(source)->paneTabs(sourcePane)), "A[B]");
}

TEST_F(TabMovesTest, TearOutMakesAWindowOfItsOwnWithTheFrameWaiting)
{
    const AppTab a = chatTab("A"), b = chatTab("B");
    const WindowId source = addWindow(groupOf({a, b}, 0));
    const PaneId pane = m_workspace->window(source)->activePane();
    takeChanges();

    // A is the active tab of its pane, so tearing it out also makes the pane pick a new active
    // tab, which is B.
    const std::optional<WindowId> torn = m_workspace->tearOutTab(a.id, pane, QRectF(300, 200, 640, 480));

    ASSERT_TRUE(torn);
    EXPECT_NE(*torn, source);
    const WindowTabs *window = m_workspace->window(*torn);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->panes().size(), 1);
    EXPECT_EQ(strip(*window->activePaneTabs()), "[A]");
    EXPECT_EQ(m_workspace->paneOwner().value(window->activePane()), *torn);
    // The new window has no screen window yet, so its frame is kept under the new id until one
    // asks for it.
    EXPECT_EQ(m_workspace->pendingFrames().value(*torn), QRectF(300, 200, 640, 480));
    EXPECT_EQ(strip(*m_workspace->window(source)->paneTabs(pane)), "[B]");
    EXPECT_GE(takeChanges(), 1);

    // The last tab of a pane beside another one: the pane closes, no frame waits.
    const WindowId twoPanes = addWindow(groupOf({chatTab("L")}));
    const PaneId right = *m_workspace->splitPane(m_workspace->window(twoPanes)->activePane(),
                                                 SplitEdge::trailing, groupOf({b}));
    const QUuid bInRight = m_workspace->window(twoPanes)->paneTabs(right)->group().tabs.first().id;
    // Without a frame no entry is stored. An empty rectangle in its place would look like a real
    // frame to whoever takes it.
    const std::optional<WindowId> second = m_workspace->tearOutTab(bInRight, right, std::nullopt);
    ASSERT_TRUE(second);
    EXPECT_FALSE(m_workspace->pendingFrames().contains(*second));
    EXPECT_EQ(m_workspace->window(twoPanes)->panes().size(), 1);
    EXPECT_FALSE(m_workspace->paneOwner().contains(right));
}

// Ids the workspace does not have, a tab the pane does not hold, a merge into the same pane and
// tearing a window's only tab away from it leave everything as it was.
TEST_F(TabMovesTest, MovesWithBadInputChangeNothing)
{
    // The fixture has three windows: one with two tabs, one with a single tab, and main with its
    // home tab. The first allows moves that would succeed with good ids, so a refusal there is
    // down to the bad argument.
    const AppTab a = chatTab("A"), b = chatTab("B");
    const WindowId id = addWindow(groupOf({a, b}));
    const PaneId pane = m_workspace->window(id)->activePane();
    const AppTab only = chatTab("O");
    const WindowId single = addWindow(groupOf({only}));
    const PaneId singlePane = m_workspace->window(single)->activePane();
    const PaneId mainPane = mainWindow().activePane();
    const QUuid mainTab = mainWindow().activePaneTabs()->group().tabs.first().id;
    const WorkspaceState before = stateOf(*m_workspace);
    const QUuid unknownTab = QUuid::createUuid();
    const PaneId unknownPane = PaneId::create();

    m_workspace->mergeTab(a.id, pane, pane, 0);
    m_workspace->mergeTab(unknownTab, pane, mainPane, 0);
    m_workspace->mergeTab(a.id, unknownPane, mainPane, 0);
    // The source is valid and only the target is unknown, so this fails if the tab is taken out of
    // its pane before the target is looked up.
    m_workspace->mergeTab(a.id, pane, unknownPane, 0);
    m_workspace->splitWithTab(unknownTab, pane, mainPane, SplitEdge::top);
    m_workspace->splitWithTab(a.id, unknownPane, mainPane, SplitEdge::top);
    // The only tab of a window already has a window to itself, so tearing it out would just swap
    // one window for another. The frame passed here must not be left waiting either. For main the
    // call is refused as well, instead of refilling the window.
    EXPECT_FALSE(m_workspace->tearOutTab(only.id, singlePane, QRectF(0, 0, 10, 10)));
    EXPECT_FALSE(m_workspace->tearOutTab(mainTab, mainPane, std::nullopt));
    EXPECT_FALSE(m_workspace->tearOutTab(unknownTab, pane, std::nullopt));
    EXPECT_FALSE(m_workspace->tearOutTab(a.id, unknownPane, std::nullopt));
    EXPECT_FALSE(m_workspace->splitPane(unknownPane, SplitEdge::top, groupOf({chatTab("N")})));

    // One comparison at the end covers all the calls above. If it fails, moving it up between them
    // finds the call responsible.
    EXPECT_EQ(stateOf(*m_workspace), before);
    EXPECT_EQ(m_workspace->windows().size(), 3);
    // Only the direct split is counted, before it finds no pane; refused drops count nothing.
    EXPECT_EQ(m_usage.events, QList<Event>{Event::splitOpen});
}

} // namespace
} // namespace quorlin::workspace
