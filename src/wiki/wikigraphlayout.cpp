/*
 * Turns a page graph into positions: the input lists become a canonical graph, the graph is split
 * into connected components, and the components are placed around the origin. Reproducible output
 * rests on Graph::less, because the hashes and sets used for storage iterate in no fixed order, so
 * ids, neighbours and components are sorted through it. Placement works in free units in which a
 * group of n pages has radius √n. Only normalized() moves the result into the unit square, so a
 * layout of several entries has to end with it.
 */
#include "wiki/wikigraphlayout.h"

#include "search/queryterms.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorlin::wiki {

const double WikiGraphLayout::goldenAngle = std::numbers::pi * (3.0 - std::sqrt(5.0));

namespace {

constexpr double componentScale = 2.1;
// In the same units as the group radius √n, so the spacing shrinks together with the groups when
// the picture is normalised.
constexpr double componentGap = 0.55;
// Kept as the double product (one unit in the last place above 0.88), not rounded to 0.88.
const double ringMargin = componentGap * 1.6;
constexpr double discRadius = 0.46;
constexpr double centre = 0.5;

// The graph with its ids in ascending order and their neighbour sets.
class Graph {
public:
    Graph(const QList<WikiGraphLayout::Node> &nodes, const QList<WikiGraphLayout::Edge> &edges)
    {
        for (const WikiGraphLayout::Node &node : nodes) {
            if (!m_keys.contains(node.id))
                m_keys.insert(node.id, node.id.normalized(QString::NormalizationForm_C));
        }
        // Hash keys come out in arbitrary order; the sort makes the ids independent of it and of
        // the input order.
        m_ids = m_keys.keys();
        std::sort(m_ids.begin(), m_ids.end(), [this](const QString &a, const QString &b) {
            return less(a, b);
        });
        // Runs after m_keys is complete, since an edge is kept only when both ends are known
        // nodes. Without that test the traversal would reach ids that are not in the node list.
        // Storing both directions makes the graph undirected, and the sets absorb repeated links.
        for (const WikiGraphLayout::Edge &edge : edges) {
            if (edge.from == edge.to || !m_keys.contains(edge.from) || !m_keys.contains(edge.to))
                continue;
            m_neighbours[edge.from].insert(edge.to);
            m_neighbours[edge.to].insert(edge.from);
        }
    }

    // A total order: composed code points first, the id's own code points for canonically equal
    // ids, so no input order can decide a tie.
    bool less(const QString &a, const QString &b) const
    {
        const QString &keyA = m_keys[a];
        const QString &keyB = m_keys[b];
        // For example, "é" as one code point and as "e" plus a combining accent share a key but
        // remain two nodes; the comparison of the raw ids then decides.
        if (keyA != keyB)
            return search::codePointLess(keyA, keyB);
        return search::codePointLess(a, b);
    }

    qsizetype degree(const QString &id) const { return m_neighbours.value(id).size(); }

    QStringList sortedNeighbours(const QString &id) const
    {
        QStringList result = m_neighbours.value(id).values();
        std::sort(result.begin(), result.end(),
                  [this](const QString &a, const QString &b) { return less(a, b); });
        return result;
    }

    const QStringList &ids() const { return m_ids; }

private:
    QHash<QString, QString> m_keys; // id -> its NFC form
    QStringList m_ids;              // distinct, ascending
    QHash<QString, QSet<QString>> m_neighbours;
};

// Depth-first search with an explicit stack, so a long chain of pages cannot exhaust the call
// stack. The order of discovery does not matter in the end, because each component is sorted
// afterwards by a total order.
QList<QStringList> componentsOf(const Graph &graph)
{
    QList<QStringList> components;
    QSet<QString> visited;
    for (const QString &start : graph.ids()) {
        if (visited.contains(start))
            continue;
        QStringList component;
        QStringList stack{start};
        visited.insert(start);
        while (!stack.isEmpty()) {
            const QString id = stack.takeLast();
            component.append(id);
            for (const QString &next : graph.sortedNeighbours(id)) {
                if (!visited.contains(next)) {
                    // Marked when pushed, not when popped; otherwise a page reachable from two
                    // stacked pages would be pushed twice and appear twice in the component.
                    visited.insert(next);
                    stack.append(next);
                }
            }
        }
        // The best-linked page comes first and so lands at the middle of its spiral.
        std::sort(component.begin(), component.end(), [&graph](const QString &a, const QString &b) {
            const qsizetype degreeA = graph.degree(a);
            const qsizetype degreeB = graph.degree(b);
            if (degreeA != degreeB)
                return degreeA > degreeB;
            return graph.less(a, b);
        });
        components.append(component);
    }
    // Components share no ids, so two of equal size differ in their first id and the order is
    // never left to a tie.
    std::sort(components.begin(), components.end(),
              [&graph](const QStringList &a, const QStringList &b) {
                  if (a.size() != b.size())
                      return a.size() > b.size();
                  return graph.less(a.first(), b.first());
              });
    return components;
}

double distanceFromOrigin(QPointF point)
{
    return std::hypot(point.x(), point.y());
}

void insertAll(QHash<QString, QPointF> &into, const QHash<QString, QPointF> &from)
{
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        into.insert(it.key(), it.value());
}

} // namespace

