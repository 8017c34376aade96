/*
 * Draws the map of pages and turns mouse input into hovering, selecting, opening, panning and
 * zooming. The scene holds the pages and links, and m_state holds zoom, offset, hover and
 * selection; input changes m_state and asks for a repaint. Painting and hit testing both go
 * through positions() and nodeBox(), so what is drawn is what can be hit. A selection change also
 * goes through rebuildPanel(), which swaps the child panel. Two animations serve as clocks, one
 * for the first appearance and one for the reset of the view.
 */
#include "ui/wiki/wikigraphview.h"

#include "platform/testguard.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/wiki/wikigraphpanel.h"

#include <QEasingCurve>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::wiki {

using design::AppTheme;
using quorlin::wiki::WikiGraphScene;
using storage::Wiki;

namespace {

// The colours of the second and later groups: light, then dark.
constexpr quint32 clusterPalette[6][2] = {
    {0x2F73D8, 0x6CA0F0}, {0x14937E, 0x45C4AB}, {0x7B4FD0, 0xA985E8},
    {0xC73A7E, 0xE87AAE}, {0x3F9A2F, 0x7BC46A}, {0xB8860B, 0xE0B040},
};
constexpr int appearMs = 450;
constexpr int nodeSpringMs = 500;
constexpr int nodeStaggerMs = 35;
// The cap covers the padding too: a long title gets a box of 140, of which 128 is left for the
// text after 6 on each side, and paintEvent elides it to fit.
constexpr double labelMaxWidth = 140;

// Multiplies the alpha the colour already has instead of replacing it: 0.5 applied to a colour at
// 0.5 gives 0.25.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

} // namespace

WikiGraphView::WikiGraphView(std::function<void(const Wiki &)> onOpen, double inset,
                             services::UsageRecorder recordUsage, QWidget *parent)
    : QWidget(parent), m_onOpen(std::move(onOpen)), m_inset(inset), m_recordUsage(std::move(recordUsage))
{
    // Without tracking, move events arrive only while a button is held down, and hovering would
    // not work.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    m_reset = new QToolButton(this);
    m_reset->setAutoRaise(true);
    m_reset->setFixedSize(18, 18);
    m_reset->setToolTip(resetTip);
    m_reset->setAccessibleName(resetTip);
    m_reset->setCursor(Qt::PointingHandCursor);
    m_reset->setIcon(QIcon(design::SymbolIcons::pixmap(QStringLiteral("arrow.counterclockwise"), 12,
                                                       AppTheme::textSecondary.current(), devicePixelRatioF())));
    connect(m_reset, &QToolButton::clicked, this, &WikiGraphView::resetView);

    m_appear.setStartValue(0.0);
    m_appear.setEndValue(1.0);
    // The animated value itself is not used. Its changes just trigger repaints, and the painting
    // helpers read the animation's current time.
    connect(&m_appear, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Blends from the view stored by resetView() to zoom 1 and no offset. From zoom 3 and offset
    // (40, -20), the value 0.5 gives zoom 2 and offset (20, -10).
    connect(&m_resetAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const QList<QVariant> from = m_resetAnimation.property("from").toList();
        if (from.size() != 3)
            return;
        const double t = value.toDouble();
        m_state.zoom = from.at(0).toDouble() + (1.0 - from.at(0).toDouble()) * t;
        m_state.pan = QPointF(from.at(1).toDouble(), from.at(2).toDouble()) * (1.0 - t);
        // Kept equal to the shown offset, so that a drag goes on from there if the wheel has cut
        // the reset short.
        m_state.committedPan = m_state.pan;
        update();
    });
    design::followTheme(this);
}

void WikiGraphView::setGraph(const QList<Wiki> &wikis, const QList<storage::WikiWikiLink> &links)
{
    m_scene = WikiGraphScene(wikis, links);
    // Checked against the new scene, so the scene has to be replaced first. The same goes for the
    // hovered page.
    if (m_state.selectedId && !m_scene.wiki(*m_state.selectedId))
        m_state.selectedId.reset();
    if (m_state.hoveredId && !m_scene.wiki(*m_state.hoveredId))
        m_state.hoveredId.reset();
    // Runs after the selection is settled, and so removes the panel of a page that has gone.
    rebuildPanel();
    update();
}

