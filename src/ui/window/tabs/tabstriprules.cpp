/*
 * Computes the tab bar's geometry and drag decisions from its arguments alone, keeping no state.
 * For a drag, dragDestination and dragTears supply values that a Drag carries; dragOffset turns
 * that Drag into drawing positions and dragRelease into the action on release.
 */
#include "ui/window/tabs/tabstriprules.h"


#include <QMetaType>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::window::tabstrip {

QPainterPath tabShape(const QSizeF &size, qreal top, qreal flare)
{
    const qreal w = size.width();
    const qreal h = size.height();
    // The flare is fitted first and the top radius gets what is left. A 180 × 34 tab keeps 6 and
    // 8; one 20 wide keeps the flare of 6 but has its radius cut to (20 - 12) / 2 = 4.
    qreal f = std::min(w / 2, flare);
    f = std::max(std::min(f, h), qreal(0));
    qreal r = std::min((w - 2 * f) / 2, top);
    r = std::max(std::min(r, h - f), qreal(0));

    QPainterPath path(QPointF(0, h));
    path.quadTo(QPointF(f, h), QPointF(f, h - f));
    path.lineTo(f, r);
    path.quadTo(QPointF(f, 0), QPointF(f + r, 0));
    path.lineTo(w - f - r, 0);
    path.quadTo(QPointF(w - f, 0), QPointF(w - f, r));
    path.lineTo(w - f, h - f);
    path.quadTo(QPointF(w - f, h), QPointF(w, h));
    path.closeSubpath();
    return path;
}

qreal tabWidth(qreal offered)
{
    return std::clamp(offered, minTabWidth, maxTabWidth);
}

qreal fittedTabWidth(qreal visibleWidth)
{
    if (visibleWidth <= 0)
        return idealTabWidth;
    // The lower bound is 58, not minTabWidth: a strip of 200 gives 160, and one of 90 gives 58
    // instead of 50.
    return std::clamp(visibleWidth - newTabWidth, closableTabWidth, idealTabWidth);
}

bool overflows(qreal contentWidth, qreal visibleWidth)
{
    return visibleWidth > 0 && contentWidth > visibleWidth + 0.5;
}

bool separatorVisible(qsizetype index, qsizetype count, std::optional<qsizetype> activeIndex,
                      bool dragging)
{
    if (dragging || index < 0 || index >= count - 1)
        return false;
    // A separator touches the tabs on both sides of it: with four tabs and tab 2 active, those
    // after 1 and 2 are hidden and only the one after 0 shows.
    return !(activeIndex && (*activeIndex == index || *activeIndex == index + 1));
}

bool canClose(qsizetype count, bool canCloseLastTab)
{
    return count < 2 ? canCloseLastTab : true;
}

QList<capture::NoteDrag::Payload> droppedPayloads(const QStringList &texts)
{
    QList<capture::NoteDrag::Payload> payloads;
    for (const QString &text : texts)
        if (auto payload = capture::NoteDrag::Payload::fromString(text))
            payloads.append(*payload);
    return payloads;
}

qsizetype dragDestination(qsizetype index, qreal dx, qreal tabWidth, qsizetype count)
{
    // Also keeps the clamp below valid, since its upper bound would be -1 without tabs.
    if (count <= 0)
        return 0;
    // std::round takes halves away from zero.
    const qsizetype moved = tabWidth > 0 ? index + qsizetype(std::round(dx / tabWidth)) : index;
    return std::clamp(moved, qsizetype(0), count - 1);
}

bool dragTears(qsizetype count, qreal dy, bool hasTarget)
{
    // A lone tab does not tear by a vertical pull, only by having a target.
    return hasTarget || (count >= 2 && std::abs(dy) > tearDistance);
}

DragRelease dragRelease(const Drag &drag)
{
    // Targets are tested before tearing because dragTears reports a tear for them too; the other
    // order would turn a merge or split into a tear-out.
    if (drag.merge)
        return DragRelease::merge;
    if (drag.split)
        return DragRelease::split;
    if (drag.tearing)
        return DragRelease::tearOut;
    return drag.source != drag.destination ? DragRelease::reorder : DragRelease::nothing;
}

QPointF dragOffset(qsizetype e, const std::optional<Drag> &drag,
                   std::optional<qsizetype> incomingIndex, qreal tabWidth)
{
    if (incomingIndex)
        return {e >= *incomingIndex ? tabWidth + separatorWidth : 0, 0};
    if (!drag)
        return {};
    const qsizetype s = drag->source;
    if (e == s)
        return {drag->translation.x(), drag->tearing ? drag->translation.y() : 0};
    // While tearing, the destination counts as the source, which empties both ranges below and
    // lets the neighbours return to their places. Otherwise, dragging tab 1 to 3 moves tabs 2 and
    // 3 left by one width, and dragging 3 to 1 moves 1 and 2 right.
    const qsizetype t = drag->tearing ? s : drag->destination;
    if (s < e && e <= t)
        return {-tabWidth, 0};
    if (t <= e && e < s)
        return {tabWidth, 0};
    return {};
}

qreal placeholderShift(qreal localX, qreal tabWidth)
{
    return std::max(qreal(0), localX - (tabWidth + separatorWidth) / 2);
}

QRectF tearOutWindowFrame(const QPointF &mouse, const QSizeF &size, const QRectF &visibleFrame)
{
    // visibleFrame is y-up here: its "minY" is top() and its "maxY" is bottom() in QRectF terms.
    const qreal minY = visibleFrame.top();
    const qreal maxY = visibleFrame.bottom();
    const qreal w = std::min(visibleFrame.width(), size.width());
    const qreal h = std::min(visibleFrame.height(), size.height());
    // With the mouse at (500, 600), a size of 1000 × 700 and a visible frame of 1440 × 900 from
    // the origin, x is 414 and y is 600 + 19 - 700 = -81, so the top edge lies at 619 and neither
    // limit applies.
    qreal x = mouse.x() - 86;
    x = std::max(x, visibleFrame.left() - (w - std::min(w, qreal(220))));
    x = std::min(x, visibleFrame.right() - std::min(w, qreal(220)));
    qreal y = mouse.y() + 19 - h;
    y = std::max(y, minY - (h - std::min(h, qreal(120))));
    // Since h is at most the visible height, this limit cannot undo the one before it.
    y = std::min(y, maxY - h);
    return {x, y, w, h};
}

QRectF tearOutWindowFrameYDown(const QPointF &mouse, const QSizeF &size,
                               const QRectF &visibleFrame)
{
    // Mirror around y = 0: a y-down point y is -y up, and a rectangle's top becomes -bottom.
    const QRectF up(visibleFrame.left(), -visibleFrame.bottom(), visibleFrame.width(),
                    visibleFrame.height());
    const QRectF frame = tearOutWindowFrame(QPointF(mouse.x(), -mouse.y()), size, up);
    // The y-up frame's upper edge is its bottom(), so negating that gives the y-down top.
    return {frame.left(), -frame.bottom(), frame.width(), frame.height()};
}

} // namespace quorlin::ui::window::tabstrip
