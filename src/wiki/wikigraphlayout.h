#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace quorlin::wiki {

// Where each page of the relationship graph stands: closed-form and deterministic (no
// randomness, no iteration). Connected groups of pages become golden-angle spirals standing on
// a circle, pages without links stand on an outer ring, and the picture is scaled into the disc
// of radius 0.46 around (0.5, 0.5). The same set of ids and links gives the same positions
// whatever the order of the input lists.
//
// Ids are ordered by code point after canonical composition (NFC), ties between canonically
// equal but different ids broken by their own code points; ids are distinct as strings.
// Edges are undirected; self-links, links to ids that are not nodes and repeated links add
// nothing.
//
// Static functions only; any thread.
class WikiGraphLayout {
public:
    WikiGraphLayout() = delete;

    struct Node {
        QString id;
        int weight = 0; // for the view; the layout does not read it
    };
    struct Edge {
        QString from;
        QString to;
        double strength = 0; // for the view; the layout does not read it
    };

    // π × (3 − √5).
    static const double goldenAngle;

    // Every distinct node id mapped to its position in the unit square, within 0.46 of the
    // centre. No nodes: empty. Exactly one node entry: (0.5, 0.5) whatever the edges.
    static QHash<QString, QPointF> layout(const QList<Node> &nodes, const QList<Edge> &edges);

    // The connected components. Each is in node order (more neighbours first, then id
    // ascending); the components are ordered by size (larger first), then by their first id.
    static QList<QStringList> components(const QList<Node> &nodes, const QList<Edge> &edges);

    // The components concatenated: every distinct id once.
    static QStringList order(const QList<Node> &nodes, const QList<Edge> &edges);

    // ids in order on a golden-angle spiral: the first at center, id i at angle i × goldenAngle
    // and distance radius × √(i / (n − 1)). A repeated id takes its later position.
    static QHash<QString, QPointF> spiral(const QStringList &ids, QPointF center, double radius);

    // positions scaled by 0.46 / (largest distance from the origin) and moved by (0.5, 0.5);
    // all at (0.5, 0.5) when every position is at the origin.
    static QHash<QString, QPointF> normalized(const QHash<QString, QPointF> &positions);
};

} // namespace quorlin::wiki
