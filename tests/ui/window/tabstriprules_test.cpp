#include "ui/window/tabs/tabstriprules.h"

#include <gtest/gtest.h>

#include <QPainterPath>

namespace quorlin::ui::window {
namespace {

using capture::NoteDrag;

// The points the outline passes through (Qt stores each quadratic curve as a cubic: a control
// element, a second control and the end point), repeated points written once.
QList<QPointF> points(const QPainterPath &path)
{
    QList<QPointF> result;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto element = path.elementAt(i);
        const bool onCurve = !element.isCurveTo() &&
                             !(element.type == QPainterPath::CurveToDataElement &&
                               i + 1 < path.elementCount() &&
                               path.elementAt(i + 1).type == QPainterPath::CurveToDataElement);
        if (onCurve && (result.isEmpty() || result.last() != QPointF(element)))
            result.append(QPointF(element));
    }
    return result;
}

TEST(TabShape, OutlineInsetsTheSidesRoundsTheTopAndFlaresTheBottom)
{
    struct Case {
        QSizeF size;
        QList<QPointF> expected;
    };
    const QList<Case> cases = {
        {{180, 34},
         {{0, 34}, {6, 28}, {6, 8}, {14, 0}, {166, 0}, {174, 8}, {174, 28}, {180, 34}, {0, 34}}},
        // Narrow: the flare takes half the width, no rounding is left for the top.
        {{10, 34}, {{0, 34}, {5, 29}, {5, 0}, {5, 29}, {10, 34}, {0, 34}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size.width());
        const auto path = tabstrip::tabShape(c.size, 8, 6);
        EXPECT_EQ(points(path), c.expected);
        EXPECT_EQ(path.boundingRect(), QRectF(QPointF(0, 0), c.size));
    }
}

TEST(TabShape, DegenerateRectanglesGiveNoNegativeRadii)
{
    const auto path = tabstrip::tabShape(QSizeF(0, 0), 8, 6);
    EXPECT_EQ(points(path), QList<QPointF>{QPointF(0, 0)});
}

TEST(TearOutWindowFrame, KeepsTheWindowReachableOnTheVisibleFrame)
{
    struct Case {
        QPointF mouse;
        QSizeF size;
        QRectF expected;
    };
    const QRectF visible(0, 0, 1440, 875);
    const QList<Case> cases = {
        {{100, 800}, {1400, 900}, {14, -56, 1400, 875}},
        {{1430, 870}, {800, 600}, {1220, 275, 800, 600}},
        // Far left and low: 220 of the width and 120 of the top stay inside.
        {{-500, -500}, {800, 600}, {-580, -480, 800, 600}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mouse.x());
        EXPECT_EQ(tabstrip::tearOutWindowFrame(c.mouse, c.size, visible), c.expected);
    }
}

TEST(TearOutWindowFrame, YDownFormMirrorsTheYUpOne)
{
    // The first example seen from Qt's y-down coordinates: the pointer 75 below the top of a
    // 875-high frame; the window's top sits 19 above the pointer, 56 below the frame's top.
    const QRectF frame =
        tabstrip::tearOutWindowFrameYDown({100, 75}, {1400, 900}, QRectF(0, 0, 1440, 875));
    EXPECT_EQ(frame, QRectF(14, 56, 1400, 875));
    const QRectF high =
        tabstrip::tearOutWindowFrameYDown({100, 5}, {800, 600}, QRectF(0, 0, 1440, 875));
    EXPECT_EQ(high.top(), 0); // never above the frame
    const QRectF low =
        tabstrip::tearOutWindowFrameYDown({500, 500}, {800, 600}, QRectF(0, 0, 1440, 875));
    EXPECT_EQ(low, QRectF(414, 481, 800, 600)); // only 120 of the window need stay inside
    const QRectF kept =
        tabstrip::tearOutWindowFrameYDown({500, 860}, {800, 600}, QRectF(0, 0, 1440, 875));
    EXPECT_EQ(kept.top(), 875 - 120);
}

TEST(TabStripRules, SeparatorsOverflowAndClosing)
{
    struct Separator {
        qsizetype index;
        qsizetype count;
        std::optional<qsizetype> active;
        bool dragging;
        bool shown;
    };
    const QList<Separator> separators = {
        {0, 3, 1, false, false}, // beside the active tab, on its left
        {1, 3, 1, false, false}, // beside the active tab, on its right
        {2, 3, 1, false, false}, // after the last tab
        {0, 4, 3, false, true},
        {1, 4, 3, false, true},
        {0, 4, std::nullopt, false, true},
        {0, 4, 3, true, false}, // during a drag
        {-1, 4, 3, false, false},
    };
    for (const Separator &s : separators) {
        SCOPED_TRACE(s.index * 100 + s.count);
        EXPECT_EQ(tabstrip::separatorVisible(s.index, s.count, s.active, s.dragging), s.shown);
    }

    EXPECT_FALSE(tabstrip::overflows(600.5, 600));
    EXPECT_TRUE(tabstrip::overflows(600.51, 600));
    EXPECT_FALSE(tabstrip::overflows(600, 0)); // not measured yet

    EXPECT_FALSE(tabstrip::canClose(1, false));
    EXPECT_TRUE(tabstrip::canClose(1, true));
    EXPECT_TRUE(tabstrip::canClose(2, false));

    EXPECT_EQ(tabstrip::tabWidth(), 180);
    EXPECT_EQ(tabstrip::tabWidth(50), 120);
    EXPECT_EQ(tabstrip::tabWidth(400), 220);

    // A strip too narrow for one ideal tab beside the pinned "+" narrows its tabs to fit there.
    const QList<std::pair<qreal, qreal>> fitted = {
        {0, 180}, {800, 180}, {220, 180}, {219, 179}, {140, 100}, {98, 58}, {60, 58}};
    for (const auto &[visible, width] : fitted) {
        SCOPED_TRACE(visible);
        EXPECT_EQ(tabstrip::fittedTabWidth(visible), width);
    }
}

TEST(TabStripRules, DroppedTextsKeepThePayloadsInOrder)
{
    const auto first = NoteDrag::Payload::memos({QStringLiteral("a"), QStringLiteral("b")});
    const auto third = NoteDrag::Payload::wiki(QStringLiteral("w1"));
    const auto payloads = tabstrip::droppedPayloads(
        {first.dragString(), QStringLiteral("plain words"), third.dragString()});
    ASSERT_EQ(payloads.size(), 2);
    EXPECT_EQ(payloads[0], first);
    EXPECT_EQ(payloads[1], third);
    EXPECT_TRUE(tabstrip::droppedPayloads({QString(), QStringLiteral("x")}).isEmpty());
}

} // namespace
} // namespace quorlin::ui::window

