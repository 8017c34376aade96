#pragma once

#include "workspace/panetree.h"

#include <QList>
#include <QRect>

namespace quorlin::workspace {

// The geometry of a window's panes, worked out without widgets so that it can be tested alone.
// Splits draw a 1 px divider between neighbouring children; what is left is shared by the
// fractions, and a child with no fraction gets 1/n.

// Lengths of the children of a split of length size: available = size - (children - 1), each
// child available × its fraction, rounded at its far edge (halves of 399 are 200 and 199, never
// 200 and 200). A split smaller than its dividers gives every child 0.
QList<int> splitLengths(int size, qsizetype children, const QList<double> &fractions);

// The fraction a divider drag of offset pixels moves, for a split whose available length is
// available (taken as at least 1).
double dividerDelta(int offset, int available);

struct PaneLayout {
    struct Divider {
        PaneId split;
        qsizetype index = 0; // between children index and index + 1
        SplitAxis axis = SplitAxis::horizontal;
        QRect line;          // the 1 px line
        int available = 0;   // the split's length without its dividers
    };

    QHash<PaneId, QRect> panes;
    QList<Divider> dividers;
};

// Rectangles of every pane under node (the whole tree by default) laid out in rect, and the
// dividers between them. An unknown node id gives nothing.
PaneLayout layoutPanes(const PaneTree &tree, const QRect &rect);
PaneLayout layoutPanes(const PaneTree &tree, const PaneId &node, const QRect &rect);

} // namespace quorlin::workspace
