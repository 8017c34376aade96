/*
 * Checks the arithmetic that turns split fractions into pixels and back. It goes from a length and
 * its fractions to pane lengths, then from a divider's pixel offset to a change in fraction, and
 * finally runs nested splits of a PaneTree through to pane and divider rectangles. Dividers are
 * one pixel thick, so the panes of a split share its length minus one pixel per gap.
 */
#include "workspace/splitlayout.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorlin::workspace {
namespace {

TEST(SplitLayoutTest, SharesTheLengthLeftByTheDividersByFraction)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        int size;
        qsizetype children;
        QList<double> fractions;
        QList<int> lengths;
    };
    // Dividers come off first: 1002 with three children leaves 1000, so 0.5 and 0.25 give 500 and
    // 250. With 400 and two children 399 is left, half is 199.5, and the first pane rounds up to
    // 200 while the second gets 199. A missing or NaN fraction counts as 1 / children.
    const QList<Case> cases = {
        {"three panes, one px per divider", 1002, 3, {0.5, 0.25, 0.25}, {500, 250, 250}},
        {"two halves", 1001, 2, {0.5, 0.5}, {500, 500}},
        {"halves of an odd length never overflow", 400, 2, {0.5, 0.5}, {200, 199}},
        {"smaller than its dividers", 1, 3, {0.5, 0.25, 0.25}, {0, 0, 0}},
        {"exactly its dividers", 2, 3, {0.5, 0.25, 0.25}, {0, 0, 0}},
        {"no size at all", 0, 2, {0.5, 0.5}, {0, 0}},
        {"fractions shorter than children", 902, 3, {0.5}, {450, 300, 300}},
        {"no fractions", 601, 2, {}, {300, 300}},
        {"a fraction that is not a number", 601, 2, {nan, 0.5}, {300, 300}},
        {"no children", 500, 0, {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitLengths(c.size, c.children, c.fractions), c.lengths) << c.name;
}

TEST(SplitLayoutTest, DividerOffsetsBecomeFractionsOfTheAvailableLength)
{
    EXPECT_DOUBLE_EQ(dividerDelta(100, 1000), 0.1);
    EXPECT_DOUBLE_EQ(dividerDelta(-100, 1000), -0.1);
    // Below one pixel the offset passes unchanged.
    EXPECT_DOUBLE_EQ(dividerDelta(3, 0), 3.0);
    EXPECT_DOUBLE_EQ(dividerDelta(-2, -5), -2.0);

    // Applied to a tree, 100 px of 1000 move the pair by 0.1 and no further than 0.15.
    PaneTree tree;
    const PaneId first = tree.root();
    const PaneId second = *tree.split(first, SplitEdge::trailing);
    const PaneId split = tree.parent(first)->split;
    // A fresh split holds 0.5 and 0.5, so +0.1 takes the first child to 0.6.
    tree.resize(split, 0, dividerDelta(100, 1000));
    EXPECT_DOUBLE_EQ(tree.nodes().value(split).split->fractions.at(0), 0.6);
    // Another 0.9 would push the first child past 1, so the move stops with the second at 0.15.
    tree.resize(split, 0, dividerDelta(900, 1000));
    EXPECT_DOUBLE_EQ(tree.nodes().value(split).split->fractions.at(1), 0.15);
    EXPECT_TRUE(tree.isLeaf(second));
}

TEST(SplitLayoutTest, PlacesNestedPanesAndDividersInReadingOrder)
{
    // left | (top / bottom) in 1001 × 601: the right column splits its height.
    PaneTree tree;
    const PaneId left = tree.root();
    const PaneId top = *tree.split(left, SplitEdge::trailing);
    const PaneId bottom = *tree.split(top, SplitEdge::bottom);
    // The width leaves 500 per column, so the right one starts at 501; the height leaves 300 per
    // row, so bottom starts at 301.
    const PaneLayout layout = layoutPanes(tree, QRect(0, 0, 1001, 601));

    EXPECT_EQ(layout.panes.value(left), QRect(0, 0, 500, 601));
    EXPECT_EQ(layout.panes.value(top), QRect(501, 0, 500, 300));
    EXPECT_EQ(layout.panes.value(bottom), QRect(501, 301, 500, 300));
    ASSERT_EQ(layout.dividers.size(), 2);
    EXPECT_EQ(layout.dividers.at(0).line, QRect(500, 0, 1, 601));
    EXPECT_EQ(layout.dividers.at(0).axis, SplitAxis::horizontal);
    EXPECT_EQ(layout.dividers.at(0).available, 1000);
    EXPECT_EQ(layout.dividers.at(1).line, QRect(501, 300, 500, 1));
    EXPECT_EQ(layout.dividers.at(1).axis, SplitAxis::vertical);
    EXPECT_EQ(layout.dividers.at(1).available, 600);

    // An unknown node draws nothing.
    const PaneLayout none = layoutPanes(tree, PaneId::create(), QRect(0, 0, 100, 100));
    EXPECT_TRUE(none.panes.isEmpty());
    EXPECT_TRUE(none.dividers.isEmpty());
}

} // namespace
} // namespace quorlin::workspace
