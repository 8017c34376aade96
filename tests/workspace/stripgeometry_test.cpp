/*
 * Checks which tab strip a dragged point falls on and the slot a tab would take there. A table
 * feeds lists of strips, front window first, and one point to stripDropTarget, then compares the
 * pane, the slot and the x offset inside the tabs, or expects no hit.
 */
#include "workspace/stripgeometry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorlin::workspace {
namespace {

// Qt global coordinates (y down). The bar spans y 100 … 138 (half-open), its tabs start at x 50.
StripCandidate strip(const PaneId &pane, qreal tabWidth, qsizetype count, qreal x = 0)
{
    // The tab area starts 50 to the right of the bar's left edge. Its width is held at zero or
    // more, so a negative tab width still makes a valid rectangle.
    return {pane, QRectF(x, 100, 800, 38),
            QRectF(x + 50, 100, std::max(qreal(0), tabWidth * qreal(count)), 38),
            tabWidth, count};
}

TEST(StripDropTargetTest, SlotsReachAndOrder)
{
    const PaneId front = PaneId::create();
    const PaneId back = PaneId::create();
    struct Case {
        const char *name;
        QList<StripCandidate> strips;
        QPointF point;
        std::optional<PaneId> pane;
        // Cases that expect no hit leave out the index and localX, which are not compared for
        // them.
        qsizetype index = 0;
        qreal localX = 0;
    } cases[] = {
        {"width 100, 160 in: past half of the second tab", {strip(front, 100, 3)}, {210, 120}, front, 2, 160},
        {"width 100, 140 in: before half of the second tab", {strip(front, 100, 3)}, {190, 120}, front, 1, 140},
        {"exactly half a tab stays before", {strip(front, 100, 3)}, {200, 120}, front, 1, 150},
        {"far right: after the last tab", {strip(front, 100, 3)}, {700, 120}, front, 3, 650},
        {"left of the tabs: slot 0", {strip(front, 100, 3)}, {10, 120}, front, 0, -40},
        {"16 above the bar", {strip(front, 100, 3)}, {210, 84}, front, 2, 160},
        {"17 above the bar", {strip(front, 100, 3)}, {210, 83}, std::nullopt},
        {"16 below the bar's last row", {strip(front, 100, 3)}, {210, 137 + 16}, front, 2, 160},
        {"17 below the bar's last row", {strip(front, 100, 3)}, {210, 137 + 17}, std::nullopt},
        {"no tabs: slot 0", {strip(front, 100, 0)}, {400, 120}, front, 0, 350},
        {"zero tab width: after the last tab", {strip(front, 0, 4)}, {60, 120}, front, 4, 10},
        {"negative tab width: after the last tab", {strip(front, -5, 2)}, {60, 120}, front, 2, 10},
        {"overlapping strips: the front window wins",
         {strip(front, 100, 2), strip(back, 100, 5, -20)}, {300, 120}, front, 2, 250},
        {"only the back strip holds the point",
         {strip(front, 100, 2, 900), strip(back, 100, 5, -20)}, {300, 120}, back, 3, 270},
        {"no strips", {}, {300, 120}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = stripDropTarget(c.strips, c.point);
        // Both sides must agree on hit or miss before the hit is dereferenced below.
        ASSERT_EQ(hit.has_value(), c.pane.has_value());
        if (!hit)
            continue;
        EXPECT_EQ(hit->pane, *c.pane);
        EXPECT_EQ(hit->index, c.index);
        // localX is measured from the first tab: 210 - 50 = 160, or 1.6 tabs, which gives slot 2.
        // Left of the tabs it turns negative while the slot stays 0, and past the last tab the
        // slot stops at the tab count.
        EXPECT_DOUBLE_EQ(hit->localX, c.localX);
        EXPECT_TRUE(hit->title.isEmpty());
    }
}

} // namespace
} // namespace quorlin::workspace
