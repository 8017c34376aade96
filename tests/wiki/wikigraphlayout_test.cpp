#include "wiki/wikigraphlayout.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

using quorlin::wiki::WikiGraphLayout;
using Node = WikiGraphLayout::Node;
using Edge = WikiGraphLayout::Edge;
using Positions = QHash<QString, QPointF>;

namespace {

using quorlin::test::q;

QList<Node> nodes(const QStringList &ids)
{
    QList<Node> result;
    for (const QString &id : ids)
        result.append({id, 1});
    return result;
}

// QPointF's own == is fuzzy; determinism means equal to the last bit.
bool sameExactly(const Positions &a, const Positions &b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.cend() || other->x() != it->x() || other->y() != it->y())
            return false;
    }
    return true;
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Lays out the graph as given and in reshuffled forms (nodes and edges reordered, edge ends
// swapped, weights and strengths changed); every form must give exactly the same doubles.
Positions layoutInAnyOrder(const QList<Node> &givenNodes, const QList<Edge> &givenEdges)
{
    const Positions expected = WikiGraphLayout::layout(givenNodes, givenEdges);
    std::mt19937 random(87);
    for (int round = 0; round < 6; ++round) {
        QList<Node> shuffledNodes = givenNodes;
        QList<Edge> shuffledEdges = givenEdges;
        std::shuffle(shuffledNodes.begin(), shuffledNodes.end(), random);
        std::shuffle(shuffledEdges.begin(), shuffledEdges.end(), random);
        for (Node &node : shuffledNodes)
            node.weight = int(random() % 100);
        for (Edge &edge : shuffledEdges) {
            if (random() % 2)
                std::swap(edge.from, edge.to);
            edge.strength = double(random() % 100) / 7;
        }
        EXPECT_TRUE(sameExactly(WikiGraphLayout::layout(shuffledNodes, shuffledEdges), expected))
            << "round " << round;
    }
    // Every distinct id is placed, finite and inside the disc.
    QStringList distinct;
    for (const Node &node : givenNodes) {
        if (!distinct.contains(node.id))
            distinct.append(node.id);
    }
    EXPECT_EQ(expected.size(), distinct.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        EXPECT_TRUE(distinct.contains(it.key())) << it.key().toStdString();
        EXPECT_TRUE(std::isfinite(it->x()) && std::isfinite(it->y())) << it.key().toStdString();
        EXPECT_LE(distance(*it, {0.5, 0.5}), 0.46 + 1e-12) << it.key().toStdString();
    }
    return expected;
}

void expectAt(const Positions &positions, const QString &id, double x, double y)
{
    ASSERT_TRUE(positions.contains(id)) << id.toStdString();
    EXPECT_NEAR(positions[id].x(), x, 5e-6) << id.toStdString();
    EXPECT_NEAR(positions[id].y(), y, 5e-6) << id.toStdString();
}

} // namespace

