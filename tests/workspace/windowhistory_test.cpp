/*
 * Exercises a window's back and forward history against real panes and tabs. Changes made through
 * PaneTabs add entries to the window's NavigationHistory; goBack and goForward then replay an
 * entry by bringing its pane and tab forward and revisiting its route, without recording that as a
 * new visit. The tests follow three kinds of evidence: the tab's route and back stack, the
 * history's entries and index, and the change calls and usage events gathered by the fixture.
 * Routes that need a record go through an installed resolver or an asynchronous lookup, and the
 * last test checks AppTab::revisit by itself.
 */
#include "routefixtures.h"
#include "windowfixtures.h"
#include "workspace/tabtitle.h"
#include "workspace/windowtabs.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorlin::workspace {
namespace {

using Event = services::UsageStats::Event;
using test::chatTab;
using test::groupOf;
using test::strip;

// A window whose usage events and change calls are collected.
class WindowHistoryTest : public ::testing::Test {
protected:
    // The callbacks go in after construction, so building the window is not counted. They point
    // into the fixture's members, so the window must not outlive the test.
    std::unique_ptr<WindowTabs> makeWindow(const TabGroup &group)
    {
        auto window = std::make_unique<WindowTabs>(group, m_notes.path());
        window->setOnChange(m_changes.callback());
        window->setUsageRecorder(m_usage.recorder());
        return window;
    }

    // Moves the tab to route the way routed content does: one write of its pane's group.
    static void navigate(PaneTabs &pane, const QUuid &tab, const AppRoute &route)
    {
        // The tab must be in this pane: indexOf gives a negative index for a missing id, which
        // cannot be used as a subscript.
        pane.changeGroup([&](TabGroup &group) { group.tabs[group.indexOf(tab)].pushRoute(route); });
    }

    // Looks the tab up anew on each call, because a group write can change the stored tab; copies
    // such as the a in the tests keep the old route. The id must be present.
    static const AppTab &tabIn(const PaneTabs &pane, const QUuid &id)
    {
        return pane.group().tabs[pane.group().indexOf(id)];
    }