QHash<QString, QPointF> WikiGraphView::positions() const
{
    return m_scene.positions(QSizeF(size()), m_inset, m_state.zoom, m_state.pan);
}

QFont WikiGraphView::labelFont(bool emphasised) const
{
    return design::designFont(12, emphasised ? AppTheme::labelWeight : AppTheme::buttonWeight);
}

// Gives an unknown id an empty box. For a disc of 20 and a label 16 high at y 100, the total is 20
// + 4 + 16 = 40, so the disc spans 80 to 100 and the label 104 to 120.
WikiGraphView::NodeBox WikiGraphView::nodeBox(const QString &id, const QPointF &point) const
{
    NodeBox box;
    const Wiki *wiki = m_scene.wiki(id);
    if (!wiki)
        return box;
    const double d = WikiGraphScene::nodeDiameter(wiki->memberCount, m_scene.degree(id), m_state.zoom);
    QSizeF label;
    if (m_scene.showsLabel(id, m_state)) {
        const bool emphasised = m_state.hoveredId == id || m_state.selectedId == id;
        // Measured in the font that paintEvent uses for the same state. The added 12 and 2 are the
        // insets of 6 and 1 on each side that it takes off again.
        const QFontMetricsF metrics(labelFont(emphasised));
        label = QSizeF(std::min(metrics.horizontalAdvance(wiki->title) + 12, labelMaxWidth),
                       metrics.height() + 2);
    }
    // The disc and the label under it, 4 apart, stand centred on the page's point.
    const double height = d + (label.isEmpty() ? 0 : 4 + label.height());
    const double width = std::max(d, label.width());
    const double top = point.y() - height / 2;
    box.disc = QRectF(point.x() - d / 2, top, d, d);
    if (!label.isEmpty())
        box.label = QRectF(point.x() - label.width() / 2, top + d + 4, label.width(), label.height());
    box.bounds = QRectF(point.x() - width / 2, top, width, height);
    return box;
}

QRectF WikiGraphView::nodeRect(const QString &id) const
{
    const QHash<QString, QPointF> points = positions();
    const auto found = points.constFind(id);
    return found == points.cend() ? QRectF() : nodeBox(id, *found).bounds;
}

std::optional<QString> WikiGraphView::nodeAt(const QPointF &point) const
{
    const QHash<QString, QPointF> points = positions();
    // Topmost first: hovered or selected, then labelled, then the rest; later pages over earlier.
    std::optional<QString> best;
    // Below the lowest layer, so that a plain page under the point is accepted too.
    int bestLayer = -1;
    for (const Wiki &wiki : m_scene.wikis()) {
        const auto found = points.constFind(wiki.id);
        // The bounds are one rectangle around disc and label, so the gap between them and the
        // corners beside the disc also count as a hit.
        if (found == points.cend() || !nodeBox(wiki.id, *found).bounds.contains(point))
            continue;
        const int layer = (m_state.hoveredId == wiki.id || m_state.selectedId == wiki.id) ? 2
                          : m_scene.showsLabel(wiki.id, m_state)                          ? 1
                                                                                          : 0;
        // With >= a later page wins over an earlier one of the same layer, which matches the
        // stable sort in paintEvent. The layer rule stands in both places and has to stay the
        // same, or a click would pick a page that is covered by another.
        if (layer >= bestLayer) {
            best = wiki.id;
            bestLayer = layer;
        }
    }
    return best;
}

QColor WikiGraphView::nodeColor(const QString &id) const
{
    const int slot = m_scene.colorSlot(id);
    const bool dark = design::Appearance::shared().isDark();
    if (slot == WikiGraphScene::greySlot)
        return QColor::fromRgb(dark ? 0x8A807A : 0x8A8079);
    if (slot == 0)
        return AppTheme::accent().toColor();
    // Slot 0 is the accent, so slot 1 takes row 0 and slot 6 takes row 5. The table has six rows,
    // and a slot outside 1 to 6 must not get this far.
    return QColor::fromRgb(clusterPalette[slot - 1][dark ? 1 : 0]);
}

