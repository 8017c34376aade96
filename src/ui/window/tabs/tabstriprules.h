#pragma once

#include "capture/notedrag.h"
#include "workspace/panedroptarget.h"
#include "workspace/stripgeometry.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <optional>

namespace quorlin::ui::window {

// The widget-free decisions of the tab bar: sizes, the active tab's outline, which separators
// show, when the row overflows, which dropped texts open, and the torn-out window's frame.
//
// Any thread (pure functions).
namespace tabstrip {

inline constexpr qreal barHeight = 38;
inline constexpr qreal itemHeight = 34;
inline constexpr qreal itemTopPadding = 4;
inline constexpr qreal minTabWidth = 120;
inline constexpr qreal idealTabWidth = 180;
inline constexpr qreal maxTabWidth = 220;
inline constexpr qreal separatorWidth = 0.5;
inline constexpr qreal separatorHeight = 16;
inline constexpr qreal newTabWidth = 40;
// The least tab that still holds its close slot: 18 before the title, 12 after it, the 16 slot
// and 12 after that.
inline constexpr qreal closableTabWidth = 58;
inline constexpr qreal overflowPadding = 40;
inline constexpr qreal leadingInset = 8;
inline constexpr qreal dragStartDistance = 4;
inline constexpr qreal tearDistance = 38; // vertical pull that tears a tab off; 38 itself does not
inline constexpr qreal ghostMinWidth = 120;
inline constexpr int dragAnimationMs = 160;

// One tab being dragged in its strip. translation is the pointer's travel since the press (y
// down); destination the index a reorder would give it; tearing whether it has left the strip;
// merge the other strip under the pointer; split the pane content under it when no strip is.
struct Drag {
    QUuid id;
    qsizetype source = 0;
    QPointF translation;
    qsizetype destination = 0;
    bool tearing = false;
    std::optional<workspace::TabDropTarget> merge;
    std::optional<workspace::PaneDropTarget> split;

    friend bool operator==(const Drag &, const Drag &) = default;
};

// The index a reorder would give tab index of count after dx: whole tab widths, halves away from
// zero, within 0 … count − 1; the index itself when tabWidth is not above 0; 0 without tabs.
qsizetype dragDestination(qsizetype index, qreal dx, qreal tabWidth, qsizetype count);

// Whether a drag has left its strip: a merge or split target, or, with two tabs or more, a
// vertical pull beyond tearDistance.
bool dragTears(qsizetype count, qreal dy, bool hasTarget);

// What a release does, the first that applies.
enum class DragRelease { merge, split, tearOut, reorder, nothing };
DragRelease dragRelease(const Drag &drag);

// Where tab e is drawn relative to its place. A drop coming in from another strip (its slot
// incomingIndex) moves the tabs from its slot on by tabWidth + 0.5; otherwise, during this
// strip's drag, the dragged tab follows the pointer (vertically only while tearing) and, while
// it reorders, the tabs it passes make room by one tabWidth.
QPointF dragOffset(qsizetype e, const std::optional<Drag> &drag,
                   std::optional<qsizetype> incomingIndex, qreal tabWidth);

// The incoming placeholder's x shift in the tabs row: centred under localX, never before the row.
qreal placeholderShift(qreal localX, qreal tabWidth);

// The active tab's outline in a rectangle of size (origin top-left, y down): straight sides
// inset by the flare, rounded top corners of radius top, bottom corners flaring out to the full
// width. Both radii shrink to fit narrow or low rectangles.
QPainterPath tabShape(const QSizeF &size, qreal top = 8, qreal flare = 6);

// A tab's width in a row: the ideal width within the item's limits.
qreal tabWidth(qreal offered = idealTabWidth);

// The width every tab of a strip visibleWidth wide takes: the ideal one, or, when the strip
// cannot show one whole ideal tab beside the pinned new-tab button, what it can show there, but
// never less than closableTabWidth. A view not yet measured (visible width 0) keeps the ideal.
qreal fittedTabWidth(qreal visibleWidth);

// Whether the row of tabs is more than half a point wider than the visible part; a view not yet
// measured (visible width 0) never overflows.
bool overflows(qreal contentWidth, qreal visibleWidth);

// Whether the separator after tab index is drawn: never during a drag, after the last tab, or
// beside the active tab.
bool separatorVisible(qsizetype index, qsizetype count, std::optional<qsizetype> activeIndex,
                      bool dragging);

// Whether a tab of a strip holding count tabs may show its close button.
bool canClose(qsizetype count, bool canCloseLastTab);

// The payloads of the dropped plain texts, in order; texts that are no payload are skipped.
QList<capture::NoteDrag::Payload> droppedPayloads(const QStringList &texts);


// The frame of the window receiving a torn-out tab, in y-up screen coordinates: the pointer sits
// 86 right of its left edge and 19 below its top; at least min(w, 220) of its width and
// min(h, 120) of its upper part stay inside visibleFrame, and its top never rises above it.
QRectF tearOutWindowFrame(const QPointF &mouse, const QSizeF &size, const QRectF &visibleFrame);

// The same for Qt's y-down global coordinates: converted to y-up at the edge, around the
// bottom of screenGeometry's coordinate space.
QRectF tearOutWindowFrameYDown(const QPointF &mouse, const QSizeF &size,
                               const QRectF &visibleFrame);

} // namespace tabstrip

} // namespace quorlin::ui::window