    // Passed to the windows as their notes folder, and deleted with the fixture.
    QTemporaryDir m_notes;
    test::ChangeCounter m_changes;
    test::UsageLog m_usage;
};

TEST_F(WindowHistoryTest, BackPopsTheTabsBackStackAndForwardPushesItAgain)
{
    const AppTab a(AppRoute::home());
    auto window = makeWindow(groupOf({a}));
    PaneTabs &pane = *window->activePaneTabs();
    navigate(pane, a.id, AppRoute::chat("c1"));
    // The starting place and the chat make two entries, with the index on the second.
    ASSERT_EQ(window->history().entries().size(), 2);
    QSignalSpy replaying(window.get(), &WindowTabs::replayingChanged);
    // Drops the calls caused by the setup, so the count below covers goBack alone.
    m_changes.calls = 0;

    ASSERT_TRUE(window->goBack());

    EXPECT_EQ(tabIn(pane, a.id).route, AppRoute::home());
    EXPECT_TRUE(tabIn(pane, a.id).backStack.isEmpty());
    EXPECT_EQ(tabIn(pane, a.id).title, "새 대화");
    EXPECT_EQ(m_usage.events, QList<Event>{Event::navBack});
    // Replaying recorded nothing: the forward entry is still there.
    EXPECT_EQ(window->history().entries().size(), 2);
    EXPECT_EQ(window->history().index(), 0);
    EXPECT_FALSE(window->isReplaying());
    // One signal for the start of the replay and one for its end.
    EXPECT_EQ(replaying.count(), 2);
    // focus, select, revisit: the session save hears of each.
    EXPECT_EQ(m_changes.calls, 3);

    ASSERT_TRUE(window->goForward());

    EXPECT_EQ(tabIn(pane, a.id).route, AppRoute::chat("c1"));
    // Going forward puts home back on the stack that goBack had emptied, so the tab's own back
    // stack and the window history stay in step.
    EXPECT_EQ(tabIn(pane, a.id).backStack, QList<AppRoute>{AppRoute::home()});
    EXPECT_EQ(tabIn(pane, a.id).title, "대화");
    EXPECT_EQ(m_usage.events, (QList<Event>{Event::navBack, Event::navForward}));
    EXPECT_EQ(window->history().index(), 1);
    // At the newest entry the step is refused and no usage event is counted.
    EXPECT_FALSE(window->goForward());
    EXPECT_EQ(m_usage.events.size(), 2);
}

TEST_F(WindowHistoryTest, BackReturnsToTheOtherPaneAndLeavesThisOneAlone)
{
    const AppTab l = chatTab("L"), r1 = chatTab("R1"), r2 = chatTab("R2");
    auto window = makeWindow(groupOf({l}));
    const PaneId left = window->activePane();
    const PaneId right = *window->split(left, SplitEdge::trailing, groupOf({r1, r2}, 1));
    // Focusing left and then right makes L the place visited just before R2.
    window->focus(left);
    window->focus(right);
    ASSERT_EQ(window->currentEntry()->tab, r2.id);

    ASSERT_TRUE(window->goBack());

    EXPECT_EQ(window->activePane(), left);
    EXPECT_EQ(window->currentEntry()->tab, l.id);
    // The step changes which pane is active, but R2 stays the selected tab of the right pane.
    EXPECT_EQ(strip(*window->paneTabs(right)), "R1[R2]");
    EXPECT_EQ(strip(*window->paneTabs(left)), "[L]");
}

TEST_F(WindowHistoryTest, ClosedTabsAreSkipped)
{
    const AppTab a = chatTab("A"), b = chatTab("B"), c = chatTab("C");
    auto window = makeWindow(groupOf({a, b}));
    PaneTabs &pane = *window->activePaneTabs();
    pane.changeGroup([](TabGroup &g) { g.cycle(1); });             // B
    pane.changeGroup([&](TabGroup &g) { g.open(c); });             // C
    pane.changeGroup([&](TabGroup &g) { g.close(b.id); });         // C stays active
    // A, B and C were each visited. Closing B leaves its entry in place, and C was active already,
    // so nothing is added.
    ASSERT_EQ(window->history().entries().size(), 3);

    // From index 2 the step passes over index 1, whose tab is closed, and lands on A at index 0.
    ASSERT_TRUE(window->goBack());
    EXPECT_EQ(window->currentEntry()->tab, a.id);
    EXPECT_EQ(window->history().index(), 0);

    // Nothing earlier left to visit: no move, no event.
    ASSERT_TRUE(window->goForward());
    // The step forward skipped B again and ended on C at index 2. With A closed too, neither
    // earlier entry has a tab left.
    pane.changeGroup([&](TabGroup &g) { g.close(a.id); });
    // Forgets the events of the two successful steps, so the refused one can be seen to add none.
    m_usage.events.clear();
    EXPECT_FALSE(window->goBack());
    EXPECT_EQ(window->history().index(), 2);
    EXPECT_TRUE(m_usage.events.isEmpty());
}

TEST_F(WindowHistoryTest, EntriesTheResolverRefusesAreSkipped)
{
    const AppTab m(AppRoute::source(test::memoRecord("gone", "삭제된 메모")));
    auto window = makeWindow(groupOf({m}));
    navigate(*window->activePaneTabs(), m.id, AppRoute::chat("c1"));
    // The history starts with the memo, followed by the chat the tab was moved to.
    const NavigationHistory::Entry memoEntry = window->history().entries().first();

    window->setResolveRoute([](const RouteRef &ref) -> std::optional<AppRoute> {
        if (ref.kind() == RouteRef::Kind::source)
            return std::nullopt; // deleted
        return ref.resolveWithoutRecords({});
    });
    // The tab still exists, so it is the refused route that makes the entry unusable. It is the
    // one earlier entry, hence goBack has nowhere to go.
    EXPECT_FALSE(window->canReplay(memoEntry));
    EXPECT_FALSE(window->goBack());
    EXPECT_TRUE(m_usage.events.isEmpty());

    // Without a resolver every route counts as resolvable.
    window->setResolveRoute({});
    EXPECT_TRUE(window->canReplay(memoEntry));
    // An entry whose tab is not in the window fails even with no resolver installed.
    EXPECT_FALSE(window->canReplay({QUuid::createUuid(), RouteRef()}));
}

// With a lookup, a step to a memo reads nothing on the calling thread: the tab comes to the front
// at once and moves when the answer is back, unless the window has moved on meanwhile. Nothing
// the window shows while it waits is recorded.
TEST_F(WindowHistoryTest, ALookedUpStepMovesTheTabWhenTheAnswerIsBack)
{
    // What happens between the step back and the arrival of its answer.
    enum class Meanwhile { nothing, anotherStep, theUserMovesOn };
    const storage::Source memo = test::memoRecord("m1", "메모 하나");
    const struct {
        const char *name;
        Meanwhile meanwhile;
        std::optional<AppRoute> answer;
        AppRoute::Kind shown; // the tab's route once the answer is back
    } cases[] = {
        {"the memo is there", Meanwhile::nothing, AppRoute::source(memo), AppRoute::Kind::source},
        {"the memo is gone", Meanwhile::nothing, AppRoute::memories(LibraryItem::all()), AppRoute::Kind::memories},
        {"a failed read leaves the tab", Meanwhile::nothing, std::nullopt, AppRoute::Kind::chat},
        {"another step before the answer", Meanwhile::anotherStep, AppRoute::source(memo), AppRoute::Kind::home},
        {"the user moves on before the answer", Meanwhile::theUserMovesOn, AppRoute::source(memo),
         AppRoute::Kind::convos},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AppTab a(AppRoute::home());
        auto window = makeWindow(groupOf({a}));
        PaneTabs &pane = *window->activePaneTabs();
        navigate(pane, a.id, AppRoute::source(memo));
        navigate(pane, a.id, AppRoute::chat("c1"));
        // Keeps the completion callbacks instead of running them, so the test decides when an
        // answer arrives.
        QList<std::function<void(std::optional<AppRoute>)>> asked;
        // Installed as a trap: once a lookup is set, a step to a memo must go through it and leave
        // this resolver alone.
        window->setResolveRoute([](const RouteRef &) -> std::optional<AppRoute> {
            ADD_FAILURE() << "the resolver was asked on the calling thread";
            return std::nullopt;
        });
        window->setLookUpRoute([&asked](const RouteRef &ref, QObject *, std::function<void(std::optional<AppRoute>)> done) {
            EXPECT_EQ(ref.kind(), AppRoute::Kind::source);
            asked.append(std::move(done));
        });

        // The entries are home, memo and chat, with the index at 2.
        const QList<NavigationHistory::Entry> before = window->history().entries();
        ASSERT_TRUE(window->goBack());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(tabIn(pane, a.id).route, AppRoute::chat("c1"));
        // The index moves to the memo at once, although the tab still shows the chat until the
        // answer arrives.
        EXPECT_EQ(window->history().index(), 1);
        // A change of the window while it waits (a title read back) records nothing.
        pane.changeGroup([](TabGroup &) {});
        EXPECT_EQ(window->history().entries(), before);
        // The second step goes on to home, which needs no record and is shown directly. The memo's
        // answer is then out of date and must not pull the tab back.
        if (c.meanwhile == Meanwhile::anotherStep)
            ASSERT_TRUE(window->goBack());
        else if (c.meanwhile == Meanwhile::theUserMovesOn)
            navigate(pane, a.id, AppRoute::convos());
        // Taken after the interruption, which may record an entry of its own, so the comparison
        // below covers just the late answer.
        const qsizetype entries = window->history().entries().size();
        // A route moves the tab, even when it is the list that stands in for a missing memo; an
        // empty answer leaves the tab on the chat.
        asked.first()(c.answer);
        EXPECT_EQ(tabIn(pane, a.id).route.kind(), c.shown);
        EXPECT_EQ(window->history().entries().size(), entries);
        EXPECT_FALSE(window->isReplaying());
    }
}

// Without a resolver a memo cannot be loaded: its tab and pane come to the front, its route stays.
TEST_F(WindowHistoryTest, WithoutAResolverAMemoEntryOnlyBringsItsTabForward)
{
    const AppTab m(AppRoute::source(test::memoRecord("m1", "메모 하나")));
    auto window = makeWindow(groupOf({m, chatTab("other")}));
    const PaneId first = window->activePane();
    navigate(*window->activePaneTabs(), m.id, AppRoute::chat("c1"));
    window->activePaneTabs()->changeGroup([](TabGroup &g) { g.cycle(1); });
    const PaneId second = *window->split(first, SplitEdge::bottom, groupOf({chatTab("R")}));
    // In order: the memo, the chat, the other tab and the pane made by the split. Three steps back
    // therefore reach the memo.
    ASSERT_EQ(window->history().entries().size(), 4);

    ASSERT_TRUE(window->goBack()); // "other"
    ASSERT_TRUE(window->goBack()); // m on the chat
    ASSERT_TRUE(window->goBack()); // m on the memo

    EXPECT_EQ(window->activePane(), first);
    EXPECT_EQ(window->paneTabs(first)->group().activeId, m.id);
    const AppTab &tab = tabIn(*window->paneTabs(first), m.id);
    EXPECT_EQ(tab.route, AppRoute::chat("c1"));
    // Since the memo could not be loaded, it was not popped either and still waits on the tab's
    // own back stack.
    ASSERT_EQ(tab.backStack.size(), 1);
    EXPECT_EQ(tab.backStack.first().kind(), AppRoute::Kind::source);
    EXPECT_EQ(strip(*window->paneTabs(second)), "[R]");
}

// Stored folders are looked up in the window's notes folder when no resolver is installed.
TEST_F(WindowHistoryTest, WithoutAResolverAFolderEntryIsLookedUpInTheNotesFolder)
{
    // Creates one of the two folders; the other is missing on disk, so its entry is replaced by
    // the list of all memories.
    ASSERT_TRUE(QDir(m_notes.path()).mkpath("Projects"));
    for (const char *folder : {"Projects", "Missing"}) {
        SCOPED_TRACE(folder);
        const AppTab t(AppRoute::memories(LibraryItem::folder(folder)));
        auto window = makeWindow(groupOf({t}));
        navigate(*window->activePaneTabs(), t.id, AppRoute::chat("c1"));

        ASSERT_TRUE(window->goBack());

        const AppTab &tab = tabIn(*window->activePaneTabs(), t.id);
        const LibraryItem expected =
            QString(folder) == "Projects" ? LibraryItem::folder(folder) : LibraryItem::all();
        EXPECT_EQ(tab.route, AppRoute::memories(expected));
    }
}

TEST_F(WindowHistoryTest, HistoryKeepsOneEntryPerPlaceAndTheNewestHundred)
{
    const AppTab t = chatTab("start");
    auto window = makeWindow(groupOf({t}));
    PaneTabs &pane = *window->activePaneTabs();
    // Writing the same group again and focusing the pane that already has focus are not new
    // places, so one entry remains.
    pane.setGroup(pane.group());
    window->focus(window->activePane());
    EXPECT_EQ(window->history().entries().size(), 1);

    // Together with the start this visits capacity + 1 places, one too many. The oldest, "start",
    // is dropped, so chat "0" becomes the first entry.
    for (int i = 0; i < NavigationHistory::capacity; ++i)
        navigate(pane, t.id, AppRoute::chat(QString::number(i)));

    ASSERT_EQ(window->history().entries().size(), NavigationHistory::capacity);
    EXPECT_EQ(window->history().entries().first().route, RouteRef(RouteRef::Kind::chat, "0"));
    EXPECT_EQ(window->history().index(), NavigationHistory::capacity - 1);
}

TEST_F(WindowHistoryTest, ReplayOfAGoneTabChangesNothing)
{
    auto window = makeWindow(groupOf({chatTab("A")}));
    // A copy, so that it can be compared with the window's history after the replay.
    const NavigationHistory before = window->history();
    m_changes.calls = 0;
    // The route matches an open chat but the tab id is new. Entries are matched by tab id, so
    // nothing is focused, changed or reported.
    window->replay({QUuid::createUuid(), RouteRef(RouteRef::Kind::chat, "A")});
    EXPECT_EQ(m_changes.calls, 0);
    EXPECT_EQ(window->history().entries(), before.entries());
    EXPECT_FALSE(window->isReplaying());
}

TEST(AppTabRevisitTest, KeepsTheBackStackInStepWithTheHistory)
{
    const storage::Source memo = test::memoRecord("m1", "첫 제목");
    storage::Source retitled = memo;
    retitled.title = "새 제목";
    const AppRoute home = AppRoute::home(), chat = AppRoute::chat("c1"),
                   wiki = AppRoute::wiki();
    struct Case {
        const char *name;
        // A target equal to the top of the back stack is popped: {wiki, home} to home leaves
        // {wiki}. A place further down counts as a new step, so chat is pushed and the stack
        // becomes {wiki, home, chat}. For the same record under a new title, the route, stack and
        // title all stay as they were.
        AppRoute route;
        QList<AppRoute> backStack;
        AppRoute target;
        AppRoute expectedRoute;
        QList<AppRoute> expectedBackStack;
        QString expectedTitle;
    } cases[] = {
        {"the same place, a retitled record", AppRoute::source(memo), {home},
         AppRoute::source(retitled), AppRoute::source(memo), {home}, "custom"},
        {"the place shown just before", chat, {wiki, home}, home, home, {wiki}, "새 대화"},
        {"a place further back", chat, {wiki, home}, wiki, wiki, {wiki, home, chat}, "전체 위키"},
        {"an empty back stack", chat, {}, home, home, {chat}, "새 대화"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The title "custom" differs from what the routes would give, so it shows whether
        // revisit() set the title again.
        AppTab tab(QUuid::createUuid(), c.route, "custom", c.backStack);
        tab.revisit(c.target);
        EXPECT_EQ(tab.route, c.expectedRoute);
        EXPECT_EQ(tab.backStack, c.expectedBackStack);
        EXPECT_EQ(tab.title, c.expectedTitle);
    }
}

} // namespace
} // namespace quorlin::workspace
