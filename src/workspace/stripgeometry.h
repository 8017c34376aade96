#pragma once

#include "workspace/paneid.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace quorlin::workspace {

// The geometry of one pane's tab strip as its tab bar and strip report it, kept by the workspace
// per pane. Rectangles are in the window's own coordinates; a new entry starts all zero.
//
// Any thread (a value).
struct StripGeometry {
    QRectF barInWindow;  // the whole tab bar
    QRectF tabsInWindow; // the part of the bar that holds the tabs
    qreal tabWidth = 0;  // the width of one tab
    qsizetype count = 0; // the number of tabs

    friend bool operator==(const StripGeometry &, const StripGeometry &) = default;
};

// A tab strip that a dragged tab could join, both rectangles in Qt global coordinates.
struct StripCandidate {
    PaneId pane;
    QRectF bar;
    QRectF tabs;
    qreal tabWidth = 0;
    qsizetype count = 0;

    friend bool operator==(const StripCandidate &, const StripCandidate &) = default;
};

// Where a dragged tab would join a tab strip: the strip's pane, the position among its tabs
// (0 = first), the dragged tab's title and the pointer's x from the left edge of the strip's
// tabs rectangle.
struct TabDropTarget {
    PaneId pane;
    qsizetype index = 0;
    QString title;
    qreal localX = 0;

    friend bool operator==(const TabDropTarget &, const TabDropTarget &) = default;
};

// Where a tab dragged to point (Qt global coordinates) would join one of candidates (front-most
// window first): the first strip whose bar, grown 16 above and 16 below, holds the point. The
// slot counts whole tab widths from the left of the strip's tabs, rounding up past half a tab,
// within 0 … count; a strip without tabs takes slot 0 and a strip of zero tab width its last
// slot. localX is the point's x from the tabs' left edge; the title is left empty for the
// caller. None when no bar holds the point.
//
// Any thread (pure).
std::optional<TabDropTarget> stripDropTarget(const QList<StripCandidate> &candidates,
                                             const QPointF &point);

} // namespace quorlin::workspace
