/*
 * Drives a pane's text search through fake views, so the counting, wrapping and clamping of
 * matches can be checked without widgets. The fixture gives PaneFind a callback that builds the
 * target list from m_targets when asked, so a test can edit a view's text or empty the list and
 * see the next search pick that up. The fakes record paints and reveals, which the tests compare
 * with total() and current(), counted from 1 across the views. Two more tests cover the reading
 * order of rectangles and the commands that pass an action to the pane or to the library's search.
 */
#include "ui/palette/panefind.h"

#include <gtest/gtest.h>

namespace quorlin::ui::palette {
namespace {

// A text that records what the find painted and revealed.
class FakeTarget : public FindTarget {
public:
    explicit FakeTarget(QString text) : m_text(std::move(text)) {}
    // The object's address is its identity, so two fakes with equal text stay distinct, and a fake
    // keeps its identity each time the list is rebuilt.
    const void *identity() const override { return this; }
    QString text() const override { return m_text; }
    // Replaces the previous record, so painted holds just the latest call. current is an index
    // into ranges, or -1 when the current match lies in another view.
    void paint(const QList<TextRange> &ranges, int current) override
    {
        painted = ranges;
        currentIndex = current;
    }
    void clearPaint() override
    {
        painted.clear();
        currentIndex = -1;
    }
    // Appends where paint overwrites, so the newest reveal is the last element.
    void reveal(const TextRange &range) override { revealed.append(range); }

    QString m_text;
    QList<TextRange> painted;
    int currentIndex = -1;
    QList<TextRange> revealed;
};

class PaneFindTest : public ::testing::Test {
protected:
    PaneFind &find(QList<std::shared_ptr<FakeTarget>> targets)
    {
        m_targets = std::move(targets);
        // The callback reads m_targets when it is called, not when it is made, so later changes to
        // the list reach the next search.
        m_find = std::make_unique<PaneFind>([this] {
            // A list of FakeTarget pointers does not convert to a list of FindTarget pointers, so
            // each element is converted and shares ownership with m_targets.
            QList<std::shared_ptr<FindTarget>> made(m_targets.begin(), m_targets.end());
            return made;
        });
        return *m_find;
    }
    static std::shared_ptr<FakeTarget> text(const QString &content)
    {
        return std::make_shared<FakeTarget>(content);
    }

