#include "workspace/panetree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorlin::workspace {
namespace {

using Layout = PaneTree::Layout;

// Checks the tree's invariants: every node reachable from the root exactly once, parent links
// matching children, splits with 2+ children and one positive fraction each.
void expectSound(const PaneTree &tree)
{
    QSet<PaneId> seen;
    QList<PaneId> pending{tree.root()};
    ASSERT_TRUE(tree.nodes().contains(tree.root()));
    EXPECT_FALSE(tree.nodes().value(tree.root()).parent.has_value());
    while (!pending.isEmpty()) {
        const PaneId id = pending.takeLast();
        ASSERT_FALSE(seen.contains(id)) << "node reached twice";
        seen.insert(id);
        const PaneTree::Node node = tree.nodes().value(id);
        if (node.isLeaf())
            continue;
        EXPECT_GE(node.split->children.size(), 2);
        EXPECT_EQ(node.split->children.size(), node.split->fractions.size());
        for (double fraction : node.split->fractions)
            EXPECT_GT(fraction, 0);
        for (const PaneId &child : node.split->children) {
            ASSERT_TRUE(tree.nodes().contains(child));
            EXPECT_EQ(tree.nodes().value(child).parent, std::optional<PaneId>(id));
            pending.append(child);
        }
    }
    EXPECT_EQ(seen.size(), tree.nodes().size()) << "unreachable nodes left behind";
}

QList<double> fractionsOf(const PaneTree &tree, const PaneId &split)
{
    const PaneTree::Node node = tree.nodes().value(split);
    return node.split ? node.split->fractions : QList<double>();
}

void expectFractions(const QList<double> &actual, const QList<double> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "fraction " << i;
}

// Panes with fixed ids so layouts can be written out in tests.
struct Panes {
    PaneId a = PaneId::create(), b = PaneId::create(), c = PaneId::create();
};

PaneTree treeOf(const Layout &layout)
{
    std::optional<PaneTree> tree = PaneTree::fromLayout(layout);
    EXPECT_TRUE(tree.has_value());
    return tree.value_or(PaneTree());
}

TEST(PaneTreeTest, NewTreeIsOneLeaf)
{
    const PaneTree tree;
    EXPECT_EQ(tree.nodes().size(), 1);
    EXPECT_TRUE(tree.isLeaf(tree.root()));
    EXPECT_EQ(tree.leaves(), QList<PaneId>{tree.root()});
    EXPECT_FALSE(tree.parent(tree.root()).has_value());
    EXPECT_NE(PaneTree().root(), tree.root());
    expectSound(tree);
}

TEST(PaneTreeTest, SplittingARootPaneWrapsIt)
{
    struct Case {
        SplitEdge edge;
        SplitAxis axis;
        bool newFirst;
    } cases[] = {
        {SplitEdge::trailing, SplitAxis::horizontal, false},
        {SplitEdge::leading, SplitAxis::horizontal, true},
        {SplitEdge::bottom, SplitAxis::vertical, false},
        {SplitEdge::top, SplitAxis::vertical, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.edge));
        PaneTree tree;
        const PaneId old = tree.root();
        const std::optional<PaneId> added = tree.split(old, c.edge);
        ASSERT_TRUE(added.has_value());
        const QList<Layout> children = c.newFirst ? QList<Layout>{Layout::leaf(*added), Layout::leaf(old)}
                                                  : QList<Layout>{Layout::leaf(old), Layout::leaf(*added)};
        EXPECT_EQ(tree.layout(), Layout::split(c.axis, children, {0.5, 0.5}));
        EXPECT_FALSE(tree.isLeaf(tree.root()));
        expectSound(tree);
    }
}

TEST(PaneTreeTest, SplittingInsideASplit)
{
    struct Case {
        SplitEdge edge;
        // The expected layout, given the two panes and the new one.
        std::function<Layout(PaneId, PaneId, PaneId)> expected;
    } cases[] = {
        {SplitEdge::trailing,
         [](PaneId a, PaneId b, PaneId n) {
             return Layout::split(SplitAxis::horizontal,
                                  {Layout::leaf(a), Layout::leaf(b), Layout::leaf(n)},
                                  {0.5, 0.25, 0.25});
         }},
        {SplitEdge::leading,
         [](PaneId a, PaneId b, PaneId n) {
             return Layout::split(SplitAxis::horizontal,
                                  {Layout::leaf(a), Layout::leaf(n), Layout::leaf(b)},
                                  {0.5, 0.25, 0.25});
         }},
        {SplitEdge::bottom,
         [](PaneId a, PaneId b, PaneId n) {
             return Layout::split(
                 SplitAxis::horizontal,
                 {Layout::leaf(a),
                  Layout::split(SplitAxis::vertical, {Layout::leaf(b), Layout::leaf(n)}, {0.5, 0.5})},
                 {0.5, 0.5});
         }},
        {SplitEdge::top,
         [](PaneId a, PaneId b, PaneId n) {
             return Layout::split(
                 SplitAxis::horizontal,
                 {Layout::leaf(a),
                  Layout::split(SplitAxis::vertical, {Layout::leaf(n), Layout::leaf(b)}, {0.5, 0.5})},
                 {0.5, 0.5});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.edge));
        const Panes p;
        PaneTree tree = treeOf(
            Layout::split(SplitAxis::horizontal, {Layout::leaf(p.a), Layout::leaf(p.b)}, {0.5, 0.5}));
        const std::optional<PaneId> added = tree.split(p.b, c.edge);
        ASSERT_TRUE(added.has_value());
        EXPECT_EQ(tree.layout(), c.expected(p.a, p.b, *added));
        expectSound(tree);
    }
}

