/*
 * Checks that a saved WindowState becomes a live WindowTabs again, or null when its panes and
 * layout do not fit together. The tests build states by hand from small tab and layout helpers and
 * pass them through restore(), which looks the routes up in the fixture's records. They then read
 * the panes, active ids, history and change calls of the resulting window. One test also saves the
 * window again, to show which parts of an untidy state survive the round trip.
 */
#include "recordsfixture.h"
#include "windowfixtures.h"
#include "workspace/windowid.h"
#include "workspace/windowtabs.h"

#include <QDir>

#include <gtest/gtest.h>

namespace quorlin::workspace {
namespace {

using Kind = RouteRef::Kind;
using test::strip;

const QUuid paneA = QUuid::fromString(QStringLiteral("AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAA1"));
const QUuid paneB = QUuid::fromString(QStringLiteral("BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBB2"));

// Each call creates a fresh id, so a test that compares ids later must keep the returned state.
// The caption comes first here but last in TabState.
TabState tabState(const QString &name, const RouteRef &route, QList<RouteRef> backStack = {})
{
    return {QUuid::createUuid(), route, std::move(backStack), name};
}

// One string is both the route's key and the stored caption, so a test can tell its tabs apart by
// either.
TabState chatState(const QString &name)
{
    return tabState(name, RouteRef(Kind::chat, name));
}

// paneA is the first child and so precedes paneB in reading order; the two shares add up to 1.
PaneTree::Layout twoPanes()
{
    return PaneTree::Layout::split(SplitAxis::horizontal,
                                   {PaneTree::Layout::leaf(PaneId(paneA)),
                                    PaneTree::Layout::leaf(PaneId(paneB))},
                                   {0.5, 0.5});
}

// Windows restored through the real resolver over a migrated database: memo "live" is stored,
// memo "gone" was stored and then deleted.
class WindowRestoreTest : public test::RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        storeLiveAndGoneMemos();
    }

    // The resolver captures the fixture and reads its sources, wikis and notes, so it is only
    // valid while the test runs.
    std::unique_ptr<WindowTabs> restore(const WindowState &state)
    {
        const WindowTabs::RouteResolver resolve = [this](const RouteRef &ref) {
            return ref.resolve(*m_sources, *m_wikis, m_notes);
        };
        return WindowTabs::restore(state, resolve, m_notes);
    }

};

