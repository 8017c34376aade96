#include "wiki/wikigraphscene.h"
#include "support/testfiles.h"

#include "wiki/graphpages.h"

#include <gtest/gtest.h>

namespace quorlin::wiki {
namespace {

using storage::Wiki;
using storage::WikiWikiLink;

using quorlin::test::q;

using quorlin::test::graphPage;

WikiWikiLink link(const char *from, const char *to, std::optional<double> weight = std::nullopt)
{
    return quorlin::test::graphLink(from, to, weight);
}

// Pages a–e with links a–b and c–d.
WikiGraphScene workedExample()
{
    return WikiGraphScene({graphPage("a"), graphPage("b"), graphPage("c"), graphPage("d"), graphPage("e")},
                          {link("a", "b"), link("c", "d")});
}

TEST(WikiGraphScene, FitsTheLayoutIntoTheViewAndColoursTheGroups)
{
    const WikiGraphScene scene = workedExample();
    const QHash<QString, QPointF> points = scene.positions(QSizeF(600, 400), 56, 1, {});
    ASSERT_EQ(points.size(), 5);
    // The bounding box is centred: leftmost and rightmost, topmost and lowest mirror each other.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const QPointF &p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    EXPECT_NEAR((minX + maxX) / 2, 300, 1e-9);
    EXPECT_NEAR((minY + maxY) / 2, 200, 1e-9);
    EXPECT_NEAR(maxY - minY, 400 - 2 * 56, 1e-6); // the taller span fills the usable height
    EXPECT_GT(points["a"].y(), points["c"].y());  // same y direction as the layout

    // Zoom about the centre moved by the offset.
    const QHash<QString, QPointF> zoomed = scene.positions(QSizeF(600, 400), 56, 2, QPointF(10, -5));
    EXPECT_NEAR(zoomed["e"].x() - 310, 2 * (points["e"].x() - 300), 1e-6);

    EXPECT_EQ(scene.colorSlot("a"), 0);
    EXPECT_EQ(scene.colorSlot("c"), 1);
    EXPECT_EQ(scene.colorSlot("e"), WikiGraphScene::greySlot);
    EXPECT_EQ(scene.countText(), q("위키 5 · 이음 2 · 무리 2 · 혼자 1"));

    // A single page stands in the centre; no pages, nothing; a zero-size view, no crash.
    const WikiGraphScene one({graphPage("x")}, {});
    EXPECT_EQ(one.positions(QSizeF(200, 100), 56, 1, {})["x"], QPointF(100, 50));
    EXPECT_EQ(one.countText(), q("위키 1 · 이음 0 · 혼자 1"));
    EXPECT_TRUE(WikiGraphScene({}, {link("a", "b")}).positions(QSizeF(200, 100), 56, 1, {}).isEmpty());
    EXPECT_EQ(WikiGraphScene({}, {link("a", "b")}).countText(), q("위키 0 · 이음 1"));
    EXPECT_EQ(scene.positions(QSizeF(0, 0), 56, 1, {}).size(), 5);
}

TEST(WikiGraphScene, TheEighthGroupTakesTheFirstPaletteEntryAgain)
{
    QList<Wiki> pages;
    QList<WikiWikiLink> links;
    for (int g = 0; g < 8; ++g) {
        const QByteArray a = "g" + QByteArray::number(g) + "a";
        const QByteArray b = "g" + QByteArray::number(g) + "b";
        pages << graphPage(a.constData()) << graphPage(b.constData());
        links << link(a.constData(), b.constData());
    }
    const WikiGraphScene scene(pages, links);
    QList<int> slots;
    for (const QStringList &group : scene.groups())
        slots.append(scene.colorSlot(group.first()));
    EXPECT_EQ(slots, (QList<int>{0, 1, 2, 3, 4, 5, 6, 1}));
}

TEST(WikiGraphScene, NodeSizesLinkStylesAndLabels)
{
    const struct {
        qint64 members;
        int degree;
        double zoom;
        double diameter;
    } sizes[] = {
        {0, 0, 1, 12},       {3, 1, 1, 12 + 4.8 + 1.2}, {12, 2, 1, 31.2 + 2.4},
        {40, 2, 1, 31.2 + 2.4}, {5, 9, 1, 20 + 7.2},    {5, 6, 1, 20 + 7.2},
        {40, 6, 0.05, 3},
    };
    for (const auto &s : sizes)
        EXPECT_NEAR(WikiGraphScene::nodeDiameter(s.members, s.degree, s.zoom), s.diameter, 1e-9)
            << s.members << " " << s.degree;

    const auto none = WikiGraphScene::linkStyle(link("a", "b"), std::nullopt, 1);
    EXPECT_NEAR(none.width, 0.8, 1e-9);
    EXPECT_NEAR(none.opacity, 0.525, 1e-9);
    const auto strong = WikiGraphScene::linkStyle(link("a", "b", 1.0), QString("a"), 1);
    EXPECT_TRUE(strong.highlighted);
    EXPECT_NEAR(strong.width, 4.95, 1e-9);
    EXPECT_NEAR(strong.opacity, 0.95, 1e-9);
    const auto dimmed = WikiGraphScene::linkStyle(link("a", "b"), QString("c"), 0.05);
    EXPECT_NEAR(dimmed.opacity, 0.07, 1e-9);
    EXPECT_NEAR(dimmed.width, 0.8 * 0.5, 1e-9);
    // A link and its reverse bend the same way.
    EXPECT_EQ(WikiGraphScene::curveControl({0, 0}, {100, 0}, "a", "b"),
              WikiGraphScene::curveControl({100, 0}, {0, 0}, "b", "a"));

    // Labels: eight pages show degree-1 labels from 0.7, nine need 1.5.
    QList<Wiki> eight;
    for (const char *id : {"a", "b", "c", "d", "e", "f", "g", "h"})
        eight.append(graphPage(id));
    QList<Wiki> nine = eight;
    nine.append(graphPage("i"));
    const WikiGraphScene small(eight, {link("a", "b")});
    const WikiGraphScene large(nine, {link("a", "b")});
    WikiGraphState state;
    state.zoom = 0.7;
    EXPECT_TRUE(small.showsLabel("a", state));
    EXPECT_FALSE(large.showsLabel("a", state));
    EXPECT_TRUE(large.showsLabel("c", state)); // degree 0
    state.zoom = 1.5;
    EXPECT_TRUE(large.showsLabel("a", state));
    state.zoom = 0.69;
    EXPECT_FALSE(small.showsLabel("c", state));
    // With a focus: the focus, its neighbours and nothing dimmed; panning dims nothing.
    state.hoveredId = QStringLiteral("a");
    EXPECT_TRUE(large.showsLabel("b", state));
    EXPECT_TRUE(large.isDimmed("c", state));
    EXPECT_FALSE(large.showsLabel("c", state));
    state.isPanning = true;
    EXPECT_FALSE(large.isDimmed("c", state));
    EXPECT_TRUE(large.showsLabel("c", state));
}

TEST(WikiGraphScene, WheelZoomAndNeighbours)
{
    const struct {
        QPointF pixel;
        QPointF angle;
        double from;
        double to;
    } wheels[] = {
        {{0, 0}, {0, 120}, 1, 1.3},         // one notch in
        {{0, 0}, {0, -120}, 1, 0.7},        // one notch out
        {{0, 40}, {0, 120}, 1, 1.1},        // the pixel delta wins
        {{0, 0}, {0, 120}, 2.9, 3},         // stops at 300 %
        {{0, 0}, {0, -400}, 0.06, 0.05},    // and at 5 %
    };
    for (const auto &w : wheels)
        EXPECT_NEAR(WikiGraphScene::zoomedBy(w.from, WikiGraphScene::wheelDelta(w.pixel, w.angle)), w.to, 1e-9);
    EXPECT_EQ(WikiGraphScene::zoomText(3), q("300%"));
    EXPECT_EQ(WikiGraphScene::zoomText(0.05), q("5%"));

    // Seven neighbours, one of them linked both ways, one shown page missing.
    QList<Wiki> pages{graphPage("s", 4)};
    QList<WikiWikiLink> links;
    const double weights[] = {0.6, 0.9, 0.7, 0.6, 0.8};
    int i = 0;
    for (const char *id : {"n1", "n2", "n3", "n4", "n5"}) {
        pages.append(graphPage(id));
        links.append(link("s", id, weights[i++]));
    }
    links.append(link("n6", "s")); // no weight: 0.5
    links.append(link("n2", "s", 0.65));
    links.append(link("s", "gone", 1.0)); // not shown: left out
    const WikiGraphScene scene(pages + QList<Wiki>{graphPage("n6")}, links);
    QStringList order;
    for (const auto &n : scene.neighbours("s"))
        order.append(n.wiki.id + ":" + WikiGraphScene::percentText(n.strength));
    EXPECT_EQ(order, (QStringList{"n2:90%", "n5:80%", "n3:70%", "n2:65%", "n1:60%", "n4:60%", "n6:50%"}));
    EXPECT_EQ(WikiGraphScene::panelCountLine(4, 7), q("메모 4개 · 이어진 위키 7개"));
    EXPECT_EQ(scene.degree("s"), 7); // the dangling link counts
}

} // namespace
} // namespace quorlin::wiki
