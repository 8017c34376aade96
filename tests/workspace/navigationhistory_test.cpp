/*
 * Exercises a history of visited tab and route pairs with a cursor that push, back and forward
 * move. The steps take a predicate that says which entries may be landed on; refused entries are
 * passed over but stay in the list. Histories are spelled as strings: pushed("ABC") gives three
 * chat routes in one tab with the cursor on C, and names() spells the list back.
 */
#include "workspace/navigationhistory.h"

#include <gtest/gtest.h>

namespace quorlin::workspace {
namespace {

using Entry = NavigationHistory::Entry;

// Entries named by a letter: one tab, a chat route per letter.
class NavigationHistoryTest : public ::testing::Test {
protected:
    Entry entry(char name) const
    {
        return {m_tab, RouteRef(RouteRef::Kind::chat, QString(QChar(name)))};
    }

    // Reads the first character of the route text, so it suits only entries whose text is not
    // empty.
    static char nameOf(const Entry &e) { return char(e.route.text().at(0).unicode()); }

    // Spells the whole list, including what lies ahead of the cursor, so a dropped forward part
    // becomes visible.
    static std::string names(const NavigationHistory &history)
    {
        std::string out;
        for (const Entry &e : history.entries())
            out += nameOf(e);
        return out;
    }

    NavigationHistory pushed(const std::string &letters) const
    {
        NavigationHistory history;
        for (char c : letters)
            history.push(entry(c));
        return history;
    }

    static bool always(const Entry &) { return true; }

    // Shared by all lettered entries, so that equal letters make equal entries.
    QUuid m_tab = QUuid::createUuid();
};

TEST_F(NavigationHistoryTest, PushSkipsTheCurrentEntryAndDropsTheForwardPart)
{
    NavigationHistory twice = pushed("AA");
    EXPECT_EQ(names(twice), "A");
    EXPECT_EQ(twice.index(), 0);

    NavigationHistory history = pushed("ABC");
    // Moves the cursor to B and leaves C ahead of it, which the next two pushes rely on.
    ASSERT_EQ(nameOf(*history.back(always)), 'B');
    history.push(entry('B')); // equal to the current entry: the forward part stays
    EXPECT_EQ(names(history), "ABC");
    EXPECT_TRUE(history.canGoForward(always));
    // D differs from the current B, so C is cut off and D takes its place at index 2.
    history.push(entry('D'));
    EXPECT_EQ(names(history), "ABD");
    EXPECT_EQ(history.index(), 2);
    EXPECT_FALSE(history.canGoForward(always));

    // The same route in another tab is another entry.
    history.push({QUuid::createUuid(), entry('D').route});
    EXPECT_EQ(history.entries().size(), 4);
}

TEST_F(NavigationHistoryTest, KeepsTheNewestHundredEntries)
{
    NavigationHistory history;
    // Pushes 0 to 100, one more than fits. The oldest, 0, falls out and the cursor moves with the
    // list to 99.
    for (int i = 0; i < 101; ++i)
        history.push({m_tab, RouteRef(RouteRef::Kind::chat, QString::number(i))});
    ASSERT_EQ(history.entries().size(), 100);
    EXPECT_EQ(history.index(), 99);
    EXPECT_EQ(history.entries().first().route.text(), QStringLiteral("1"));
    EXPECT_EQ(history.entries().last().route.text(), QStringLiteral("100"));
}

TEST_F(NavigationHistoryTest, StepsOverEntriesEqualToTheCurrentOne)
{
    NavigationHistory history = pushed("ABA");
    const auto rejectB = [](const Entry &e) { return nameOf(e) != 'B'; };

    // From the last A, B is refused and the first A equals the current entry. Landing there would
    // change nothing visible, so there is no step and the cursor stays.
    EXPECT_FALSE(history.canGoBack(rejectB));
    EXPECT_FALSE(history.back(rejectB).has_value());
    EXPECT_EQ(history.index(), 2);

    ASSERT_TRUE(history.canGoBack(always));
    const std::optional<Entry> back = history.back(always);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(nameOf(*back), 'B');
    EXPECT_EQ(history.index(), 1);
}

TEST_F(NavigationHistoryTest, RejectedEntriesStayReachable)
{
    NavigationHistory history = pushed("ABC");
    const auto rejectB = [](const Entry &e) { return nameOf(e) != 'B'; };

    ASSERT_EQ(nameOf(*history.back(rejectB)), 'A'); // lands directly on A
    EXPECT_EQ(history.index(), 0);
    EXPECT_EQ(names(history), "ABC");

    // The predicate holds for a single call only. B was passed over before but is reachable once
    // it is accepted.
    ASSERT_EQ(nameOf(*history.forward(always)), 'B'); // B is still there
    ASSERT_EQ(nameOf(*history.forward(always)), 'C');
    EXPECT_FALSE(history.forward(always).has_value());
    EXPECT_EQ(history.index(), 2);
}

TEST_F(NavigationHistoryTest, NothingToStepTo)
{
    NavigationHistory empty;
    EXPECT_FALSE(empty.forward(always).has_value());
    EXPECT_FALSE(empty.back(always).has_value());
    EXPECT_FALSE(empty.canGoBack(always));
    EXPECT_FALSE(empty.canGoForward(always));
    // An empty history has no current entry, shown as index -1.
    EXPECT_EQ(empty.index(), -1);

    NavigationHistory one = pushed("A");
    EXPECT_FALSE(one.back(always).has_value());
    EXPECT_FALSE(one.canGoBack(always));
    EXPECT_EQ(one.index(), 0);
}

// canGoBack/canGoForward answer exactly what back/forward would do, for every cursor position
// and predicate over a history with repeated entries.
TEST_F(NavigationHistoryTest, QueriesAgreeWithSteps)
{
    const NavigationHistory::Predicate predicates[] = {
        always,
        [](const Entry &) { return false; },
        [](const Entry &e) { return nameOf(e) != 'B'; },
        [](const Entry &e) { return nameOf(e) == 'A'; },
    };
    // No two neighbours are equal, so all six pushes are kept and an unrestricted step moves by
    // exactly one.
    const NavigationHistory base = pushed("ABACBA");
    for (qsizetype start = 0; start < base.entries().size(); ++start) {
        for (const auto &predicate : predicates) {
            NavigationHistory history = base;
            // The step is taken inside the condition, and only while the cursor is beyond start,
            // so the loop ends exactly on start.
            while (history.index() > start && history.back(always)) {
            }
            const qsizetype index = history.index();
            // Steps run on a copy because they move the cursor; the original must still be at its
            // old index after both queries.
            NavigationHistory stepper = history;
            EXPECT_EQ(history.canGoBack(predicate), stepper.back(predicate).has_value());
            stepper = history;
            EXPECT_EQ(history.canGoForward(predicate), stepper.forward(predicate).has_value());
            EXPECT_EQ(history.index(), index);
        }
    }
}

} // namespace
} // namespace quorlin::workspace