TEST(PaneTreeTest, SplittingASplitOrAnUnknownIdChangesNothing)
{
    const Panes p;
    PaneTree tree = treeOf(
        Layout::split(SplitAxis::horizontal, {Layout::leaf(p.a), Layout::leaf(p.b)}, {0.5, 0.5}));
    const Layout before = tree.layout();
    EXPECT_FALSE(tree.split(tree.root(), SplitEdge::trailing).has_value());
    EXPECT_FALSE(tree.split(PaneId::create(), SplitEdge::top).has_value());
    EXPECT_EQ(tree.layout(), before);
    EXPECT_EQ(tree.nodes().size(), 3);
}

TEST(PaneTreeTest, ClosingSharesOrDissolves)
{
    const Panes p;
    // Middle of three: its share is spread equally.
    PaneTree three = treeOf(Layout::split(
        SplitAxis::horizontal, {Layout::leaf(p.a), Layout::leaf(p.b), Layout::leaf(p.c)},
        {0.5, 0.25, 0.25}));
    EXPECT_TRUE(three.close(p.b));
    EXPECT_EQ(three.leaves(), (QList<PaneId>{p.a, p.c}));
    expectFractions(fractionsOf(three, three.root()), {0.625, 0.375});
    expectSound(three);

    // A | (B / C) with 0.3 / 0.7: closing C puts B straight into the outer split with 0.7.
    PaneTree nested = treeOf(Layout::split(
        SplitAxis::horizontal,
        {Layout::leaf(p.a),
         Layout::split(SplitAxis::vertical, {Layout::leaf(p.b), Layout::leaf(p.c)}, {0.5, 0.5})},
        {0.3, 0.7}));
    EXPECT_TRUE(nested.close(p.c));
    EXPECT_EQ(nested.layout(), Layout::split(SplitAxis::horizontal,
                                             {Layout::leaf(p.a), Layout::leaf(p.b)}, {0.3, 0.7}));
    EXPECT_EQ(nested.nodes().size(), 3);
    expectSound(nested);

    // Two panes under the root: the survivor becomes the root.
    EXPECT_TRUE(nested.close(p.a));
    EXPECT_EQ(nested.root(), p.b);
    EXPECT_EQ(nested.nodes().size(), 1);
    expectSound(nested);

    // The last pane, a split and an unknown id are refused.
    EXPECT_FALSE(nested.close(p.b));
    EXPECT_EQ(nested.root(), p.b);
    PaneTree pair = treeOf(
        Layout::split(SplitAxis::vertical, {Layout::leaf(p.a), Layout::leaf(p.b)}, {0.5, 0.5}));
    const Layout before = pair.layout();
    EXPECT_FALSE(pair.close(pair.root()));
    EXPECT_FALSE(pair.close(PaneId::create()));
    EXPECT_EQ(pair.layout(), before);
}

