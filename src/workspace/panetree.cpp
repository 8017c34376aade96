/*
 * Keeps a window's panes as a hash of nodes that refer to each other by id, and edits that tree.
 * Links run both ways, from a split's child list and from each node's parent, so split() and
 * close() must update both sides; replaceChild() handles the entry seen from above. build() turns
 * a nested layout into such a hash, and layout() walks back. Inserting or removing a node may move
 * others, so references into the hash are used up before that happens.
 */
#include "workspace/panetree.h"

#include <cmath>

namespace quorlin::workspace {

namespace {

// The smallest share either side of a divider keeps while it is dragged.
constexpr double minimumShare = 0.15;
// How far a stored layout's fractions may sum from 1 and still be accepted.
constexpr double sumTolerance = 0.01;

// Top and bottom match the vertical axis because both sides of the comparison are then false.
bool matchesAxis(SplitEdge edge, SplitAxis axis)
{
    const bool horizontalEdge = edge == SplitEdge::leading || edge == SplitEdge::trailing;
    return horizontalEdge == (axis == SplitAxis::horizontal);
}

// Whether the new pane follows the old one in child order, which runs left to right and top to
// bottom.
bool goesAfter(SplitEdge edge)
{
    return edge == SplitEdge::trailing || edge == SplitEdge::bottom;
}

} // namespace

PaneTree::Layout PaneTree::Layout::leaf(const PaneId &pane)
{
    Layout layout;
    layout.kind = Kind::leaf;
    layout.pane = pane;
    return layout;
}

PaneTree::Layout PaneTree::Layout::split(SplitAxis axis, QList<Layout> children,
                                         QList<double> fractions)
{
    Layout layout;
    layout.kind = Kind::split;
    layout.axis = axis;
    layout.children = std::move(children);
    layout.fractions = std::move(fractions);
    return layout;
}

bool operator==(const PaneTree::Layout &a, const PaneTree::Layout &b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == PaneTree::Layout::Kind::leaf)
        return a.pane == b.pane;
    // Comparing the children comes back to this operator for each pair. Fractions must be exactly
    // equal; the sum tolerance plays no part.
    return a.axis == b.axis && a.children == b.children && a.fractions == b.fractions;
}

PaneTree::PaneTree() : m_root(PaneId::create())
{
    // A default node has neither parent nor split, which makes it both a root and a leaf.
    m_nodes.insert(m_root, Node{});
}

PaneTree::PaneTree(QHash<PaneId, Node> nodes, PaneId root)
    : m_nodes(std::move(nodes)), m_root(root)
{
}

std::optional<PaneTree> PaneTree::fromLayout(const Layout &layout)
{
    // Becomes part of a tree only on success; nodes that build() inserted before refusing a layout
    // are discarded with this map.
    QHash<PaneId, Node> nodes;
    const std::optional<PaneId> root = build(layout, std::nullopt, nodes);
    if (!root)
        return std::nullopt;
    return PaneTree(std::move(nodes), *root);
}

// Adds the nodes of layout to the map, depth first, and returns the id of its top node. A refusal
// at any depth passes straight up through the callers.
std::optional<PaneId> PaneTree::build(const Layout &layout, const std::optional<PaneId> &parent,
                                      QHash<PaneId, Node> &nodes)
{
    if (layout.kind == Layout::Kind::leaf) {
        if (nodes.contains(layout.pane))
            return std::nullopt; // a pane listed twice
        nodes.insert(layout.pane, Node{parent, std::nullopt});
        return layout.pane;
    }
    if (layout.children.size() < 2 || layout.fractions.size() != layout.children.size())
        return std::nullopt;
    double sum = 0;
    for (double fraction : layout.fractions) {
        if (!(fraction > 0)) // NaN fails here too
            return std::nullopt;
        sum += fraction;
    }
    // Three fractions of 0.333 sum to 0.999 and pass; three of 0.3 sum to 0.9 and fail. An
    // infinite fraction gets through the loop above but is refused here.
    if (!(std::abs(sum - 1) < sumTolerance))
        return std::nullopt;

    // Made before the children are built, since they record it as their parent, although the
    // split's own node is inserted after theirs.
    const PaneId id = PaneId::create();
    Split split{layout.axis, {}, layout.fractions};
    for (const Layout &child : layout.children) {
        const std::optional<PaneId> childId = build(child, id, nodes);
        if (!childId)
            return std::nullopt;
        split.children.append(*childId);
    }
    nodes.insert(id, Node{parent, std::move(split)});
    return id;
}

PaneTree::Layout PaneTree::layout(const PaneId &node) const
{
    const auto found = m_nodes.constFind(node);
    if (found == m_nodes.constEnd() || found->isLeaf())
        return Layout::leaf(node);
    QList<Layout> children;
    for (const PaneId &child : found->split->children)
        children.append(layout(child));
    return Layout::split(found->split->axis, std::move(children), found->split->fractions);
}

QList<PaneId> PaneTree::leaves(const PaneId &node) const
{
    const auto found = m_nodes.constFind(node);
    if (found == m_nodes.constEnd())
        return {};
    if (found->isLeaf())
        return {node};
    QList<PaneId> result;
    for (const PaneId &child : found->split->children)
        result.append(leaves(child));
    return result;
}

bool PaneTree::isLeaf(const PaneId &id) const
{
    const auto found = m_nodes.constFind(id);
    return found != m_nodes.constEnd() && found->isLeaf();
}

