/*
 * Checks the list operations of TabGroup: construction, open, close, cycle, move and setTitle. The
 * fixture turns a short spec string into a group and turns the resulting group back into such a
 * string, so a test builds a group, applies one operation and compares text. Both directions share
 * one map from letters to tabs, which is what lets a letter stand for the same tab id throughout a
 * test.
 */
#include "workspace/tabgroup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quorlin::workspace {
namespace {

// Tabs named by letters; a group is described as a string of letters with the active one in
// brackets, e.g. "A[B]C", so each case reads as the edge case it checks.
class TabGroupTest : public ::testing::Test {
protected:
    // Makes the tab on first use and hands out a copy of the stored one afterwards, so repeated
    // calls with one letter agree on the id.
    AppTab tab(char name)
    {
        auto found = m_tabs.find(name);
        if (found == m_tabs.end())
            found = m_tabs.emplace(name, AppTab(AppRoute::chat(QString(QChar(name))))).first;
        return found->second;
    }

    // "A[B]C" → tabs A, B, C with B active; "ABC" → no active tab given.
    TabGroup group(const std::string &spec)
    {
        QList<AppTab> tabs;
        std::optional<QUuid> active;
        for (size_t i = 0; i < spec.size(); ++i) {
            // The letter after the bracket is looked up here but appended by the next pass, so a
            // '[' must be followed by a letter.
            if (spec[i] == '[') {
                active = tab(spec[i + 1]).id;
                continue;
            }
            if (spec[i] != ']')
                tabs.append(tab(spec[i]));
        }
        // Without brackets active stays empty, and the group then picks its first tab: "AB" reads
        // back as "[A]B".
        return TabGroup(tabs, active);
    }

    // The inverse of group(), with a marker for an active id that belongs to no tab; without it
    // such a group would look like one with no active tab.
    std::string describe(const TabGroup &g) const
    {
        std::string out;
        for (const AppTab &t : g.tabs) {
            const char name = nameOf(t.id);
            if (g.activeId && *g.activeId == t.id)
                out += std::string("[") + name + "]";
            else
                out += name;
        }
        if (g.activeId && g.indexOf(*g.activeId) < 0)
            out += "!dangling";
        return out;
    }

    // Searches the map by id and gives '?' for a tab that tab() did not make.
    char nameOf(const QUuid &id) const
    {
        for (const auto &[name, made] : m_tabs) {
            if (made.id == id)
                return name;
        }
        return '?';
    }