TEST(PaneTreeTest, ResizeKeepsEachSideAtLeastFifteenPercent)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        QList<double> fractions;
        qsizetype divider;
        double delta;
        QList<double> expected;
    } cases[] = {
        {"grow", {0.5, 0.5}, 0, 0.5, {0.85, 0.15}},
        {"shrink", {0.5, 0.5}, 0, -1, {0.15, 0.85}},
        {"small step", {0.5, 0.5}, 0, 0.1, {0.6, 0.4}},
        {"narrow pair halves", {0.05, 0.2, 0.75}, 0, 0.3, {0.125, 0.125, 0.75}},
        {"narrow pair any delta", {0.05, 0.2, 0.75}, 0, -0.01, {0.125, 0.125, 0.75}},
        {"second divider", {0.25, 0.25, 0.5}, 1, 0.1, {0.25, 0.35, 0.4}},
        {"last divider index", {0.5, 0.5}, 1, 0.1, {0.5, 0.5}},
        {"negative divider", {0.5, 0.5}, -1, 0.1, {0.5, 0.5}},
        {"nan delta", {0.5, 0.5}, 0, nan, {0.5, 0.5}},
        {"infinite delta", {0.5, 0.5}, 0, inf, {0.5, 0.5}},
        {"negative infinite delta", {0.5, 0.5}, 0, -inf, {0.5, 0.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Layout> leaves;
        for (qsizetype i = 0; i < c.fractions.size(); ++i)
            leaves.append(Layout::leaf(PaneId::create()));
        PaneTree tree = treeOf(Layout::split(SplitAxis::horizontal, leaves, c.fractions));
        tree.resize(tree.root(), c.divider, c.delta);
        expectFractions(fractionsOf(tree, tree.root()), c.expected);
        expectSound(tree);
    }

    PaneTree single;
    const Layout before = single.layout();
    single.resize(single.root(), 0, 0.1); // a leaf has no divider
    single.resize(PaneId::create(), 0, 0.1);
    EXPECT_EQ(single.layout(), before);
}

TEST(PaneTreeTest, LayoutsAreValidatedWhenBuilt)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const Panes p;
    const auto pair = [&](QList<double> fractions) {
        return Layout::split(SplitAxis::horizontal, {Layout::leaf(p.a), Layout::leaf(p.b)},
                             std::move(fractions));
    };
    struct Case {
        const char *name;
        Layout layout;
        bool valid;
    } cases[] = {
        {"one leaf", Layout::leaf(p.a), true},
        {"halves", pair({0.5, 0.5}), true},
        {"sum just within", pair({0.5, 0.495}), true},
        {"sum too far", pair({0.5, 0.52}), false},
        {"one child", Layout::split(SplitAxis::vertical, {Layout::leaf(p.a)}, {1.0}), false},
        {"no children", Layout::split(SplitAxis::vertical, {}, {}), false},
        {"zero fraction", pair({0.0, 1.0}), false},
        {"negative fraction", pair({-0.5, 1.5}), false},
        {"nan fraction", pair({nan, 1.0}), false},
        {"fewer fractions", pair({1.0}), false},
        {"more fractions", pair({0.5, 0.25, 0.25}), false},
        {"pane twice",
         Layout::split(SplitAxis::horizontal, {Layout::leaf(p.a), Layout::leaf(p.a)}, {0.5, 0.5}),
         false},
        {"pane twice at depth",
         Layout::split(SplitAxis::horizontal,
                       {Layout::leaf(p.a), Layout::split(SplitAxis::vertical,
                                                         {Layout::leaf(p.b), Layout::leaf(p.a)},
                                                         {0.5, 0.5})},
                       {0.5, 0.5}),
         false},
        {"bad nested split",
         Layout::split(SplitAxis::horizontal,
                       {Layout::leaf(p.a), Layout::split(SplitAxis::vertical,
                                                         {Layout::leaf(p.b), Layout::leaf(p.c)},
                                                         {0.5, 0.6})},
                       {0.5, 0.5}),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PaneTree> tree = PaneTree::fromLayout(c.layout);
        ASSERT_EQ(tree.has_value(), c.valid);
        if (tree) {
            EXPECT_EQ(tree->layout(), c.layout); // fractions stored unchanged
            expectSound(*tree);
        }
    }
}

TEST(PaneTreeTest, BuildsGiveFreshSplitIdsAndKeepPaneIds)
{
    const Panes p;
    const Layout layout = Layout::split(
        SplitAxis::horizontal,
        {Layout::leaf(p.a),
         Layout::split(SplitAxis::vertical, {Layout::leaf(p.b), Layout::leaf(p.c)}, {0.5, 0.5})},
        {0.5, 0.5});
    const PaneTree first = treeOf(layout);
    const PaneTree second = treeOf(layout);
    EXPECT_NE(first.root(), second.root());
    EXPECT_EQ(first.leaves(), (QList<PaneId>{p.a, p.b, p.c}));
    EXPECT_EQ(second.leaves(), first.leaves());
    EXPECT_EQ(first.layout(), second.layout());

    const std::optional<PaneTree::ParentSlot> slot = first.parent(p.c);
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->index, 1);
    EXPECT_EQ(first.leaves(slot->split), (QList<PaneId>{p.b, p.c}));
    EXPECT_EQ(first.parent(slot->split)->split, first.root());
    EXPECT_FALSE(first.parent(PaneId::create()).has_value());
    EXPECT_TRUE(first.leaves(PaneId::create()).isEmpty());
    EXPECT_EQ(first.layout(p.a), Layout::leaf(p.a));
}

TEST(PaneTreeTest, LayoutEquality)
{
    const Panes p;
    const Layout split = Layout::split(SplitAxis::horizontal, {Layout::leaf(p.a), Layout::leaf(p.b)},
                                       {0.5, 0.5});
    EXPECT_EQ(split, Layout::split(SplitAxis::horizontal, {Layout::leaf(p.a), Layout::leaf(p.b)},
                                   {0.5, 0.5}));
    EXPECT_NE(split, Layout::split(SplitAxis::vertical, {Layout::leaf(p.a), Layout::leaf(p.b)},
                                   {0.5, 0.5}));
    EXPECT_NE(split, Layout::split(SplitAxis::horizontal, {Layout::leaf(p.b), Layout::leaf(p.a)},
                                   {0.5, 0.5}));
    EXPECT_NE(split, Layout::split(SplitAxis::horizontal, {Layout::leaf(p.a), Layout::leaf(p.b)},
                                   {0.4, 0.6}));
    EXPECT_NE(Layout::leaf(p.a), Layout::leaf(p.b));
    EXPECT_NE(Layout::leaf(p.a), split);
}

} // namespace
} // namespace quorlin::workspace