TEST(WikiGraphLayout, ComponentsIgnoreInvalidEdgesAndOrderByDegreeSizeAndId)
{
    const struct {
        const char *name;
        QStringList ids;
        QList<Edge> edges;
        QList<QStringList> components;
    } cases[] = {
        {"no nodes", {}, {{"a", "b"}}, {}},
        {"lone nodes ascending", {"c", "a", "b"}, {}, {{"a"}, {"b"}, {"c"}}},
        {"self, unknown and repeated edges add nothing",
         {"b", "a", "c"},
         {{"a", "a"}, {"a", "z"}, {"z", "c"}, {"a", "b"}, {"b", "a"}, {"a", "b"}},
         {{"a", "b"}, {"c"}}},
        {"duplicate node ids count once", {"a", "b", "a", "b"}, {{"a", "b"}}, {{"a", "b"}}},
        {"star: the hub heads its component", {"p", "h", "r", "q"},
         {{"h", "r"}, {"q", "h"}, {"p", "h"}}, {{"h", "p", "q", "r"}}},
        {"higher degree first, then id; larger components first; equal size by head",
         {"x", "e", "d", "c", "b", "a", "y"},
         {{"x", "y"}, {"b", "c"}, {"c", "d"}, {"d", "e"}, {"e", "a"}, {"d", "b"}},
         {{"d", "b", "c", "e", "a"}, {"x", "y"}}},
        {"equal size groups by head id", {"d", "c", "b", "a"}, {{"c", "d"}, {"a", "b"}},
         {{"a", "b"}, {"c", "d"}}},
        // Code point order after composition: U+FFFD before U+1F600 (UTF-16 order says the
        // reverse), and decomposed 개 after precomposed 가 (its first unit U+1100 is smaller).
        {"code point order after NFC",
         {q("😀"), q("\uFFFD"), q("\u1100\u1162"), q("가")},
         {},
         {{q("가")}, {q("\u1100\u1162")}, {q("\uFFFD")}, {q("😀")}}},
    };
    for (const auto &c : cases) {
        const QList<Node> given = nodes(c.ids);
        EXPECT_EQ(WikiGraphLayout::components(given, c.edges), c.components) << c.name;
        QStringList concatenated;
        for (const QStringList &component : c.components)
            concatenated.append(component);
        EXPECT_EQ(WikiGraphLayout::order(given, c.edges), concatenated) << c.name;
        // Reversed input gives the same result.
        QList<Node> reversedNodes(given.crbegin(), given.crend());
        QList<Edge> reversedEdges(c.edges.crbegin(), c.edges.crend());
        EXPECT_EQ(WikiGraphLayout::components(reversedNodes, reversedEdges), c.components)
            << c.name;
    }
}

TEST(WikiGraphLayout, WorkedExamples)
{
    const Positions two = layoutInAnyOrder(nodes({"a", "b", "c", "d", "e"}),
                                           {{"a", "b"}, {"c", "d"}});
    expectAt(two, "a", 0.50000, 0.74300);
    expectAt(two, "b", 0.38692, 0.84659);
    expectAt(two, "c", 0.50000, 0.25700);
    expectAt(two, "d", 0.38692, 0.36060);
    expectAt(two, "e", 0.96000, 0.50000);

    const Positions hub = layoutInAnyOrder(nodes({"h", "p", "q", "r"}),
                                           {{"h", "p"}, {"h", "q"}, {"h", "r"}});
    expectAt(hub, "h", 0.50000, 0.50000);
    expectAt(hub, "p", 0.30417, 0.67940);
    expectAt(hub, "q", 0.53284, 0.12585);
    expectAt(hub, "r", 0.77988, 0.86506);
}

TEST(WikiGraphLayout, SmallAndDegenerateGraphs)
{
    EXPECT_TRUE(WikiGraphLayout::layout({}, {{"a", "b"}}).isEmpty());

    const Positions one = WikiGraphLayout::layout(nodes({"a"}), {{"a", "a"}, {"a", "z"}});
    EXPECT_EQ(one, (Positions{{"a", {0.5, 0.5}}}));

    const Positions sameIdTwice = layoutInAnyOrder(nodes({"a", "a"}), {{"a", "a"}});
    EXPECT_EQ(sameIdTwice, (Positions{{"a", {0.5, 0.5}}}));

    // Two nodes without a valid edge: the spiral of radius 1 in ascending id order.
    const Positions apart = layoutInAnyOrder(nodes({"b", "a"}), {{"a", "a"}, {"b", "x"}});
    expectAt(apart, "a", 0.5, 0.5);
    expectAt(apart, "b", 0.16081, 0.81073);

    // Linked, they form one group of two: the same picture after normalising.
    const Positions linked = layoutInAnyOrder(nodes({"b", "a"}), {{"b", "a"}});
    expectAt(linked, "a", 0.5, 0.5);
    expectAt(linked, "b", 0.16081, 0.81073);
}

