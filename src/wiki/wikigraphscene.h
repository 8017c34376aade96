#pragma once

#include "storage/wiki.h"
#include "storage/wikilinks.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::wiki {

// The view state of the relationship map: what the pointer is over, what is selected, the zoom
// and the offset. The focus is the selection when there is one, else the hovered page.
struct WikiGraphState {
    std::optional<QString> hoveredId;
    std::optional<QString> selectedId;
    double zoom = 1.0;
    QPointF pan;
    QPointF committedPan;
    bool isPanning = false;

    const std::optional<QString> &focus() const { return selectedId ? selectedId : hoveredId; }
};

// Everything the relationship map draws, without widgets: the layout fitted into a view, the
// groups and their colour slots, node sizes, link styles, label rules, the selection's
// neighbours and the capsule texts. Built from the pages (in the caller's order) and links;
// nothing is cached between views beyond what the constructor computes.
//
// Any thread (a value).
class WikiGraphScene {
public:
    static constexpr double minZoom = 0.05;
    static constexpr double maxZoom = 3.0;
    static constexpr double wheelFactor = 0.0025;
    // The colour slot of a page alone in its group.
    static constexpr int greySlot = -1;

    WikiGraphScene(QList<storage::Wiki> wikis, QList<storage::WikiWikiLink> links);

    const QList<storage::Wiki> &wikis() const { return m_wikis; }
    const QList<storage::WikiWikiLink> &links() const { return m_links; }
    const storage::Wiki *wiki(const QString &id) const;

    // Each page's point in a view of size with inset kept free on every side, zoomed about the
    // view's centre moved by pan. Empty without pages.
    QHash<QString, QPointF> positions(const QSizeF &size, double inset, double zoom,
                                      const QPointF &pan) const;

    // The groups of linked pages, largest first.
    const QList<QStringList> &groups() const { return m_groups; }
    // greySlot for a page alone (or unknown), 0 for the first group of two or more (the
    // accent), then 1…6 for the palette entries in turn.
    int colorSlot(const QString &id) const { return m_slots.value(id, greySlot); }
    // The number of linked pages, counted over every link in both directions, whether or not
    // the other end is shown.
    int degree(const QString &id) const { return int(m_adjacency.value(id).size()); }
    int appearOrder(const QString &id) const { return m_appearOrder.value(id, 0); }

    // The link's strength: its weight, or 0.5 without one.
    static double strength(const storage::WikiWikiLink &link);
    // (member-based size capped at 12 members + 1.2 per neighbour up to 6) × zoom, at least 3.
    static double nodeDiameter(qint64 memberCount, int degree, double zoom);
    struct LinkStyle {
        double width = 1;
        double opacity = 0.5;
        bool highlighted = false;
    };
    static LinkStyle linkStyle(const storage::WikiWikiLink &link,
                               const std::optional<QString> &focus, double zoom);
    // The control point of the link's curve: the midpoint moved by 0.14 × length to the side
    // chosen by the order of the two ids, so a link and its reverse draw one curve.
    static QPointF curveControl(const QPointF &from, const QPointF &to, const QString &fromId,
                                const QString &toId);

    bool isDimmed(const QString &id, const WikiGraphState &state) const;
    bool showsLabel(const QString &id, const WikiGraphState &state) const;

    struct Neighbour {
        storage::Wiki wiki;
        double strength = 0.5;
    };
    // The pages linked with id, one entry per link (a page linked both ways twice), strongest
    // first, equal strengths in link order; links to pages not shown are left out.
    QList<Neighbour> neighbours(const QString &id) const;
    // "메모 N개 · 이어진 위키 M개".
    static QString panelCountLine(qint64 memberCount, qsizetype neighbourCount);
    // "NN%" of a strength.
    static QString percentText(double strength);

    // "위키 N · 이음 M", then " · 무리 G" and " · 혼자 L" when not 0.
    QString countText() const;
    // "100%", "5%", "300%".
    static QString zoomText(double zoom);
    // zoom × (1 + dy × 0.0025), kept within 0.05…3.
    static double zoomedBy(double zoom, double dy);
    // A wheel event's delta: the pixel delta when the device gives one, else the angle delta
    // (120 per notch, which zooms by × 1.3).
    static double wheelDelta(const QPointF &pixelDelta, const QPointF &angleDelta);

private:
    QList<storage::Wiki> m_wikis;
    QList<storage::WikiWikiLink> m_links;
    QHash<QString, qsizetype> m_index;
    QHash<QString, QSet<QString>> m_adjacency;
    QList<QStringList> m_groups;
    QHash<QString, int> m_slots;
    QHash<QString, int> m_appearOrder;
    QHash<QString, QPointF> m_unitPoints;
};

} // namespace quorlin::wiki
