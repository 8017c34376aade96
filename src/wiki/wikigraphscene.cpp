/*
 * Prepares what the relationship map draws from pages and links. The constructor does the work
 * that depends on the data alone: adjacency, unit positions, groups, colour slots and the
 * appearance order, the layout parts coming from WikiGraphLayout. The other methods combine those
 * results with a view size, zoom, pan or focus passed in by the caller, and leave the scene
 * unchanged. Dimming and labels both follow the focus, with showsLabel() building on isDimmed().
 */
#include "wiki/wikigraphscene.h"

#include "wiki/wikigraphlayout.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace quorlin::wiki {

using storage::Wiki;
using storage::WikiWikiLink;

WikiGraphScene::WikiGraphScene(QList<Wiki> wikis, QList<WikiWikiLink> links)
    : m_wikis(std::move(wikis)), m_links(std::move(links))
{
    QList<WikiGraphLayout::Node> nodes;
    for (qsizetype i = 0; i < m_wikis.size(); ++i) {
        m_index.insert(m_wikis.at(i).id, i);
        nodes.append({m_wikis.at(i).id, int(m_wikis.at(i).memberCount)});
    }
    QList<WikiGraphLayout::Edge> edges;
    for (const WikiWikiLink &link : m_links) {
        edges.append({link.fromWikiId, link.toWikiId, strength(link)});
        // Adjacency is not filtered the way the layout filters edges. A page whose only link leads
        // to a page outside m_wikis therefore has degree 1, yet stands alone in its group and
        // keeps the grey slot.
        m_adjacency[link.fromWikiId].insert(link.toWikiId);
        m_adjacency[link.toWikiId].insert(link.fromWikiId);
    }
    m_unitPoints = WikiGraphLayout::layout(nodes, edges);
    m_groups = WikiGraphLayout::components(nodes, edges);
    int further = 0;
    bool accentTaken = false;
    // Groups arrive largest first, so the accent goes to the largest group of two or more.
    for (const QStringList &group : std::as_const(m_groups)) {
        int slot = greySlot;
        if (group.size() >= 2) {
            if (!accentTaken) {
                slot = 0;
                accentTaken = true;
            } else {
                // The second such group gets slot 1 and the seventh slot 6; the eighth wraps round
                // to 1.
                slot = further % 6 + 1;
                ++further;
            }
        }
        for (const QString &id : group)
            m_slots.insert(id, slot);
    }
    const QStringList order = WikiGraphLayout::order(nodes, edges);
    for (qsizetype i = 0; i < order.size(); ++i)
        m_appearOrder.insert(order.at(i), int(i));
}

// Returns null for an unknown id. The pointer refers into m_wikis, so it must not outlive the
// scene.
const Wiki *WikiGraphScene::wiki(const QString &id) const
{
    const auto found = m_index.constFind(id);
    return found == m_index.cend() ? nullptr : &m_wikis.at(*found);
}

QHash<QString, QPointF> WikiGraphScene::positions(const QSizeF &size, double inset, double zoom,
                                                  const QPointF &pan) const
{
    QHash<QString, QPointF> points;
    if (m_unitPoints.isEmpty())
        return points;
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const QPointF &p : m_unitPoints) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // The floor keeps a single page, whose span is 0, from causing a division by zero, and stops a
    // very tight cluster from being blown up to fill the view.
    const double spanX = std::max(maxX - minX, 0.25);
    const double spanY = std::max(maxY - minY, 0.25);
    const double usableW = std::max(size.width() - 2 * inset, 1.0);
    const double usableH = std::max(size.height() - 2 * inset, 1.0);
    // One scale for both axes keeps the shape undistorted. In an 800 × 600 view with inset 40 and
    // both spans 0.92, the candidates are 782.6 and 565.2, and the smaller one fits both ways.
    // Zoom is applied after the fit, so zooming in can push pages past the inset.
    const double scale = std::min(usableW / spanX, usableH / spanY) * zoom;
    const double midX = (minX + maxX) / 2;
    const double midY = (minY + maxY) / 2;
    // Pan is added after scaling, so it is measured in view units and shifts the picture equally
    // at every zoom.
    for (auto it = m_unitPoints.cbegin(); it != m_unitPoints.cend(); ++it)
        points.insert(it.key(), QPointF(size.width() / 2 + scale * (it->x() - midX) + pan.x(),
                                        size.height() / 2 + scale * (it->y() - midY) + pan.y()));
    return points;
}

double WikiGraphScene::strength(const WikiWikiLink &link)
{
    return link.weight.value_or(0.5);
}

double WikiGraphScene::nodeDiameter(qint64 memberCount, int degree, double zoom)
{
    // Sizes run from 12 with no members to 31.2 at 12 or more; six neighbours add 7.2, for at most
    // 38.4 at zoom 1.
    const double members = memberCount < 13 ? double(memberCount) * 1.6 + 12 : 12 * 1.6 + 12;
    return std::max((members + std::min(degree, 6) * 1.2) * zoom, 3.0);
}