TEST(WikiGraphLayout, InvalidEdgesChangeNoPosition)
{
    const QList<Node> given = nodes({"a", "b", "c", "d", "e", "f"});
    const QList<Edge> valid{{"a", "b"}, {"b", "c"}, {"d", "e"}};
    const Positions expected = layoutInAnyOrder(given, valid);
    const QList<Edge> extras[] = {
        {{"a", "a"}},
        {{"a", "zz"}, {"zz", "f"}},
        {{"a", "b"}},
        {{"b", "a"}, {"c", "b"}, {"e", "d"}},
    };
    for (const QList<Edge> &extra : extras)
        EXPECT_TRUE(sameExactly(layoutInAnyOrder(given, valid + extra), expected));
    // A repeated node entry changes nothing either.
    EXPECT_TRUE(sameExactly(layoutInAnyOrder(given + nodes({"c", "f"}), valid), expected));
}

TEST(WikiGraphLayout, GroupsStandOnACircleAndLoneNodesOnTheOuterRing)
{
    // A star of four and three lone nodes: the group's farthest node lies at √4 = 2 before
    // normalising, so the ring is at max(2 + 0.55 × 1.6, 3 × 0.55 / π) = 2.88.
    const Positions positions = layoutInAnyOrder(nodes({"z", "y", "x", "d", "c", "b", "a"}),
                                                 {{"a", "b"}, {"a", "c"}, {"a", "d"}});
    const QPointF centre(0.5, 0.5);
    expectAt(positions, "a", 0.5, 0.5);
    const double scale = 0.46 / 2.88;
    EXPECT_NEAR(distance(positions["d"], centre), 2 * scale, 1e-12);
    const QString lone[] = {"x", "y", "z"};
    for (int j = 0; j < 3; ++j) {
        const double angle = j * 2 * std::numbers::pi / 3;
        expectAt(positions, lone[j], 0.5 + 0.46 * std::cos(angle), 0.5 + 0.46 * std::sin(angle));
    }

    // Many lone nodes beside a small group: the ring grows to m × 0.55 / π instead.
    QStringList many{"a", "b"};
    for (int i = 0; i < 40; ++i)
        many.append(QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')));
    const Positions wide = layoutInAnyOrder(nodes(many), {{"a", "b"}});
    const double ring = 40 * 0.55 / std::numbers::pi;
    EXPECT_NEAR(distance(wide["a"], centre), 0, 1e-12);
    EXPECT_NEAR(distance(wide["b"], centre), std::sqrt(2.0) * 0.46 / ring, 1e-12);
    expectAt(wide, "n00", 0.96, 0.5);
}

TEST(WikiGraphLayout, SpiralAndNormalisation)
{
    EXPECT_DOUBLE_EQ(WikiGraphLayout::goldenAngle, 2.399963229728653);
    EXPECT_TRUE(WikiGraphLayout::spiral({}, {1, 1}, 3).isEmpty());
    EXPECT_EQ(WikiGraphLayout::spiral({"a"}, {1, 2}, 3), (Positions{{"a", {1, 2}}}));

    const Positions spiral = WikiGraphLayout::spiral({"a", "b", "c", "a"}, {1, 2}, 3);
    EXPECT_EQ(spiral.size(), 3);
    // The last entry (distance 3, angle 3 × golden angle) wins for a repeated id.
    const double angle = 3 * WikiGraphLayout::goldenAngle;
    EXPECT_NEAR(spiral["a"].x(), 1 + 3 * std::cos(angle), 1e-12);
    EXPECT_NEAR(spiral["a"].y(), 2 + 3 * std::sin(angle), 1e-12);
    EXPECT_NEAR(distance(spiral["b"], {1, 2}), 3 * std::sqrt(1.0 / 3), 1e-12);

    EXPECT_TRUE(WikiGraphLayout::normalized({}).isEmpty());
    EXPECT_EQ(WikiGraphLayout::normalized({{"a", {0, 0}}, {"b", {0, 0}}}),
              (Positions{{"a", {0.5, 0.5}}, {"b", {0.5, 0.5}}}));
    const Positions scaled = WikiGraphLayout::normalized({{"a", {0, -4}}, {"b", {2, 0}}});
    expectAt(scaled, "a", 0.5, 0.04);
    expectAt(scaled, "b", 0.73, 0.5);
}