QList<QStringList> WikiGraphLayout::components(const QList<Node> &nodes, const QList<Edge> &edges)
{
    return componentsOf(Graph(nodes, edges));
}

QStringList WikiGraphLayout::order(const QList<Node> &nodes, const QList<Edge> &edges)
{
    QStringList ids;
    for (const QStringList &component : components(nodes, edges))
        ids.append(component);
    return ids;
}

QHash<QString, QPointF> WikiGraphLayout::spiral(const QStringList &ids, QPointF center,
                                                double radius)
{
    QHash<QString, QPointF> positions;
    const qsizetype n = ids.size();
    // A single id is handled apart because the distance formula below divides by n − 1.
    if (n == 1)
        positions.insert(ids.first(), center);
    if (n < 2)
        return positions;
    for (qsizetype i = 0; i < n; ++i) {
        const double angle = double(i) * goldenAngle;
        // The square root spreads the points evenly by area instead of crowding the middle: with n
        // = 5 and radius 1 the distances are 0, 0.5, 0.71, 0.87 and 1.
        const double distance = radius * std::sqrt(double(i) / double(n - 1));
        positions.insert(ids[i], QPointF(center.x() + distance * std::cos(angle),
                                         center.y() + distance * std::sin(angle)));
    }
    return positions;
}

QHash<QString, QPointF> WikiGraphLayout::normalized(const QHash<QString, QPointF> &positions)
{
    double farthest = 0;
    for (const QPointF &point : positions)
        farthest = std::max(farthest, distanceFromOrigin(point));
    // A zero scale avoids dividing by zero when all points sit at the origin. Otherwise, with a
    // farthest distance of 2 the scale is 0.23, and (2, 0) becomes (0.96, 0.5).
    const double scale = farthest > 0 ? discRadius / farthest : 0;
    QHash<QString, QPointF> result;
    result.reserve(positions.size());
    for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
        result.insert(it.key(), QPointF(it->x() * scale + centre, it->y() * scale + centre));
    }
    return result;
}

QHash<QString, QPointF> WikiGraphLayout::layout(const QList<Node> &nodes, const QList<Edge> &edges)
{
    if (nodes.isEmpty())
        return {};
    // Counts entries, not distinct ids. Two entries with the same id pass on to the general path,
    // where they form one lone page that also ends at the centre.
    if (nodes.size() == 1)
        return {{nodes.first().id, QPointF(centre, centre)}};

    const QList<QStringList> all = components(nodes, edges);
    QList<QStringList> groups;
    QStringList lone;
    for (const QStringList &component : all) {
        if (component.size() >= 2)
            groups.append(component);
        else
            lone.append(component);
    }
    // With no groups there is nothing to ring, so the lone pages form one spiral; its radius of 1
    // is arbitrary, as normalising cancels it.
    if (groups.isEmpty())
        return normalized(spiral(lone, QPointF(0, 0), 1));

    QHash<QString, QPointF> positions;
    if (groups.size() == 1) {
        positions = spiral(groups.first(), QPointF(0, 0), std::sqrt(double(groups.first().size())));
    } else {
        const auto footprint = [](const QStringList &group) {
            return componentScale * std::sqrt(double(group.size())) + componentGap;
        };
        double footprints = 0;
        for (const QStringList &group : groups)
            footprints += footprint(group);
        // Circumference 2πL equals twice the footprints: each group owns an arc of 2F.
        const double circle = footprints / std::numbers::pi;
        double walked = 0;
        // The angle points at the middle of the group's arc, hence walked + f before walked grows
        // by 2f. Two groups of 4 have f = 2.1 × 2 + 0.55 = 4.75 each, so circle is 9.5 / π ≈ 3.02
        // and the angles are π/2 and 3π/2: opposite sides, centres about 6.05 apart, each group
        // with radius 2.
        for (const QStringList &group : groups) {
            const double f = footprint(group);
            const double angle = (walked + f) / circle;
            const QPointF groupCentre(circle * std::cos(angle), circle * std::sin(angle));
            insertAll(positions, spiral(group, groupCentre, std::sqrt(double(group.size()))));
            walked += 2 * f;
        }
    }

    if (!lone.isEmpty()) {
        double farthest = 0;
        for (const QPointF &point : std::as_const(positions))
            farthest = std::max(farthest, distanceFromOrigin(point));
        const double m = double(lone.size());
        // The ring must clear the outermost grouped page and also be long enough to give each lone
        // page an arc of 2 × 0.55 = 1.1. Around one group of 4 the first term is 2 + 0.88 = 2.88,
        // and the second takes over from 17 lone pages, at about 2.98.
        const double ring = std::max(farthest + ringMargin, m * componentGap / std::numbers::pi);
        for (qsizetype j = 0; j < lone.size(); ++j) {
            const double angle = double(j) / m * 2 * std::numbers::pi;
            positions.insert(lone[j], QPointF(ring * std::cos(angle), ring * std::sin(angle)));
        }
    }
    return normalized(positions);
}

} // namespace quorlin::wiki