namespace quorlin::ui::window {
namespace {

TEST(TabDragRulesTest, DestinationRoundsWholeTabsAndClamps)
{
    struct Case {
        const char *name;
        qsizetype index;
        qreal dx;
        qreal tabWidth;
        qsizetype count;
        qsizetype destination;
    } cases[] = {
        {"1.5 tabs right: two places", 1, 150, 100, 5, 3},
        {"1.5 tabs left: two places", 3, -150, 100, 5, 1},
        {"2.5 tabs: halves away from zero", 0, 250, 100, 5, 3},
        {"0.49 tabs: stays", 2, 49, 100, 5, 2},
        {"far right: the last index", 1, 5000, 100, 5, 4},
        {"far left: the first", 3, -5000, 100, 5, 0},
        {"tab width 0: stays at the source", 2, 400, 0, 5, 2},
        {"no tabs: 0", 0, 400, 100, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tabstrip::dragDestination(c.index, c.dx, c.tabWidth, c.count), c.destination);
    }
}

TEST(TabDragRulesTest, TearingNeedsTwoTabsAndMoreThan38OrATarget)
{
    EXPECT_FALSE(tabstrip::dragTears(2, 38, false));
    EXPECT_FALSE(tabstrip::dragTears(2, -38, false));
    EXPECT_TRUE(tabstrip::dragTears(2, 38.5, false));
    EXPECT_TRUE(tabstrip::dragTears(2, -38.5, false));
    EXPECT_FALSE(tabstrip::dragTears(1, 900, false)); // one tab never tears by itself
    EXPECT_TRUE(tabstrip::dragTears(1, 0, true));     // but a target still takes it
}

TEST(TabDragRulesTest, ReleaseTakesTheFirstOutcomeThatApplies)
{
    const workspace::PaneId other = workspace::PaneId::create();
    tabstrip::Drag drag{QUuid::createUuid(), 1, {}, 1, false, std::nullopt, std::nullopt};
    EXPECT_EQ(tabstrip::dragRelease(drag), tabstrip::DragRelease::nothing);
    drag.destination = 3;
    EXPECT_EQ(tabstrip::dragRelease(drag), tabstrip::DragRelease::reorder);
    drag.tearing = true;
    EXPECT_EQ(tabstrip::dragRelease(drag), tabstrip::DragRelease::tearOut);
    drag.split = workspace::PaneDropTarget{other, workspace::SplitEdge::top};
    EXPECT_EQ(tabstrip::dragRelease(drag), tabstrip::DragRelease::split);
    drag.merge = workspace::TabDropTarget{other, 0, QStringLiteral("t"), 3};
    EXPECT_EQ(tabstrip::dragRelease(drag), tabstrip::DragRelease::merge);
}

TEST(TabDragRulesTest, OffsetsOpenTheGapWhileReorderingAndCloseItWhenTearing)
{
    const qreal w = 100;
    tabstrip::Drag drag{QUuid::createUuid(), 1, QPointF(260, 20), 3, false, std::nullopt,
                        std::nullopt};
    // Tab 1 dragged to 3 of 5: 2 and 3 slide back, 0 and 4 stay; the dragged one moves on x only.
    const QList<QPointF> reordering{{0, 0}, {260, 0}, {-w, 0}, {-w, 0}, {0, 0}};
    for (qsizetype e = 0; e < 5; ++e)
        EXPECT_EQ(tabstrip::dragOffset(e, drag, std::nullopt, w), reordering[e]) << e;
    drag.source = 3;
    drag.destination = 1;
    drag.translation = {-200, 0};
    const QList<QPointF> leftwards{{0, 0}, {w, 0}, {w, 0}, {-200, 0}, {0, 0}};
    for (qsizetype e = 0; e < 5; ++e)
        EXPECT_EQ(tabstrip::dragOffset(e, drag, std::nullopt, w), leftwards[e]) << e;
    drag.tearing = true;
    drag.translation = {30, 70};
    const QList<QPointF> tearing{{0, 0}, {0, 0}, {0, 0}, {30, 70}, {0, 0}};
    for (qsizetype e = 0; e < 5; ++e)
        EXPECT_EQ(tabstrip::dragOffset(e, drag, std::nullopt, w), tearing[e]) << e;
    // An incoming drop at slot 2: the tabs from 2 on make room for it; without a drag nothing moves.
    const QList<QPointF> incoming{{0, 0}, {0, 0}, {w + 0.5, 0}, {w + 0.5, 0}};
    for (qsizetype e = 0; e < 4; ++e) {
        EXPECT_EQ(tabstrip::dragOffset(e, std::nullopt, 2, w), incoming[e]) << e;
        EXPECT_EQ(tabstrip::dragOffset(e, std::nullopt, std::nullopt, w), QPointF()) << e;
    }
    EXPECT_EQ(tabstrip::placeholderShift(10, w), 0);
    EXPECT_EQ(tabstrip::placeholderShift(160, w), 160 - 50.25);
}

} // namespace
} // namespace quorlin::ui::window