std::optional<PaneTree::ParentSlot> PaneTree::parent(const PaneId &id) const
{
    const auto found = m_nodes.constFind(id);
    if (found == m_nodes.constEnd() || !found->parent)
        return std::nullopt;
    const auto parentNode = m_nodes.constFind(*found->parent);
    if (parentNode == m_nodes.constEnd() || parentNode->isLeaf())
        return std::nullopt;
    // The position is searched for and not stored in the child, so inserting or removing siblings
    // leaves no index to correct.
    const qsizetype index = parentNode->split->children.indexOf(id);
    if (index < 0)
        return std::nullopt;
    return ParentSlot{*found->parent, index};
}

// Changes only the link from above: the caller sets the parent of newId itself. The fractions are
// not touched, so newId inherits the share of oldId.
void PaneTree::replaceChild(const PaneId &oldId, const PaneId &newId,
                            const std::optional<PaneId> &parent)
{
    if (parent) {
        const auto found = m_nodes.find(*parent);
        if (found != m_nodes.end() && !found->isLeaf()) {
            const qsizetype index = found->split->children.indexOf(oldId);
            if (index >= 0) {
                found->split->children[index] = newId;
                return;
            }
        }
    }
    m_root = newId;
}

std::optional<PaneId> PaneTree::split(const PaneId &pane, SplitEdge edge)
{
    const auto found = m_nodes.find(pane);
    if (found == m_nodes.end() || !found->isLeaf())
        return std::nullopt;
    const PaneId newPane = PaneId::create();

    if (const std::optional<ParentSlot> slot = parent(pane)) {
        Split &outer = *m_nodes[slot->split].split;
        if (matchesAxis(edge, outer.axis)) {
            // With fractions {0.6, 0.4}, splitting the second pane at its trailing edge gives at =
            // 2 and {0.6, 0.2, 0.2}. At the leading edge at is 1, which puts the new pane before
            // the old one with the same fractions.
            const qsizetype at = goesAfter(edge) ? slot->index + 1 : slot->index;
            const double half = outer.fractions[slot->index] / 2;
            outer.fractions[slot->index] = half;
            outer.children.insert(at, newPane);
            outer.fractions.insert(at, half);
            // Comes after the last use of outer, because an insertion may move the split it refers
            // to.
            m_nodes.insert(newPane, Node{slot->split, std::nullopt});
            return newPane;
        }
    }

    const PaneId wrapper = PaneId::create();
    const std::optional<PaneId> oldParent = found->parent;
    // Written, like the copy of the old parent, before the insertions below, which may invalidate
    // found.
    found->parent = wrapper;
    m_nodes.insert(newPane, Node{wrapper, std::nullopt});
    const SplitAxis axis = matchesAxis(edge, SplitAxis::horizontal) ? SplitAxis::horizontal
                                                                    : SplitAxis::vertical;
    const QList<PaneId> children = goesAfter(edge) ? QList<PaneId>{pane, newPane}
                                                   : QList<PaneId>{newPane, pane};
    m_nodes.insert(wrapper, Node{oldParent, Split{axis, children, {0.5, 0.5}}});
    replaceChild(pane, wrapper, oldParent);
    return newPane;
}

bool PaneTree::close(const PaneId &pane)
{
    if (!isLeaf(pane) || leaves().size() < 2)
        return false;
    // Holds a copied id and index, so it stays usable after nodes are removed.
    const std::optional<ParentSlot> slot = parent(pane);
    if (!slot)
        return false;

    // Entries of a QHash may move when another is removed: no reference is kept across it.
    std::optional<PaneId> survivor;
    std::optional<PaneId> grandparent;
    {
        Node &splitNode = m_nodes[slot->split];
        Split &split = *splitNode.split;
        const double removed = split.fractions.takeAt(slot->index);
        split.children.removeAt(slot->index);
        if (split.children.size() == 1) {
            survivor = split.children.first();
            grandparent = splitNode.parent;
        } else {
            // Removing 0.2 from {0.5, 0.3, 0.2} adds 0.1 to each of the others, giving {0.6, 0.4}
            // and the same sum.
            const double share = removed / double(split.children.size());
            for (double &fraction : split.fractions)
                fraction += share;
        }
    }
    m_nodes.remove(pane);
    if (survivor) {
        // The split dissolves: the survivor takes its place, and its share, in the parent.
        m_nodes[*survivor].parent = grandparent;
        m_nodes.remove(slot->split);
        // The grandparent still lists the dissolved split at this point; the search there needs
        // only its id, not its node.
        replaceChild(slot->split, *survivor, grandparent);
    }
    return true;
}

void PaneTree::resize(const PaneId &split, qsizetype divider, double delta)
{
    // A drag over a split of zero length gives a non-finite delta; it would poison the pair.
    if (!std::isfinite(delta))
        return;
    const auto found = m_nodes.find(split);
    if (found == m_nodes.end() || found->isLeaf())
        return;
    QList<double> &fractions = found->split->fractions;
    if (divider < 0 || divider + 1 >= fractions.size())
        return;

    const double a = fractions[divider];
    const double total = a + fractions[divider + 1];
    // The most the first side may take while leaving the second its minimum. For a pair of 0.5 and
    // 0.5 it is 0.85, so a delta of 0.6 stops at 0.85 and 0.15.
    const double upper = total - minimumShare;
    if (upper > minimumShare) {
        double first = a + delta;
        if (first <= minimumShare)
            first = minimumShare;
        if (first > upper)
            first = upper;
        fractions[divider] = first;
        // Taken from the total and not from delta, so clamping the first side cannot change the
        // pair's sum.
        fractions[divider + 1] = total - first;
    } else {
        // The pair has no room for two minimum shares and a movable divider, so delta is ignored:
        // 0.15 and 0.1 become 0.125 each.
        fractions[divider] = total * 0.5;
        fractions[divider + 1] = total * 0.5;
    }
}

} // namespace quorlin::workspace
