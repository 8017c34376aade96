/*
 * Checks how a point is matched to a pane and to the edge of it where a split would go. hitTest
 * takes the first candidate that contains the point and reports its edge, or no edge for the
 * middle. Containment and edge scoring are also tested on their own, through contains and edgeAt.
 */
#include "workspace/panedroptarget.h"

#include <gtest/gtest.h>

namespace quorlin::workspace {
namespace {

// Rectangles and points in Qt's global coordinates: y grows downwards, so a pane's top edge is
// its minimum y.
TEST(PaneDropTargetTest, EdgeBandsAndScores)
{
    // A band is 30% of the pane's side, capped at 180: a width of 1000 would give 300 and becomes
    // 180, while 200 by 100 gives 60 and 30.
    const QRectF big(100, 50, 1000, 800);   // bands 180 and 180 (both capped)
    const QRectF small(0, 0, 200, 100);     // bands 60 and 30
    const QRectF corner(0, 0, 150, 50);     // bands 45 and 15
    // An edge scores 1 minus distance divided by band, and the highest score wins. For {10, 10} in
    // the small pane, leading gets 1 - 10/60 = 0.833 and top 1 - 10/30 = 0.667. At the band's
    // inner limit the score is 0 and the edge no longer counts. Equal scores go to leading or
    // trailing before top or bottom.
    struct Case {
        const char *name;
        QRectF rect;
        QPointF point;
        std::optional<SplitEdge> edge;
    } cases[] = {
        {"near the left: leading (0.72)", big, {150, 450}, SplitEdge::leading},
        {"near the right: trailing", big, {1050, 450}, SplitEdge::trailing},
        {"near the top", big, {600, 60}, SplitEdge::top},
        {"near the bottom", big, {600, 840}, SplitEdge::bottom},
        {"centre", big, {600, 450}, std::nullopt},
        {"just inside the band's inner limit", big, {100 + 179.9, 450}, SplitEdge::leading},
        {"at the band's inner limit", big, {100 + 180, 450}, std::nullopt},
        {"leading 0.833 beats top 0.667", small, {10, 10}, SplitEdge::leading},
        {"top 0.833 beats leading 0.667", small, {20, 5}, SplitEdge::top},
        {"corner tie goes to leading", corner, {15, 45}, SplitEdge::leading},
        {"tie of trailing and bottom goes to trailing", corner, {135, 45}, SplitEdge::trailing},
        {"tie of leading and top goes to leading", QRectF(0, 0, 100, 100), {10, 10},
         SplitEdge::leading},
        {"minimum corner is inside", small, {0, 0}, SplitEdge::leading},
        {"maximum x is outside", small, {200, 50}, std::nullopt},
        {"maximum y is outside", small, {100, 100}, std::nullopt},
        {"zero width holds nothing", QRectF(0, 0, 0, 100), {0, 50}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PaneDropTarget::edgeAt(c.point, c.rect), c.edge);
    }
}

TEST(PaneDropTargetTest, ContainmentIsHalfOpen)
{
    // Covers x from 10 up to but not including 40, and y from 20 up to but not including 60. A
    // side of zero length therefore holds no point, not even its own corner.
    const QRectF rect(10, 20, 30, 40);
    EXPECT_TRUE(PaneDropTarget::contains(rect, {10, 20}));
    EXPECT_TRUE(PaneDropTarget::contains(rect, {39.999, 59.999}));
    EXPECT_FALSE(PaneDropTarget::contains(rect, {40, 30}));
    EXPECT_FALSE(PaneDropTarget::contains(rect, {20, 60}));
    EXPECT_FALSE(PaneDropTarget::contains(rect, {9.999, 30}));
    EXPECT_FALSE(PaneDropTarget::contains(QRectF(10, 20, 0, 40), {10, 30}));
    EXPECT_FALSE(PaneDropTarget::contains(QRectF(10, 20, 30, 0), {20, 20}));
}

TEST(PaneDropTargetTest, FirstContainingCandidateWins)
{
    const PaneId front = PaneId::create();
    const PaneId back = PaneId::create();
    const PaneId flat = PaneId::create();
    const PaneId right = PaneId::create();
    // The order matters: earlier candidates hide later ones where they overlap, so callers list
    // the front window first.
    const QList<PaneDropTarget::Candidate> candidates{
        {flat, QRectF(0, 0, 0, 1000)},     // zero width: passed over
        {front, QRectF(0, 0, 500, 400)},
        {back, QRectF(100, 100, 800, 600)}, // overlaps front
        {right, QRectF(500, 0, 500, 100)},  // shares front's right edge
    };
    // For {480, 200} the front pane's band is 150 wide and its right edge is 20 away, scoring
    // 0.867. At x = 500 the front pane has already ended and the right one begins, so a shared
    // edge has just one owner.
    struct Case {
        const char *name;
        QPointF point;
        std::optional<PaneDropTarget> expected;
    } cases[] = {
        {"overlap: the front window", {250, 200}, PaneDropTarget{front, std::nullopt}},
        {"edge of the front pane", {480, 200}, PaneDropTarget{front, SplitEdge::trailing}},
        {"only the back window", {700, 500}, PaneDropTarget{back, std::nullopt}},
        {"shared edge belongs to the right pane", {500, 50}, PaneDropTarget{right, SplitEdge::leading}},
        {"zero-width pane is passed over", {0, 10}, PaneDropTarget{front, SplitEdge::leading}},
        {"over no pane", {2000, 2000}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PaneDropTarget::hitTest(candidates, c.point), c.expected);
    }
    EXPECT_FALSE(PaneDropTarget::hitTest({}, {0, 0}).has_value());
}

} // namespace
} // namespace quorlin::workspace