QString WikiGraphView::tooltipText(const QString &id) const
{
    const Wiki *wiki = m_scene.wiki(id);
    if (!wiki)
        return {};
    return wiki->title + QStringLiteral(" · 메모 ") + QString::number(wiki->memberCount)
           + QStringLiteral("개 · 두 번 누르면 열려요");
}

// Nothing is visible before the first show, and all is once the animation is not running, which
// includes the case where it was never started. In between, the first 450 ms count: at 225 ms t is
// 0.5 and the curve gives 0.875.
double WikiGraphView::canvasOpacity() const
{
    if (!m_appeared)
        return 0;
    if (m_appear.state() != QAbstractAnimation::Running)
        return 1;
    const double t = std::min(1.0, m_appear.currentTime() / double(appearMs));
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
}

// Each step in the appear order delays a node by 35 ms: order 4 starts at 140 ms and settles at
// 640 ms. The curve passes 1 before it settles, so callers must clamp the result where more than 1
// is not allowed.
double WikiGraphView::appearProgress(const QString &id) const
{
    if (!m_appeared)
        return 0;
    if (m_appear.state() != QAbstractAnimation::Running)
        return 1;
    const double t = (m_appear.currentTime() - m_scene.appearOrder(id) * nodeStaggerMs) / double(nodeSpringMs);
    // A spring that overshoots a little before it settles.
    return QEasingCurve(QEasingCurve::OutBack).valueForProgress(std::clamp(t, 0.0, 1.0));
}

void WikiGraphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    const QHash<QString, QPointF> points = positions();
    const std::optional<QString> &focus = m_state.focus();
    const double canvas = canvasOpacity();

    // Halos of the groups of two or more.
    painter.setOpacity(canvas);
    painter.setPen(Qt::NoPen);
    for (const QStringList &group : m_scene.groups()) {
        if (group.size() < 2)
            continue;
        QList<QPointF> members;
        for (const QString &id : group) {
            if (points.contains(id))
                members.append(points.value(id));
        }
        // Counted again because members without a point were left out, and a single point needs no
        // halo.
        if (members.size() < 2)
            continue;
        QPointF centre;
        for (const QPointF &p : members)
            centre += p;
        centre /= double(members.size());
        double spread = 0;
        for (const QPointF &p : members)
            spread = std::max(spread, std::hypot(p.x() - centre.x(), p.y() - centre.y()));
        // The halo reaches past the farthest member by a margin that follows the zoom: 34 at zoom
        // 1, but never under 13.6, so it stays visible when zoomed far out.
        const double radius = spread + std::max(m_state.zoom, 0.4) * 34;
        const double strength = focus && group.contains(*focus) ? 0.16 : 0.1;
        const QColor color = nodeColor(group.first());
        QRadialGradient gradient(centre, radius);
        gradient.setColorAt(0, withAlpha(color, strength));
        gradient.setColorAt(1, withAlpha(color, 0));
        painter.setBrush(gradient);
        painter.drawEllipse(centre, radius, radius);
    }

    // Links over the halos.
    painter.setBrush(Qt::NoBrush);
    for (const storage::WikiWikiLink &link : m_scene.links()) {
        // A link is drawn only when both of its ends have a point.
        if (!points.contains(link.fromWikiId) || !points.contains(link.toWikiId))
            continue;
        const QPointF from = points.value(link.fromWikiId);
        const QPointF to = points.value(link.toWikiId);
        const WikiGraphScene::LinkStyle style = WikiGraphScene::linkStyle(link, focus, m_state.zoom);
        // The link takes the colour of the page it starts from, and its opacity and width depend
        // on the focused page and the zoom.
        QPen pen(withAlpha(nodeColor(link.fromWikiId), style.opacity), style.width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        QPainterPath path(from);
        path.quadTo(WikiGraphScene::curveControl(from, to, link.fromWikiId, link.toWikiId), to);
        painter.drawPath(path);
    }

    // Nodes: plain ones first, labelled ones over them, hovered and selected on top.
    QList<QPair<int, QString>> order;
    for (const Wiki &wiki : m_scene.wikis()) {
        if (!points.contains(wiki.id))
            continue;
        const int layer = (m_state.hoveredId == wiki.id || m_state.selectedId == wiki.id) ? 2
                          : m_scene.showsLabel(wiki.id, m_state)                          ? 1
                                                                                          : 0;
        order.append({layer, wiki.id});
    }
    // Sorts by layer alone. Being stable, it keeps the scene's order inside a layer, which
    // nodeAt() relies on.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    const QColor surface = AppTheme::surface.current();
    for (const auto &[layer, id] : order) {
        const Wiki *wiki = m_scene.wiki(id);
        const NodeBox box = nodeBox(id, points.value(id));
        const bool dimmed = m_scene.isDimmed(id, m_state);
        const bool hovered = m_state.hoveredId == id;
        const bool selected = m_state.selectedId == id;
        const QColor color = nodeColor(id);
        const double progress = appearProgress(id);
        // Opacity, scale, pen and font are set per node, and restore() takes them back so that one
        // node's scale does not carry over to the next.
        painter.save();
        // Clamped because the spring overshoots. The scale below uses the raw progress, so the
        // node swells slightly past full size before it settles.
        painter.setOpacity(std::clamp(progress, 0.0, 1.0));
        const QPointF centre = box.bounds.center();
        const double scale = 0.6 + 0.4 * progress;
        // Moving to the centre, scaling and moving back makes the node grow in place; scaling
        // alone would also shift it relative to the view's origin.
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);

        // Disc, rim and focus ring, grown a little while hovered.
        const QPointF discCentre = box.disc.center();
        // Only the drawing grows. The box from nodeBox() stays as it is, so hovering does not
        // change the area that is hit.
        const double hoverScale = hovered ? 1.15 : 1.0;
        const double d = box.disc.width() * hoverScale;
        design::fillCircle(painter, discCentre, d / 2, withAlpha(color, dimmed ? 0.25 : 1.0));
        painter.setBrush(Qt::NoBrush);
        // The rim is at most a quarter of the diameter, so that it does not swallow small discs: a
        // disc of 8 gets 2, while one of 20 gets the full 2.5.
        painter.setPen(QPen(surface, std::min(d * 0.25, 2.5 * hoverScale)));
        painter.drawEllipse(discCentre, d / 2, d / 2);
        // Selection comes before hover when a page is both. A selected disc of 20 that is not
        // hovered gets a ring of 31 across.
        const double ringAlpha = selected ? 0.55 : hovered ? 0.35 : 0;
        if (ringAlpha > 0) {
            const double ring = d * (selected ? 1.55 : 1.7);
            painter.setPen(QPen(withAlpha(color, ringAlpha), 3 * hoverScale));
            painter.drawEllipse(discCentre, ring / 2, ring / 2);
        }

        if (!box.label.isEmpty()) {
            design::fillCapsule(painter, box.label, withAlpha(surface, 0.75));
            const QFont font = labelFont(hovered || selected);
            painter.setFont(font);
            painter.setPen(dimmed ? AppTheme::textTertiary.current() : AppTheme::textPrimary.current());
            const QRectF text = box.label.adjusted(6, 1, -6, -1);
            painter.drawText(text, Qt::AlignCenter,
                             QFontMetricsF(font).elidedText(wiki->title, Qt::ElideMiddle, text.width()));
        }
        painter.restore();
    }

    // The two capsules.
    painter.setOpacity(canvas);
    const QFont capsuleFont = design::designFont(11);
    painter.setFont(capsuleFont);
    for (const QRectF &capsule : {countCapsuleRect(), zoomCapsuleRect()}) {
        painter.setPen(QPen(AppTheme::hairline.current(), 1));
        painter.setBrush(AppTheme::raisedSurface.current());
        painter.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), capsule.height() / 2,
                                capsule.height() / 2);
    }
    painter.setPen(AppTheme::textSecondary.current());
    painter.drawText(countCapsuleRect().adjusted(10, 0, -10, 0), Qt::AlignCenter, m_scene.countText());
    const QRectF zoomCapsule = zoomCapsuleRect();
    QFont digits = capsuleFont;
    // Figures of one width, so the percentage does not shift as it changes.
    digits.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), digits.family()});
    painter.setFont(digits);
    painter.drawText(QRectF(zoomCapsule.left() + 10, zoomCapsule.top(),
                            zoomCapsule.width() - 20 - 10 - m_reset->width(), zoomCapsule.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, WikiGraphScene::zoomText(m_state.zoom));
}

