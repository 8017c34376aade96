/*
 * Checks how a single WindowTabs keeps its pane tree, pane map, active pane and history in step
 * while panes are split, closed, focused or rewritten. The tests act on the window directly and
 * watch it through its signals and its change callback, which m_changes counts. takeChanges()
 * returns the count and resets it, so tests call it once to discard the set-up and again after the
 * step they measure. Removed panes are deleted later, so the events for that are delivered by
 * hand.
 */
#include "windowfixtures.h"
#include "workspace/windowid.h"
#include "workspace/windowtabs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorlin::workspace {
namespace {

using test::chatTab;
using test::groupOf;
using test::strip;

// One window over a temporary notes folder, its change callback counted.
class WindowTabsTest : public ::testing::Test {
protected:
    // The callback is attached after construction, so building the window adds nothing to the
    // count.
    std::unique_ptr<WindowTabs> makeWindow(const TabGroup &group)
    {
        auto window = std::make_unique<WindowTabs>(group, m_notes.path());
        window->setOnChange(m_changes.callback());
        return window;
    }

    int takeChanges() { return m_changes.take(); }

    QTemporaryDir m_notes;
    test::ChangeCounter m_changes;
};

TEST_F(WindowTabsTest, NewWindowHasOneActivePaneAndOneHistoryEntry)
{
    const AppTab a = chatTab("A");
    // The second argument of groupOf is the index of the active tab: 1 selects A, which strip()
    // shows in brackets as "X[A]".
    WindowTabs window(groupOf({chatTab("X"), a}, 1), m_notes.path());

    ASSERT_EQ(window.tree().leaves().size(), 1);
    EXPECT_EQ(window.tree().leaves().first(), window.activePane());
    ASSERT_NE(window.activePaneTabs(), nullptr);
    EXPECT_EQ(strip(*window.activePaneTabs()), "X[A]");
    EXPECT_EQ(window.panes().size(), 1);
    ASSERT_EQ(window.history().entries().size(), 1);
    EXPECT_EQ(window.history().index(), 0);
    EXPECT_EQ(window.history().entries().first().tab, a.id);
    EXPECT_FALSE(window.isReplaying());

    // A group without tabs has nothing to record: the history stays empty, its index is -1 instead
    // of 0, and there is no current entry.
    WindowTabs empty(TabGroup(), m_notes.path());
    EXPECT_TRUE(empty.history().entries().isEmpty());
    EXPECT_EQ(empty.history().index(), -1);
    EXPECT_FALSE(empty.currentEntry());
}

// Every operation ends in one change call per written field, also when the write changed
// nothing; refusals that write nothing call nothing.
TEST_F(WindowTabsTest, EachWriteCallsTheChangeCallbackOnce)
{
    // Each act receives the window, the inactive first pane and the split node above both panes,
    // so a case can aim at a leaf or at an inner node.
    struct Case {
        const char *name;
        std::function<void(WindowTabs &, const PaneId &first, const PaneId &splitNode)> act;
        int changes;
    } cases[] = {
        {"split", [](WindowTabs &w, const PaneId &p, const PaneId &) {
             // The three calls match the three signals a split sends: tree, panes and active pane.
             ASSERT_TRUE(w.split(p, SplitEdge::bottom, groupOf({chatTab("N")})));
         }, 3},
        {"split refused: unknown pane", [](WindowTabs &w, const PaneId &, const PaneId &) {
             // A refused split still costs one call, so a caller cannot read a change call as
             // proof that something changed.
             EXPECT_FALSE(w.split(PaneId::create(), SplitEdge::leading, groupOf({chatTab("N")})));
         }, 1},
        {"split refused: split node", [](WindowTabs &w, const PaneId &, const PaneId &s) {
             EXPECT_FALSE(w.split(s, SplitEdge::leading, groupOf({chatTab("N")})));
         }, 1},
        {"close refused: split node", [](WindowTabs &w, const PaneId &, const PaneId &s) {
             EXPECT_FALSE(w.closePane(s));
         }, 1},
        {"close refused: unknown pane", [](WindowTabs &w, const PaneId &, const PaneId &) {
             EXPECT_FALSE(w.closePane(PaneId::create()));
         }, 1},
        {"close of the active pane", [](WindowTabs &w, const PaneId &, const PaneId &) {
             // Closing the active pane also has to pick a new one, which adds a third call to the
             // two needed for any other pane.
             EXPECT_TRUE(w.closePane(w.activePane()));
         }, 3},
        {"close of another pane", [](WindowTabs &w, const PaneId &p, const PaneId &) {
             EXPECT_TRUE(w.closePane(p));
         }, 2},
        {"focus on the active pane", [](WindowTabs &w, const PaneId &, const PaneId &) {
             // The callback runs although the pane is already active; the activePaneChanged
             // signal, by contrast, stays silent in that case.
             w.focus(w.activePane());
         }, 1},
        {"focus on another pane", [](WindowTabs &w, const PaneId &p, const PaneId &) {
             w.focus(p);
         }, 1},
        {"focus on a split node", [](WindowTabs &w, const PaneId &, const PaneId &s) {
             // Focus is turned down before anything is written when the id is not a leaf, so
             // unlike a refused split or close it makes no call.
             w.focus(s);
         }, 0},
        {"focus on an unknown pane", [](WindowTabs &w, const PaneId &, const PaneId &) {
             w.focus(PaneId::create());
         }, 0},
        {"resize", [](WindowTabs &w, const PaneId &, const PaneId &s) { w.resize(s, 0, 0.1); }, 1},
        {"resize of a pane", [](WindowTabs &w, const PaneId &p, const PaneId &) {
             // A leaf is no split node, yet the attempt is reported once, just like a resize that
             // names the split node.
             w.resize(p, 0, 0.1);
         }, 1},
        {"active tab changed", [](WindowTabs &w, const PaneId &, const PaneId &) {
             // The write goes to the pane and not to the window, and still arrives as exactly one
             // call.
             w.activePaneTabs()->changeGroup([](TabGroup &g) { g.cycle(1); });
         }, 1},
        {"active group replaced", [](WindowTabs &w, const PaneId &, const PaneId &) {
             w.setActiveGroup(groupOf({chatTab("Z")}));
         }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two panes side by side, the second (a split away from the first) active.
        auto window = makeWindow(groupOf({chatTab("A")}));
        // Read before the split, because the split makes the new pane active.
        const PaneId first = window->activePane();
        ASSERT_TRUE(window->split(first, SplitEdge::trailing, groupOf({chatTab("B"), chatTab("C")})));
        // After one split the root is an inner node: an id the tree knows but that holds no tabs.
        const PaneId splitNode = window->tree().root();
        // Discards the calls made by the split above, so that only the act is counted.
        takeChanges();

        c.act(*window, first, splitNode);

        EXPECT_EQ(takeChanges(), c.changes);
        // These rules must hold after refusals too. Equal sizes together with a pane found for
        // each leaf mean that no closed pane lingers in the map, and the active pane must be a
        // leaf.
        EXPECT_EQ(window->panes().size(), window->tree().leaves().size());
        for (const PaneId &leaf : window->tree().leaves())
            EXPECT_NE(window->paneTabs(leaf), nullptr);
        EXPECT_TRUE(window->tree().isLeaf(window->activePane()));
    }
}

// A window keeps at least one pane, so the close returns false and leaves the pane and the focus
// as they were.
TEST_F(WindowTabsTest, ClosingTheOnlyPaneIsRefusedButStillCallsTheCallback)
{
    auto window = makeWindow(groupOf({chatTab("A")}));
    const PaneId only = window->activePane();
    takeChanges();
    EXPECT_FALSE(window->closePane(only));
    EXPECT_EQ(takeChanges(), 1);
    EXPECT_EQ(window->activePane(), only);
    EXPECT_NE(window->paneTabs(only), nullptr);
}

TEST_F(WindowTabsTest, SplitAddsAnActivePaneAndOneHistoryEntryForIt)
{
    auto window = makeWindow(groupOf({chatTab("A")}));
    const PaneId first = window->activePane();
    // The spies are attached after the window is built, so they count the signals of the split
    // alone.
    QSignalSpy tree(window.get(), &WindowTabs::treeChanged);
    QSignalSpy panes(window.get(), &WindowTabs::panesChanged);
    QSignalSpy active(window.get(), &WindowTabs::activePaneChanged);

    const AppTab b = chatTab("B");
    const std::optional<PaneId> added = window->split(first, SplitEdge::leading, groupOf({b}));

    ASSERT_TRUE(added);
    EXPECT_EQ(window->activePane(), *added);
    // The leading edge puts the new pane ahead of the one it was split from; the table above uses
    // the trailing edge, which puts it behind.
    EXPECT_EQ(window->tree().leaves(), (QList<PaneId>{*added, first}));
    EXPECT_EQ(strip(*window->paneTabs(*added)), "[B]");
    // One entry is left from opening A, and the split adds one for B, which becomes the current
    // entry.
    EXPECT_EQ(window->history().entries().size(), 2);
    EXPECT_EQ(window->currentEntry()->tab, b.id);
    EXPECT_EQ(tree.count(), 1);
    EXPECT_EQ(panes.count(), 1);
    EXPECT_EQ(active.count(), 1);
    // The new pane carries the window's callback.
    takeChanges();
    // The edit is empty, so the one call shows that the callback is connected, not that the tabs
    // differ.
    window->paneTabs(*added)->changeGroup([](TabGroup &) {});
    EXPECT_EQ(takeChanges(), 1);
}

TEST_F(WindowTabsTest, ClosingThePaneMovesTheFocusOnlyWhenItWasActive)
{
    auto window = makeWindow(groupOf({chatTab("A")}));
    const PaneId a = window->activePane();
    const PaneId b = *window->split(a, SplitEdge::trailing, groupOf({chatTab("B")}));
    const PaneId c = *window->split(b, SplitEdge::trailing, groupOf({chatTab("C")}));

    // Another pane: the active one stays.
    window->focus(c);
    ASSERT_TRUE(window->closePane(b));
    EXPECT_EQ(window->activePane(), c);

    // The active pane: the first leaf takes over.
    QPointer<PaneTabs> closed = window->paneTabs(c);
    ASSERT_TRUE(window->closePane(c));
    EXPECT_EQ(window->activePane(), a);
    EXPECT_EQ(window->paneTabs(c), nullptr);
    EXPECT_EQ(window->tree().leaves(), QList<PaneId>{a});
    // The removed pane outlives the operation and is deleted afterwards.
    EXPECT_FALSE(closed.isNull());
    // No event loop is running that would carry out the deferred delete, so the test delivers it
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
}

TEST_F(WindowTabsTest, ActivePaneSignalsOnlyARealChange)
{
    auto window = makeWindow(groupOf({chatTab("A")}));
    const PaneId a = window->activePane();
    const PaneId b = *window->split(a, SplitEdge::trailing, groupOf({chatTab("B")}));
    // The split has already made b active; attaching the spy only now keeps that signal out of the
    // count.
    QSignalSpy active(window.get(), &WindowTabs::activePaneChanged);
    window->focus(b);
    EXPECT_EQ(active.count(), 0);
    window->focus(a);
    EXPECT_EQ(active.count(), 1);
}

TEST_F(WindowTabsTest, PaneWritesSignalBeforeTheWindowHearsOfThem)
{
    auto window = makeWindow(groupOf({chatTab("A")}));
    PaneTabs *pane = window->activePaneTabs();
    std::string order;
    QObject::connect(pane, &PaneTabs::groupChanged, pane, [&] { order += "signal,"; });
    // Replaces the counting callback from makeWindow(), so both steps can be written to one string
    // in the order they happen.
    window->setOnChange([&] { order += "change,"; });

    // Writing back the same group is enough, since neither the signal nor the callback depends on
    // a difference.
    pane->setGroup(pane->group());
    EXPECT_EQ(order, "signal,change,");
}

// A pane callback kept beyond its window's life does nothing.
TEST_F(WindowTabsTest, PaneCallbackDoesNothingOnceTheWindowIsGone)
{
    auto window = makeWindow(groupOf({chatTab("A")}));
    // Keeps a copy of the callback that can still be called after the window is reset. The counter
    // belongs to the fixture and outlives the window, so it can show that nothing arrived.
    const PaneTabs::Callback callback = window->activePaneTabs()->onChange();
    ASSERT_TRUE(callback);
    callback();
    EXPECT_EQ(takeChanges(), 1);

    window.reset();
    callback();
    EXPECT_EQ(takeChanges(), 0);
}

TEST_F(WindowTabsTest, ActiveGroupWithoutAnActivePaneIsDropped)
{
    auto window = makeWindow(groupOf({chatTab("A")}));
    // Replaces the whole group of the active pane: A is gone, and index 1 makes C the active tab.
    window->setActiveGroup(groupOf({chatTab("B"), chatTab("C")}, 1));
    EXPECT_EQ(strip(*window->activePaneTabs()), "B[C]");
}

TEST_F(WindowTabsTest, SavedFormListsPanesDepthFirstWithTheActivePane)
{
    const AppTab a = chatTab("A");
    auto window = makeWindow(groupOf({a}));
    const PaneId left = window->activePane();
    const AppTab b(QUuid::createUuid(), AppRoute::chat("B"), "대화",
                   {AppRoute::memories(LibraryItem::today())});
    const PaneId right = *window->split(left, SplitEdge::trailing, groupOf({b}));
    // Inserted before "left" in reading order, after it in the pane map's life.
    const PaneId top = *window->split(left, SplitEdge::top, groupOf({chatTab("T")}));
    // The latest split made "top" active, so the focus is moved back for the saved active pane to
    // differ from the first one listed.
    window->focus(right);
    // A pane without tabs is still saved, with an empty tab list and no active tab.
    window->paneTabs(top)->setGroup(TabGroup());

    const QRectF frame(10, 20, 800, 600);
    const WindowState state = window->windowState(WindowId::main().raw, frame);

    EXPECT_EQ(state.id, WindowId::main().raw);
    EXPECT_EQ(state.frame, frame);
    EXPECT_EQ(state.layout, window->tree().layout());
    ASSERT_EQ(state.panes.size(), 3);
    EXPECT_EQ(state.panes[0].id, top.raw);
    EXPECT_EQ(state.panes[1].id, left.raw);
    EXPECT_EQ(state.panes[2].id, right.raw);
    EXPECT_EQ(state.activePane, right.raw);
    EXPECT_TRUE(state.panes[0].tabs.isEmpty());
    EXPECT_FALSE(state.panes[0].activeTab);
    EXPECT_EQ(state.panes[1].activeTab, a.id);
    const TabState &saved = state.panes[2].tabs.first();
    EXPECT_EQ(saved.id, b.id);
    // Live routes are saved as plain references of kind and key: the chat becomes (chat, "B") and
    // the back stack entry (memories, "today").
    EXPECT_EQ(saved.route, RouteRef(RouteRef::Kind::chat, "B"));
    EXPECT_EQ(saved.backStack, QList<RouteRef>{RouteRef(RouteRef::Kind::memories, "today")});
    EXPECT_EQ(saved.title, b.title);
    // A missing frame stays missing and is not replaced by an empty rectangle.
    EXPECT_FALSE(window->windowState(QUuid::createUuid(), std::nullopt).frame);
}

} // namespace
} // namespace quorlin::workspace
