#pragma once

#include "workspace/paneid.h"
#include "workspace/panetree.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace quorlin::workspace {

// Where a dragged tab would land over pane content: beside pane at edge (the pane is split
// there), or, without an edge, into pane itself.
//
// The geometry is in Qt's global coordinates, y growing downwards: a rectangle's minimum y is
// its visual top. Pure functions; any thread.
struct PaneDropTarget {
    PaneId pane;
    std::optional<SplitEdge> edge;

    // One pane's content rectangle, as the workspace gathers them.
    struct Candidate {
        PaneId id;
        QRectF content;
    };

    // The first candidate (front-most window first) whose rectangle contains point, with the edge
    // of edgeAt(); none when no rectangle contains it.
    static std::optional<PaneDropTarget> hitTest(const QList<Candidate> &candidates,
                                                 const QPointF &point);
    // The edge whose band holds point: each band is 0.3 of the rectangle's width (leading,
    // trailing) or height (top, bottom), at most 180, scored 1 at the edge and 0 at the band's
    // inner limit; the best score wins, ties going to the earlier of leading, trailing, bottom,
    // top. None in the middle, outside the rectangle, or when a band is not above 0.
    static std::optional<SplitEdge> edgeAt(const QPointF &point, const QRectF &rect);
    // Half-open on both axes: minimum edges inside, maximum edges outside, so adjacent panes
    // never both hold a point. (QRectF::contains includes the far edges.)
    static bool contains(const QRectF &rect, const QPointF &point);

    friend bool operator==(const PaneDropTarget &, const PaneDropTarget &) = default;
};

} // namespace quorlin::workspace