QRectF WikiGraphView::countCapsuleRect() const
{
    const QFontMetricsF metrics(design::designFont(11));
    const double width = metrics.horizontalAdvance(m_scene.countText()) + 20;
    return QRectF(12, 12, width, metrics.height() + 12);
}

QRectF WikiGraphView::zoomCapsuleRect() const
{
    const QFontMetricsF metrics(design::designFont(11));
    // Measured for the longest reading, not the current one, so the capsule and its button stay
    // put while the zoom changes.
    const double text = metrics.horizontalAdvance(QStringLiteral("300%"));
    const double height = std::max(metrics.height(), double(m_reset->height())) + 12;
    // Gap, figures, gap, button, gap. paintEvent subtracts the three gaps and the button again to
    // get the width for the figures, so both have to change together.
    const double width = 10 + text + 10 + m_reset->width() + 10;
    return QRectF(width > 0 ? this->width() - 12 - width : 0, this->height() - 12 - height, width, height);
}

// Needed whenever the view's size, its first appearance or the panel changes, as the button and
// the panel are child widgets with no layout to move them.
void WikiGraphView::placeOverlays()
{
    const QRectF capsule = zoomCapsuleRect();
    m_reset->move(int(capsule.right() - 10 - m_reset->width()),
                  int(capsule.center().y() - m_reset->height() / 2.0));
    // Hidden until the first show, like the capsule around it, which is painted at opacity 0 until
    // then.
    m_reset->setVisible(m_appeared);
    if (m_panel) {
        // The panel hangs from the bottom edge, so its height must be settled before the position
        // is worked out.
        m_panel->adjustSize();
        m_panel->move(12, height() - 12 - m_panel->height());
    }
}

void WikiGraphView::resizeEvent(QResizeEvent *event)
{
    placeOverlays();
    QWidget::resizeEvent(event);
}

void WikiGraphView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Counted on every show, while the appearance below plays only on the first.
    if (m_recordUsage && !isRunningTests())
        m_recordUsage(services::UsageStats::Event::wikiMap);
    if (!m_appeared) {
        // Set before placeOverlays(), which reads it to decide whether the reset button is
        // visible.
        m_appeared = true;
        // The clock must outlast the last spring, because nodes jump to full size when it stops.
        // Ten pages give 450 + 500 + 350 = 1300 ms.
        const int total = appearMs + nodeSpringMs + nodeStaggerMs * int(m_scene.wikis().size());
        m_appear.setDuration(AppTheme::instantAnimations() ? 0 : total);
        // With instant animations the clock is never started, and the helpers then report the
        // finished state at once.
        if (!AppTheme::instantAnimations())
            m_appear.start();
        placeOverlays();
    }
}