WikiGraphScene::LinkStyle WikiGraphScene::linkStyle(const WikiWikiLink &link,
                                                    const std::optional<QString> &focus, double zoom)
{
    LinkStyle style;
    style.highlighted = focus && (*focus == link.fromWikiId || *focus == link.toWikiId);
    const bool dimmed = focus && !style.highlighted;
    const double t = strength(link);
    // Links up to 0.5 share the thinnest line, then width rises steeply: strength 1 gives 3.3, or
    // 4.95 when highlighted, at zoom 1. Opacity varies over the whole range, so weak links still
    // differ from one another.
    const double widthFactor = t <= 0.5 ? 0.8 : 0.8 + (t - 0.5) * 5;
    style.opacity = style.highlighted ? 0.95 : dimmed ? 0.07 : 0.35 + 0.35 * t;
    style.width = (style.highlighted ? 1.5 : 1.0) * widthFactor * std::max(zoom, 0.5);
    return style;
}

QPointF WikiGraphScene::curveControl(const QPointF &from, const QPointF &to, const QString &fromId,
                                     const QString &toId)
{
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    // At least 1, so that two pages at the same point do not cause a division by zero.
    const double length = std::max(std::hypot(dx, dy), 1.0);
    // Swapping the ends negates both the direction and this sign, and the two cancel. From (0, 0)
    // to (100, 0) with ids "a" and "b" the control point is (50, 14), and the reverse link gives
    // the same point.
    const double sign = fromId < toId ? 1.0 : -1.0;
    const double bend = sign * length * 0.14;
    const QPointF mid = (from + to) / 2;
    return mid + QPointF(-dy / length * bend, dx / length * bend);
}

bool WikiGraphScene::isDimmed(const QString &id, const WikiGraphState &state) const
{
    // Nothing dims during a drag, even while a page has the focus.
    if (state.isPanning)
        return false;
    const std::optional<QString> &focus = state.focus();
    if (!focus || *focus == id)
        return false;
    const auto set = m_adjacency.constFind(*focus);
    return set == m_adjacency.cend() || !set->contains(id);
}

bool WikiGraphScene::showsLabel(const QString &id, const WikiGraphState &state) const
{
    // The hovered page is tested by itself because a selection outranks it as the focus, so it may
    // be dimmed and still needs its label.
    if (state.focus())
        return state.hoveredId == id || state.selectedId == id || !isDimmed(id, state);
    if (state.zoom < 0.7)
        return false;
    const int n = degree(id);
    // Pages without links and hubs of three or more are labelled first; those with one or two
    // neighbours wait for a closer zoom or a map of fewer than 9 pages.
    if (n == 0 || n >= 3)
        return true;
    return state.zoom >= 1.5 || m_wikis.size() < 9;
}

QList<WikiGraphScene::Neighbour> WikiGraphScene::neighbours(const QString &id) const
{
    QList<Neighbour> out;
    for (const WikiWikiLink &link : m_links) {
        QString other;
        if (link.fromWikiId == id)
            other = link.toWikiId;
        else if (link.toWikiId == id)
            other = link.fromWikiId;
        else
            continue;
        if (const Wiki *page = wiki(other))
            out.append({*page, strength(link)});
    }
    // A stable sort is needed to keep equal strengths in link order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Neighbour &a, const Neighbour &b) { return a.strength > b.strength; });
    return out;
}

QString WikiGraphScene::panelCountLine(qint64 memberCount, qsizetype neighbourCount)
{
    return QStringLiteral("메모 ") + QString::number(memberCount) + QStringLiteral("개 · 이어진 위키 ")
           + QString::number(neighbourCount) + QStringLiteral("개");
}

QString WikiGraphScene::percentText(double strength)
{
    return QString::asprintf("%.0f%%", strength * 100);
}

QString WikiGraphScene::countText() const
{
    qsizetype groupsOfMany = 0;
    qsizetype alone = 0;
    for (const QStringList &group : m_groups)
        (group.size() >= 2 ? groupsOfMany : alone) += 1;
    QStringList parts{QStringLiteral("위키 ") + QString::number(m_wikis.size()),
                      QStringLiteral("이음 ") + QString::number(m_links.size())};
    if (groupsOfMany > 0)
        parts.append(QStringLiteral("무리 ") + QString::number(groupsOfMany));
    if (alone > 0)
        parts.append(QStringLiteral("혼자 ") + QString::number(alone));
    return parts.join(QStringLiteral(" · "));
}

QString WikiGraphScene::zoomText(double zoom)
{
    return QString::asprintf("%.0f%%", zoom * 100);
}

double WikiGraphScene::zoomedBy(double zoom, double dy)
{
    // The clamp also covers large negative deltas: at dy = −400 the factor reaches 0, and beyond
    // that it turns negative, yet the result stays at minZoom.
    return std::min(std::max(zoom * (1 + dy * wheelFactor), minZoom), maxZoom);
}

double WikiGraphScene::wheelDelta(const QPointF &pixelDelta, const QPointF &angleDelta)
{
    // isNull() looks at both axes, so a purely sideways pixel scroll yields 0 instead of falling
    // back to the angle.
    return !pixelDelta.isNull() ? pixelDelta.y() : angleDelta.y();
}

} // namespace quorlin::wiki