// Losing a tab is not fatal in itself, but a leaf left without tabs fails the whole window, even
// when the other pane is sound. The state for paneB in the fourth case fails because the leaf
// paneA then has no state of its own; a surplus state alone is tolerated, as a later test shows.
TEST_F(WindowRestoreTest, WindowsThatCannotBeRebuiltGiveNone)
{
    const RouteRef gone(Kind::source, "gone");
    struct Case {
        const char *name;
        WindowState state;
    } cases[] = {
        {"only tab a deleted memo",
         {QUuid(), {}, PaneTree::Layout::leaf(PaneId(paneA)),
          {{paneA, {tabState("g", gone)}, {}}}, paneA}},
        {"one of two panes unresolvable",
         {QUuid(), {}, twoPanes(),
          {{paneA, {chatState("A")}, {}}, {paneB, {tabState("g", gone)}, {}}}, paneA}},
        {"a leaf without a saved pane",
         {QUuid(), {}, twoPanes(), {{paneA, {chatState("A")}, {}}}, paneA}},
        {"a saved pane that names no leaf",
         {QUuid(), {}, PaneTree::Layout::leaf(PaneId(paneA)),
          {{paneB, {chatState("B")}, {}}}, paneB}},
        {"no panes", {QUuid(), {}, PaneTree::Layout::leaf(PaneId(paneA)), {}, paneA}},
        {"a layout with one child",
         {QUuid(), {},
          PaneTree::Layout::split(SplitAxis::vertical, {PaneTree::Layout::leaf(PaneId(paneA))},
                                  {1.0}),
          {{paneA, {chatState("A")}, {}}}, paneA}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(restore(c.state), nullptr);
    }
}

TEST_F(WindowRestoreTest, DroppedTabsAndBackStackEntriesAreLeftOut)
{
    // Of the three back stack entries only the deleted memo "gone" is lost; the two around it keep
    // their order.
    const TabState kept = tabState("live", RouteRef(Kind::source, "live"),
                                   {RouteRef(Kind::memories, "all"), RouteRef(Kind::source, "gone"),
                                    RouteRef(Kind::wiki, {})});
    const TabState dropped = tabState("g", RouteRef(Kind::source, "gone"));
    const TabState c = chatState("C");
    // The stored active tab was dropped: the first surviving tab becomes active.
    const WindowState state{WindowId::main().raw, QRectF(1, 2, 3, 4), PaneTree::Layout::leaf(PaneId(paneA)),
                            {{paneA, {kept, dropped, c}, dropped.id}}, paneA};

    auto window = restore(state);

    ASSERT_NE(window, nullptr);
    const PaneTabs *pane = window->paneTabs(PaneId(paneA));
    ASSERT_NE(pane, nullptr);
    // Three tabs were saved and one pointed to the deleted memo, so two remain, in their saved
    // order.
    ASSERT_EQ(pane->group().tabs.size(), 2);
    EXPECT_EQ(pane->group().activeId, kept.id);
    const AppTab &memo = pane->group().tabs[0];
    EXPECT_EQ(memo.id, kept.id);
    EXPECT_EQ(memo.title, "live"); // the stored caption, not the record's title
    ASSERT_NE(memo.route.sourceRecord(), nullptr);
    EXPECT_EQ(memo.route.sourceRecord()->title, "회의 live");
    EXPECT_EQ(memo.backStack,
              (QList<AppRoute>{AppRoute::memories(LibraryItem::all()), AppRoute::wiki()}));
    EXPECT_EQ(pane->group().tabs[1].id, c.id);
    // The history starts with the active tab alone; no resolver is kept.
    ASSERT_EQ(window->history().entries().size(), 1);
    EXPECT_EQ(window->history().entries().first().tab, kept.id);
    EXPECT_FALSE(window->resolveRoute());
}

// The active pane id matches no leaf, so restoring has to choose one. States that match no leaf
// are skipped without failing the window.
TEST_F(WindowRestoreTest, ActivePaneFallsBackToTheFirstLeafAndSplitNodeStatesAreIgnored)
{
    const QUuid paneC = QUuid::createUuid();
    // C on top of (A | B): the first leaf in reading order is C.
    const PaneTree::Layout layout = PaneTree::Layout::split(
        SplitAxis::vertical, {PaneTree::Layout::leaf(PaneId(paneC)), twoPanes()}, {0.3, 0.7});
    const TabState a = chatState("A"), b1 = chatState("B1"), b2 = chatState("B2"),
                   c = chatState("C"), later = chatState("C2");
    // The panes are listed out of layout order on purpose, so the order checked after saving can
    // only come from the layout.
    const WindowState state{QUuid(), {}, layout,
                            {{paneB, {b1, b2}, b2.id},
                             {paneA, {a}, {}},
                             {paneC, {c}, {}},
                             {paneC, {later}, {}}, // a later state for the same pane wins
                             {QUuid::createUuid(), {chatState("X")}, {}}},
                            QUuid::createUuid()};

    auto window = restore(state);

    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->activePane(), PaneId(paneC));
    // No active tab was saved for this pane, yet its single tab is active after restoring.
    EXPECT_EQ(strip(*window->paneTabs(PaneId(paneC))), "[C2]");
    EXPECT_EQ(strip(*window->paneTabs(PaneId(paneB))), "B1[B2]");
    EXPECT_EQ(window->panes().size(), 3);
    // Three panes were restored, but only the active one contributes a starting entry.
    EXPECT_EQ(window->history().entries().size(), 1);

    // Saved again: depth-first panes, the same tabs.
    const WindowState saved = window->windowState(state.id, std::nullopt);
    // Five saved states shrink to three: the duplicate for paneC and the state with an unknown id
    // are gone.
    ASSERT_EQ(saved.panes.size(), 3);
    EXPECT_EQ(saved.panes[0].id, paneC);
    EXPECT_EQ(saved.panes[1].id, paneA);
    EXPECT_EQ(saved.panes[2].id, paneB);
    EXPECT_EQ(saved.panes[2].activeTab, b2.id);
    EXPECT_EQ(saved.activePane, paneC);
    EXPECT_EQ(saved.layout, layout);
}

TEST_F(WindowRestoreTest, RestoredPanesCarryTheWindowCallback)
{
    const TabState a = chatState("A"), b = chatState("B");
    auto window = restore({QUuid(), {}, twoPanes(),
                           {{paneA, {a}, {}}, {paneB, {b}, {}}}, paneB});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->activePane(), PaneId(paneB));
    test::ChangeCounter changes;
    // The callback is set after restore() has built the panes, so a write to paneA must reach it
    // through the window.
    window->setOnChange(changes.callback());

    window->paneTabs(PaneId(paneA))->setGroup(TabGroup({AppTab(AppRoute::convos())}));
    window->focus(PaneId(paneA));

    // One call comes from replacing the group, one from moving the focus.
    EXPECT_EQ(changes.calls, 2);
    // The history began with b's entry; the group write and the focus together add just one more.
    EXPECT_EQ(window->history().entries().size(), 2);
}

} // namespace
} // namespace quorlin::workspace