bool WikiGraphView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The page's rectangle goes along, so Qt hides the tooltip once the cursor leaves that
        // page.
        if (const std::optional<QString> id = nodeAt(help->pos()))
            QToolTip::showText(help->globalPos(), tooltipText(*id), this, nodeRect(*id).toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void WikiGraphView::setHovered(const std::optional<QString> &id)
{
    // Mouse moves call this constantly, and leaving early avoids a repaint for each one within the
    // same page.
    if (m_state.hoveredId == id)
        return;
    m_state.hoveredId = id;
    setCursor(id ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void WikiGraphView::setSelected(const std::optional<QString> &id)
{
    // An id that is not in the scene counts as no selection. This also covers a remembered
    // selection whose page was removed by setGraph() between two clicks.
    const std::optional<QString> valid = id && m_scene.wiki(*id) ? id : std::nullopt;
    if (m_state.selectedId == valid)
        return;
    m_state.selectedId = valid;
    rebuildPanel();
    update();
}

void WikiGraphView::rebuildPanel()
{
    if (m_panel && (!m_state.selectedId || m_panel->wikiId() != *m_state.selectedId)) {
        m_panel->hide();
        m_panel->deleteLater(); // a click on its own button may be on the stack
        // Cleared by hand because deleteLater() leaves the object alive for now, and the test
        // below would otherwise still see a panel.
        m_panel = nullptr;
    }
    if (!m_state.selectedId || m_panel)
        return;
    const Wiki *wiki = m_scene.wiki(*m_state.selectedId);
    if (!wiki)
        return;
    WikiGraphPanel::Callbacks callbacks;
    // The callbacks can hold this because the panel is a child of the view and is destroyed with
    // it.
    callbacks.close = [this] { setSelected(std::nullopt); };
    callbacks.select = [this](const QString &id) { setSelected(id); };
    callbacks.open = [this](const Wiki &page) {
        if (m_onOpen)
            m_onOpen(page);
    };
    m_panel = new WikiGraphPanel(*wiki, nodeColor(wiki->id), m_scene.neighbours(wiki->id),
                                 std::move(callbacks), this);
    // A child created after its parent is already visible stays hidden until it is shown.
    m_panel->show();
    placeOverlays();
}

void WikiGraphView::resetView()
{
    m_resetAnimation.stop();
    // Stored before the animation starts, as its handler reads the three numbers in this order:
    // zoom, x, y.
    m_resetAnimation.setProperty("from", QVariantList{m_state.zoom, m_state.pan.x(), m_state.pan.y()});
    m_resetAnimation.setStartValue(0.0);
    m_resetAnimation.setEndValue(1.0);
    const int duration = AppTheme::durationMs(AppTheme::quickAnimation);
    // With no duration the target is set directly, and both offsets are cleared together.
    if (duration <= 0) {
        m_state.zoom = 1;
        m_state.pan = m_state.committedPan = QPointF();
        update();
        return;
    }
    m_resetAnimation.setDuration(duration);
    m_resetAnimation.setEasingCurve(QEasingCurve::InOutQuad);
    m_resetAnimation.start();
}

void WikiGraphView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A press only notes where it began. Whether it was a click or a drag is decided by the later
    // moves and the release.
    m_pressed = true;
    m_pressAt = event->position();
}

void WikiGraphView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (m_pressed) {
        const QPointF moved = at - m_pressAt;
        // Once panning has begun the threshold no longer applies, so moving back to the start does
        // not end the drag. A move of (3, 4) is 5 long and begins one; from a committed offset of
        // (10, 0) it gives (13, 4).
        if (m_state.isPanning || std::hypot(moved.x(), moved.y()) >= panThreshold) {
            m_state.isPanning = true;
            m_state.pan = m_state.committedPan + moved;
            update();
            return;
        }
    }
    setHovered(nodeAt(at));
}

void WikiGraphView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // A drag ends here and never reaches the selection code below.
    if (m_state.isPanning) {
        m_state.committedPan = m_state.pan;
        m_state.isPanning = false;
        update();
        return;
    }
    // Remembered before this click changes it, so that a double click can put it back.
    m_selectionBeforeClick = m_state.selectedId;
    const std::optional<QString> id = nodeAt(event->position());
    if (!id)
        setSelected(std::nullopt);
    else
        setSelected(m_state.selectedId == id ? std::nullopt : id);
}

// Qt sends this in place of the second press. Over a page m_pressed stays false, so the release
// that follows does not toggle the selection again.
void WikiGraphView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    const std::optional<QString> id = nodeAt(event->position());
    if (!id) {
        m_pressed = true; // the second click of the background
        m_pressAt = event->position();
        return;
    }
    // A double click opens and leaves the selection as it was before its first click.
    setSelected(m_selectionBeforeClick);
    if (const Wiki *wiki = m_scene.wiki(*id); wiki && m_onOpen)
        m_onOpen(*wiki);
}

void WikiGraphView::wheelEvent(QWheelEvent *event)
{
    const double dy = WikiGraphScene::wheelDelta(event->pixelDelta(), event->angleDelta());
    // A running reset would overwrite the new zoom on its next step.
    m_resetAnimation.stop();
    m_state.zoom = WikiGraphScene::zoomedBy(m_state.zoom, dy);
    update();
    event->accept();
}

void WikiGraphView::leaveEvent(QEvent *event)
{
    setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

} // namespace quorlin::ui::wiki