    QList<std::shared_ptr<FakeTarget>> m_targets;
    // Declared after m_targets and so destroyed before it, which keeps the list alive as long as
    // the callback that reads it.
    std::unique_ptr<PaneFind> m_find;
};

TEST_F(PaneFindTest, MatchesRunAcrossViewsInOrderAndWrap)
{
    auto first = text(QStringLiteral("plan A, Plan B"));
    auto second = text(QStringLiteral("the PLAN"));
    PaneFind &pane = find({first, second});
    // The query is matched trimmed and without regard to case: it finds 0 and 8 in the first text
    // and 4 in the second, three in all.
    pane.show(QStringLiteral("  plan "));
    EXPECT_TRUE(pane.isVisible());
    EXPECT_EQ(pane.query(), QStringLiteral("  plan ")); // the field keeps the spaces
    EXPECT_EQ(pane.total(), 3);
    EXPECT_EQ(pane.current(), 1);
    EXPECT_EQ(first->painted, (QList<TextRange>{{0, 4}, {8, 4}}));
    EXPECT_EQ(first->currentIndex, 0);
    EXPECT_EQ(second->painted, (QList<TextRange>{{4, 4}}));
    EXPECT_EQ(second->currentIndex, -1);
    EXPECT_EQ(first->revealed.last(), (TextRange{0, 4}));

    // From match 1 the steps go to 2, 3, round to 1, back round to 3 and then to 2. Match 2 is the
    // second one in the first view, hence index 1 and range {8, 4} after the loop.
    const struct {
        int delta;
        int current;
    } steps[] = {{1, 2}, {1, 3}, {1, 1}, {-1, 3}, {-1, 2}};
    for (const auto &s : steps) {
        pane.step(s.delta);
        EXPECT_EQ(pane.current(), s.current) << s.delta;
    }
    EXPECT_EQ(first->currentIndex, 1);
    EXPECT_EQ(first->revealed.last(), (TextRange{8, 4}));

    // Show again: match 1, revealed, focus asked again.
    const int focus = pane.focusRequest();
    pane.show();
    EXPECT_EQ(pane.current(), 1);
    EXPECT_EQ(pane.focusRequest(), focus + 1);

    // Hide clears the paint and keeps the query; show without a query searches it again.
    pane.hide();
    EXPECT_FALSE(pane.isVisible());
    EXPECT_EQ(pane.total(), 0);
    EXPECT_TRUE(first->painted.isEmpty());
    EXPECT_TRUE(second->painted.isEmpty());
    pane.show();
    EXPECT_EQ(pane.total(), 3);
}

TEST_F(PaneFindTest, StepsSearchAgainSoEditedTextIsClamped)
{
    auto view = text(QStringLiteral("a a a a a"));
    PaneFind &pane = find({view});
    pane.show(QStringLiteral("a"));
    for (int i = 0; i < 3; ++i)
        pane.step(1);
    EXPECT_EQ(pane.current(), 4);
    // The fake reports no change, so the find learns of the shorter text only when the next step
    // searches again.
    view->m_text = QStringLiteral("a a");
    pane.step(1); // clamped to 2, then wraps to 1
    EXPECT_EQ(pane.total(), 2);
    EXPECT_EQ(pane.current(), 1);

    // No match, then the text gains three: next makes 1 current and moves to 2.
    pane.setQuery(QStringLiteral("b"));
    EXPECT_EQ(pane.current(), 0);
    view->m_text = QStringLiteral("b b b");
    pane.step(1);
    EXPECT_EQ(pane.current(), 2);
    pane.setQuery(QStringLiteral("c"));
    view->m_text = QStringLiteral("c c c");
    // With no current match, match 1 is taken first and the step applied after it, so going back
    // from 1 wraps to 3.
    pane.step(-1);
    EXPECT_EQ(pane.current(), 3);

    // One match: next and previous keep it.
    view->m_text = QStringLiteral("c");
    pane.step(1);
    EXPECT_EQ(pane.current(), 1);
    pane.step(-1);
    EXPECT_EQ(pane.current(), 1);
}

TEST_F(PaneFindTest, BlankQueryAndGoneViewsFindNothing)
{
    auto view = text(QStringLiteral("some text"));
    PaneFind &pane = find({view});
    pane.show(QStringLiteral("   "));
    EXPECT_EQ(pane.total(), 0);
    EXPECT_EQ(pane.current(), 0);
    EXPECT_TRUE(view->painted.isEmpty());
    pane.step(1); // nothing to step through
    EXPECT_EQ(pane.current(), 0);

    pane.setQuery(QStringLiteral("text"));
    EXPECT_EQ(pane.total(), 1);
    // The local view still holds the fake, so its paint can be inspected after it leaves the list.
    // The find must clear the views it painted before, since the new list no longer names this
    // one.
    m_targets.clear(); // the window closed
    pane.step(1);
    EXPECT_EQ(pane.total(), 0);
    EXPECT_EQ(pane.current(), 0);
    EXPECT_TRUE(view->painted.isEmpty()); // the old paint was cleared
}

TEST(ReadingOrderTest, RowsWithinOneUnitRunLeftToRight)
{
    // The tops differ by half a unit, so both count as one row and x decides, 0 before 200. lower
    // starts three units below right, so y decides although its x is smaller.
    const QRectF left(0, 10.5, 100, 50);
    const QRectF right(200, 10, 100, 50);
    EXPECT_TRUE(comesBeforeInReading(left, right));
    EXPECT_FALSE(comesBeforeInReading(right, left));
    const QRectF lower(0, 13, 100, 50);
    EXPECT_TRUE(comesBeforeInReading(right, lower));
    EXPECT_FALSE(comesBeforeInReading(lower, right));
}

TEST_F(PaneFindTest, CommandsReachOnlyAReceivingPane)
{
    auto view = text(QStringLiteral("plan, plan"));
    PaneFind &pane = find({view});
    // The lambdas below capture these variables by reference, so assigning to one changes what
    // commands sees at its next call.
    bool receives = false;
    bool library = false;
    int listSearches = 0;
    std::optional<QString> selection;
    PaneFindCommands::Setup setup;
    setup.find = &pane;
    setup.receives = [&] { return receives; };
    setup.showsLibrary = [&] { return library; };
    setup.onListSearch = [&] { ++listSearches; };
    setup.selection = [&] { return selection; };
    const PaneFindCommands commands(setup);
    EXPECT_FALSE(commands.handle(FindAction::show));
    EXPECT_FALSE(pane.isVisible());
    receives = true;

    // Next while closed opens with the previous query and match 1; again moves to 2.
    pane.setQuery(QStringLiteral("plan"));
    ASSERT_TRUE(commands.handle(FindAction::next));
    EXPECT_TRUE(pane.isVisible());
    EXPECT_EQ(pane.current(), 1);
    commands.handle(FindAction::next);
    EXPECT_EQ(pane.current(), 2);
    commands.handle(FindAction::previous);
    EXPECT_EQ(pane.current(), 1);
    commands.handle(FindAction::previous);
    EXPECT_EQ(pane.current(), 2);

    // Use selection: the selected text becomes the query; without one the query stays.
    selection = QStringLiteral(", p");
    commands.handle(FindAction::useSelection);
    EXPECT_EQ(pane.query(), QStringLiteral(", p"));
    // "plan, plan" holds ", p" once, at position 4.
    EXPECT_EQ(pane.total(), 1);
    selection.reset();
    commands.handle(FindAction::useSelection);
    EXPECT_EQ(pane.query(), QStringLiteral(", p"));

    // On the library: show and useSelection focus its field; next does nothing.
    pane.hide();
    // With the library shown, the two field actions raise the counter to 2, while next neither
    // counts nor opens the closed pane as it did above.
    library = true;
    commands.handle(FindAction::show);
    commands.handle(FindAction::useSelection);
    commands.handle(FindAction::next);
    EXPECT_EQ(listSearches, 2);
    EXPECT_FALSE(pane.isVisible());
}

} // namespace
} // namespace quorlin::ui::palette
