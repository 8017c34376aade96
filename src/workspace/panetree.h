#pragma once

#include "platform/result.h"
#include "workspace/decodingerror.h"
#include "workspace/paneid.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

namespace quorlin::workspace {

// horizontal: children side by side, the first at the left, sharing the width. vertical:
// children stacked, the first at the top, sharing the height.
enum class SplitAxis { horizontal, vertical };
// leading and trailing split horizontally, top and bottom vertically.
enum class SplitEdge { leading, trailing, top, bottom };

// The panes of one window: a tree of splits whose leaves are the panes, every node in a map keyed
// by its id. Split nodes share their length along their axis among their children by fractions.
//
// Invariants, kept by every operation:
//  1. Every node is reachable from root; a node's parent is the split that lists it among its
//     children, and the root has none.
//  2. A split has at least 2 children and exactly as many fractions, each above 0.
//  3. Fractions are never renormalised: split, close and resize keep the sum of a split's
//     fractions; a layout is accepted with a sum within 0.01 of 1 and stored unchanged.
// No operation fails loudly: invalid input gives no result, false, or no change, and a refused
// operation leaves the tree unchanged.
//
// Any thread (a value); the window model that owns it keeps it on the GUI thread.
class PaneTree {
public:
    struct Split {
        SplitAxis axis = SplitAxis::horizontal;
        QList<PaneId> children;
        QList<double> fractions; // one per child: its share of the split's length

        friend bool operator==(const Split &, const Split &) = default;
    };

    struct Node {
        std::optional<PaneId> parent; // absent for the root
        std::optional<Split> split;   // absent for a leaf (a pane)

        bool isLeaf() const { return !split; }
    };

    // The savable nested form of a tree (or of one node's subtree). Split ids are not part of
    // it: they are fresh each time a tree is built from a layout; leaf ids survive.
    struct Layout {
        enum class Kind { leaf, split };

        Kind kind = Kind::leaf;
        PaneId pane;                            // leaf only
        SplitAxis axis = SplitAxis::horizontal; // split only
        QList<Layout> children;                 // split only
        QList<double> fractions;                // split only

        static Layout leaf(const PaneId &pane);
        static Layout split(SplitAxis axis, QList<Layout> children, QList<double> fractions);

        // {"leaf":{"_0":PaneId}} or {"split":{"axis":…,"children":[…],"fractions":[…]}}.
        QJsonObject toJson() const;
        // Reads the form above. Keys may come in any order and unknown keys are ignored at every
        // level, the content of the axis object included. Fails with a DecodingError for a
        // missing key, a wrong JSON type, a bad UUID, or an enumeration object without exactly
        // one case key ("Invalid number of keys found, expected one."). The structure (child
        // counts, fractions, repeated panes) is checked by fromLayout(), not here.
        static Result<Layout, DecodingError> fromJson(const QJsonValue &value,
                                                      const CodingPath &path = {});

        // Leaves by id; splits by axis, children (recursively) and fractions, element by
        // element. A leaf never equals a split.
        friend bool operator==(const Layout &a, const Layout &b);
    };

    struct ParentSlot {
        PaneId split;
        qsizetype index = 0; // position of the child in the split's children
    };

    // One fresh leaf as the root.
    PaneTree();

    // The tree of a layout; none when the layout is invalid: a split with fewer than 2 children,
    // a fraction count other than the child count, a fraction not above 0 (NaN included), a
    // fraction sum not within 0.01 of 1, or a pane listed twice.
    static std::optional<PaneTree> fromLayout(const Layout &layout);

    const QHash<PaneId, Node> &nodes() const { return m_nodes; }
    PaneId root() const { return m_root; }

    // The layout under node (the whole tree without argument); an id with no node, or a leaf,
    // gives a leaf layout with that id.
    Layout layout() const { return layout(m_root); }
    Layout layout(const PaneId &node) const;
    // The panes under node in reading order (depth first, children in order); the first is the
    // top-left pane. Empty for an id with no node.
    QList<PaneId> leaves() const { return leaves(m_root); }
    QList<PaneId> leaves(const PaneId &node) const;
    // True when id names a pane of this tree.
    bool isLeaf(const PaneId &id) const;
    // The split that lists id, and id's position in it; none for the root or an unknown id.
    std::optional<ParentSlot> parent(const PaneId &id) const;

    // Splits pane at edge and returns the new pane's id. Inside a parent split along the edge's
    // axis the new pane goes beside pane and the two halve pane's fraction; otherwise pane is
    // wrapped in a new split (0.5 / 0.5) that takes its place and its fraction. None, with
    // nothing changed, when pane is unknown or a split.
    std::optional<PaneId> split(const PaneId &pane, SplitEdge edge);
    // Removes pane; false, with nothing changed, when it is unknown, a split, or the last pane.
    // A split left with one child dissolves into its parent; otherwise the removed fraction is
    // shared equally among the remaining children.
    bool close(const PaneId &pane);
    // Moves divider (between children divider and divider + 1) of split by delta, a fraction of
    // the split's length. Each side of the pair keeps at least 0.15 and the pair keeps its sum;
    // a pair of 0.30 or less becomes two halves. Nothing for an unknown split, a bad divider or
    // a delta that is not finite.
    void resize(const PaneId &split, qsizetype divider, double delta);

private:
    PaneTree(QHash<PaneId, Node> nodes, PaneId root);
    static std::optional<PaneId> build(const Layout &layout, const std::optional<PaneId> &parent,
                                       QHash<PaneId, Node> &nodes);
    // Puts newId where oldId is in parent's children, or makes newId the root when parent is
    // absent or does not list oldId.
    void replaceChild(const PaneId &oldId, const PaneId &newId,
                      const std::optional<PaneId> &parent);

    QHash<PaneId, Node> m_nodes;
    PaneId m_root;
};

} // namespace quorlin::workspace
