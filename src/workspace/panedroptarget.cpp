/*
 * Finds which pane, and which edge of it, a dragged tab is over. hitTest() takes the first
 * candidate that contains the point and lets edgeAt() score the four edges of its rectangle; both
 * rely on the same half-open contains().
 */
#include "workspace/panedroptarget.h"

#include <algorithm>
#include <array>

namespace quorlin::workspace {

namespace {

// Width of an edge's band, as a share of the pane's length, and its cap in points.
constexpr double bandShare = 0.3;
// The cap takes effect for lengths above 600, where 0.3 of the length passes 180.
constexpr double bandCap = 180;

double band(double length)
{
    return std::min(bandShare * length, bandCap);
}

} // namespace

bool PaneDropTarget::contains(const QRectF &rect, const QPointF &point)
{
    // A rectangle with negative width or height is flipped first, so left and top really are the
    // minimum edges.
    const QRectF r = rect.normalized();
    return point.x() >= r.left() && point.x() < r.left() + r.width() && point.y() >= r.top()
        && point.y() < r.top() + r.height();
}

std::optional<SplitEdge> PaneDropTarget::edgeAt(const QPointF &point, const QRectF &rect)
{
    if (!contains(rect, point))
        return std::nullopt;
    const QRectF r = rect.normalized();
    const double horizontalBand = band(r.width());
    const double verticalBand = band(r.height());
    // Both bands are divisors below. The negated comparison also rejects NaN.
    if (!(horizontalBand > 0) || !(verticalBand > 0))
        return std::nullopt;

    const double minX = r.left();
    const double maxX = r.left() + r.width();
    const double minY = r.top(); // the visual top: y grows downwards
    const double maxY = r.top() + r.height();
    // In a 400 by 200 rectangle at the origin the bands are 120 and 60. The point (30, 30) scores
    // 0.75 for leading and 0.5 for top, so leading wins.
    const std::array<std::pair<SplitEdge, double>, 4> scores{{
        {SplitEdge::leading, 1 - (point.x() - minX) / horizontalBand},
        {SplitEdge::trailing, 1 - (maxX - point.x()) / horizontalBand},
        {SplitEdge::bottom, 1 - (maxY - point.y()) / verticalBand},
        {SplitEdge::top, 1 - (point.y() - minY) / verticalBand},
    }};
    std::optional<SplitEdge> best;
    // Starting at 0 leaves out edges whose band does not reach the point, as their score is 0 or
    // less.
    double bestScore = 0;
    for (const auto &[edge, score] : scores) {
        // Strictly higher only, so on a tie the earlier edge stays.
        if (score > bestScore) {
            best = edge;
            bestScore = score;
        }
    }
    return best;
}

std::optional<PaneDropTarget> PaneDropTarget::hitTest(const QList<Candidate> &candidates,
                                                      const QPointF &point)
{
    for (const Candidate &candidate : candidates) {
        if (contains(candidate.content, point))
            return PaneDropTarget{candidate.id, edgeAt(point, candidate.content)};
    }
    return std::nullopt;
}

} // namespace quorlin::workspace
