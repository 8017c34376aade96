#include "workspace/splitlayout.h"

#include <algorithm>
#include <cmath>

namespace quorlin::workspace {

QList<int> splitLengths(int size, qsizetype children, const QList<double> &fractions)
{
    QList<int> lengths;
    if (children <= 0)
        return lengths;
    const int available = std::max(0, size - int(children - 1));
    lengths.reserve(children);
    // Rounded at each child's far edge rather than per child, so that halves of an odd length
    // do not add up to a pixel more than there is.
    double end = 0;
    int placed = 0;
    for (qsizetype i = 0; i < children; ++i) {
        const double fraction = i < fractions.size() && std::isfinite(fractions.at(i))
                                    ? fractions.at(i)
                                    : 1.0 / double(children);
        end += available * fraction;
        const int edge = std::max(placed, int(std::lround(end)));
        lengths.append(edge - placed);
        placed = edge;
    }
    return lengths;
}

double dividerDelta(int offset, int available)
{
    return double(offset) / double(std::max(1, available));
}

namespace {

void place(const PaneTree &tree, const PaneId &node, const QRect &rect, PaneLayout &out)
{
    const auto found = tree.nodes().constFind(node);
    if (found == tree.nodes().cend())
        return;
    if (found->isLeaf()) {
        out.panes.insert(node, rect);
        return;
    }
    const PaneTree::Split &split = *found->split;
    const bool horizontal = split.axis == SplitAxis::horizontal;
    const int size = horizontal ? rect.width() : rect.height();
    const qsizetype count = split.children.size();
    const QList<int> lengths = splitLengths(size, count, split.fractions);
    const int available = std::max(0, size - int(count - 1));
    int at = horizontal ? rect.left() : rect.top();
    for (qsizetype i = 0; i < count; ++i) {
        const int length = lengths.at(i);
        const QRect child = horizontal ? QRect(at, rect.top(), length, rect.height())
                                       : QRect(rect.left(), at, rect.width(), length);
        place(tree, split.children.at(i), child, out);
        at += length;
        if (i + 1 < count) {
            const QRect line = horizontal ? QRect(at, rect.top(), 1, rect.height())
                                          : QRect(rect.left(), at, rect.width(), 1);
            out.dividers.append({node, i, split.axis, line, available});
            at += 1;
        }
    }
}

} // namespace

PaneLayout layoutPanes(const PaneTree &tree, const QRect &rect)
{
    return layoutPanes(tree, tree.root(), rect);
}

PaneLayout layoutPanes(const PaneTree &tree, const PaneId &node, const QRect &rect)
{
    PaneLayout out;
    place(tree, node, rect, out);
    return out;
}

} // namespace quorlin::workspace