    // googletest builds a new fixture for each test, so letters start afresh there.
    std::map<char, AppTab> m_tabs;
};

TEST_F(TabGroupTest, InitKeepsAKnownActiveIdOnly)
{
    EXPECT_EQ(describe(group("A[B]")), "A[B]");
    // An id that matches no tab falls back to the first tab.
    EXPECT_EQ(describe(TabGroup({tab('A'), tab('B')}, QUuid::createUuid())), "[A]B");
    EXPECT_EQ(describe(group("AB")), "[A]B");
    const TabGroup empty({}, tab('A').id);
    EXPECT_TRUE(empty.tabs.isEmpty());
    EXPECT_FALSE(empty.activeId.has_value());
    EXPECT_FALSE(empty.activeTab().has_value());
    EXPECT_EQ(nameOf(group("A[B]C").activeTab()->id), 'B');
}

TEST_F(TabGroupTest, OpenInsertsAfterTheActiveTab)
{
    struct Case {
        std::string before, after;
    } cases[] = {
        {"", "[T]"},
        {"A[B]C", "AB[T]C"},
        {"AB[C]", "ABC[T]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        TabGroup g = group(c.before);
        g.open(tab('T'));
        EXPECT_EQ(describe(g), c.after);
    }

    // No active tab, or an active id that names no tab (fields set directly): appended.
    TabGroup unset = group("ABC");
    // The constructor has already chosen A, so the active id must be cleared by hand to reach this
    // state.
    unset.activeId.reset();
    unset.open(tab('T'));
    EXPECT_EQ(describe(unset), "ABC[T]");
    TabGroup dangling = group("ABC");
    dangling.activeId = QUuid::createUuid();
    dangling.open(tab('T'));
    EXPECT_EQ(describe(dangling), "ABC[T]");
}

TEST_F(TabGroupTest, CloseMovesTheActiveTabToItsNeighbour)
{
    struct Case {
        std::string before;
        char closed;
        std::string after;
        bool returned;
    } cases[] = {
        {"[A]BC", 'A', "[B]C", true},
        {"AB[C]", 'C', "A[B]", true},
        {"A[B]C", 'B', "A[C]", true},
        {"AB[C]", 'A', "B[C]", true},
        {"[A]", 'A', "", true},
        {"A[B]C", 'X', "A[B]C", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before + " close " + c.closed);
        TabGroup g = group(c.before);
        // For 'X' this creates a tab that is not in the group, so close() finds nothing, returns
        // no value and leaves the group as it was.
        const std::optional<AppTab> removed = g.close(tab(c.closed).id);
        EXPECT_EQ(describe(g), c.after);
        ASSERT_EQ(removed.has_value(), c.returned);
        if (removed) {
            EXPECT_EQ(removed->id, tab(c.closed).id);
            EXPECT_EQ(removed->route, tab(c.closed).route);
        }
        // A group has an active tab exactly when it has tabs, also after its last one is closed.
        EXPECT_EQ(g.activeId.has_value(), !g.tabs.isEmpty());
    }
}

TEST_F(TabGroupTest, CycleWrapsForAnyDelta)
{
    // The new index is the old one plus delta, modulo the tab count and kept non-negative: from A,
    // -4 lands on index 2, which is C. 3000000001 leaves remainder 1 and so lands on B; it exceeds
    // 32 bits, so delta must stay 64 bits wide.
    struct Case {
        qint64 delta;
        std::string after;
    } cases[] = {
        {1, "A[B]C"},  {-1, "AB[C]"}, {3, "[A]BC"},  {-3, "[A]BC"},
        {0, "[A]BC"},  {-4, "AB[C]"}, {5, "AB[C]"},  {3000000001, "A[B]C"},
        {-3000000001, "AB[C]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delta);
        TabGroup g = group("[A]BC");
        g.cycle(c.delta);
        EXPECT_EQ(describe(g), c.after);
    }

    TabGroup single = group("[A]");
    single.cycle(1);
    EXPECT_EQ(describe(single), "[A]");
    TabGroup none;
    none.cycle(1);
    EXPECT_EQ(describe(none), "");
    TabGroup unset = group("ABC");
    // With no active tab there is nowhere to step from, so cycle() leaves the id unset.
    unset.activeId.reset();
    unset.cycle(1);
    EXPECT_EQ(describe(unset), "ABC");
}

TEST_F(TabGroupTest, MovePutsTheTabAtItsFinalIndex)
{
    struct Case {
        // The target index counts in the finished list: moving 0 to 2 takes A out, leaving BC, and
        // puts it last. An index of -1 or 3 lies outside the three tabs and changes nothing, and
        // the active id follows its tab.
        qsizetype from, to;
        std::string after;
    } cases[] = {
        {0, 2, "[B]CA"}, {2, 0, "CA[B]"}, {1, 1, "A[B]C"}, {0, 3, "A[B]C"},
        {-1, 0, "A[B]C"}, {1, 0, "[B]AC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        TabGroup g = group("A[B]C");
        g.move(c.from, c.to);
        EXPECT_EQ(describe(g), c.after);
    }
}

TEST_F(TabGroupTest, SetTitleTouchesOnlyThatTab)
{
    TabGroup g = group("A[B]");
    g.setTitle(tab('B').id, QStringLiteral("바뀐 제목"));
    EXPECT_EQ(g.tabs[1].title, QStringLiteral("바뀐 제목"));
    EXPECT_EQ(g.tabs[0].title, tab('A').title);

    // An id that is not in the group is ignored.
    g.setTitle(QUuid::createUuid(), QStringLiteral("없음"));
    EXPECT_EQ(g.tabs[0].title, tab('A').title);
    EXPECT_EQ(g.tabs[1].title, QStringLiteral("바뀐 제목"));
    EXPECT_EQ(describe(g), "A[B]");
}

} // namespace
} // namespace quorlin::workspace
