/*
 * Shows a long list of equally high rows while keeping widgets only for those near the visible
 * part. place() is the centre: it finds the index range in view, reuses built rows by key, builds
 * the absent ones, drops the rest and sets positions. Changes of count, size, position or parent,
 * and scrolling, lead back to it through placeIfReady(), which does nothing until place() has run
 * once.
 */
#include "ui/sidebar/sidebarlazycolumn.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <map>

namespace quorlin::ui::sidebar {

SidebarLazyColumn::SidebarLazyColumn(int rowHeight, Key key, Builder build, QWidget *parent)
    : QWidget(parent), m_rowHeight(rowHeight), m_key(std::move(key)), m_build(std::move(build))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SidebarLazyColumn::sizeHint() const
{
    // Spacing lies between rows only, so one is taken off: three rows of 30 with a spacing of 2
    // give 3 * 32 - 2 = 94.
    const int height = m_count == 0 ? 0 : m_count * (m_rowHeight + spacing) - spacing;
    return QSize(0, height);
}

void SidebarLazyColumn::setCount(int count)
{
    if (count != m_count) {
        m_count = count;
        setFixedHeight(sizeHint().height());
        updateGeometry();
    }
    // Runs even for an equal count, because the keys behind the indexes may have changed.
    placeIfReady();
}

void SidebarLazyColumn::rebuildRow(const QString &key)
{
    if (QWidget *row = m_built.take(key))
        drop(row);
    placeIfReady();
}

void SidebarLazyColumn::dropRows()
{
    // Nothing is placed here; the rows come back with the next place().
    for (QWidget *row : std::as_const(m_built))
        drop(row);
    m_built.clear();
}

void SidebarLazyColumn::placeIfReady()
{
    if (m_placedOnce)
        place();
}

void SidebarLazyColumn::setPinned(const std::optional<QString> &key)
{
    // Takes effect at the next place(), so a row must be pinned before a placement finds it out of
    // view.
    m_pinned = key;
}

QList<QWidget *> SidebarLazyColumn::rows() const
{
    // The hash has no order, so the rows are sorted by their vertical position.
    std::map<int, QWidget *> byTop;
    for (QWidget *row : m_built)
        byTop.emplace(row->y(), row);
    QList<QWidget *> ordered;
    for (const auto &[top, row] : byTop)
        ordered.append(row);
    return ordered;
}

QRect SidebarLazyColumn::rowRect(int index) const
{
    return QRect(0, index * (m_rowHeight + spacing), width(), m_rowHeight);
}

std::pair<int, int> SidebarLazyColumn::rangeInView() const
{
    if (m_count == 0)
        return {0, -1};
    QWidget *clip = m_area ? m_area->viewport() : window();
    // The visible part in the column's coordinates; a column not shown yet measures by its window.
    const QPoint origin = mapFrom(clip, QPoint(0, 0));
    const int top = origin.y() - overscan;
    const int bottom = origin.y() + clip->height() + overscan;
    const int pitch = m_rowHeight + spacing;
    // Leaving overscan aside, a pitch of 32 and a clip 200 high starting at 320 give rows 320 / 32
    // = 10 to 520 / 32 = 16. A column wholly outside the clip can yield last below first, which
    // place() treats as no rows.
    const int first = std::max(0, top / pitch);
    const int last = std::min(m_count - 1, bottom / pitch);
    return {first, last};
}

void SidebarLazyColumn::place()
{
    // A row built below may move the column (its layout), which asks to place again.
    if (m_placing)
        return;
    m_placing = true;
    m_placedOnce = true;
    watchScrolling();
    const auto [first, last] = rangeInView();
    QHash<QString, QWidget *> kept;
    QList<std::pair<int, QWidget *>> placedRows;
    QList<QWidget *> made;
    for (int index = first; index <= last; ++index) {
        const QString key = m_key(index);
        if (key.isEmpty())
            continue;
        QWidget *row = m_built.take(key);
        if (!row) {
            row = m_build(index);
            row->setParent(this);
            made.append(row);
            ++m_builtTotal;
        }
        kept.insert(key, row);
        placedRows.append({index, row});
    }
    // The pinned row stays alive wherever it went; every other row out of view goes.
    if (m_pinned) {
        // Finds the pinned row only when it is out of view, as the loop above has already moved
        // visible rows to kept. If its key is no longer in the list, the row stays alive where it
        // was.
        if (QWidget *row = m_built.take(*m_pinned)) {
            kept.insert(*m_pinned, row);
            for (int index = 0; index < m_count; ++index) {
                if (m_key(index) == *m_pinned) {
                    placedRows.append({index, row});
                    break;
                }
            }
        }
    }
    for (QWidget *row : std::as_const(m_built))
        drop(row);
    m_built = std::move(kept);
    for (const auto &[index, row] : std::as_const(placedRows))
        row->setGeometry(rowRect(index));
    // Placed first: a row shown before its place would be drawn where it was made.
    for (QWidget *row : std::as_const(made))
        row->show();
    // Cleared before the signal, so a slot may cause another placement.
    m_placing = false;
    Q_EMIT placed(first, last);
}

void SidebarLazyColumn::drop(QWidget *row)
{
    row->hide();
    row->deleteLater();
}

void SidebarLazyColumn::watchScrolling()
{
    QAbstractScrollArea *area = nullptr;
    for (QWidget *up = parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(up);
    // The search runs at every placement, so a column moved into another scroll area leaves the
    // old one's viewport and scroll bar and follows the new one.
    if (area == m_area)
        return;
    if (m_area) {
        m_area->viewport()->removeEventFilter(this);
        disconnect(m_area->verticalScrollBar(), nullptr, this, nullptr);
    }
    m_area = area;
    if (!area)
        return;
    area->viewport()->installEventFilter(this);
    // Connected after the area's own handler: the content has moved when this runs.
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &SidebarLazyColumn::placeAfterScrolling);
}

void SidebarLazyColumn::placeAfterScrolling()
{
    // Several scroll steps before the queued call runs share a single placement.
    if (m_placeQueued)
        return;
    m_placeQueued = true;
    // Before the paint the scroll asked for: a posted update request waits behind normal events.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset first, so that scrolling during the placement can queue another.
            m_placeQueued = false;
            placeIfReady();
        },
        Qt::QueuedConnection);
}

bool SidebarLazyColumn::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    // Covers moves within the parent; scrolling that moves an ancestor instead sends no Move here
    // and is caught through the scroll bar.
    case QEvent::Move:
    case QEvent::ParentChange:
        placeIfReady();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool SidebarLazyColumn::eventFilter(QObject *watched, QEvent *event)
{
    // A taller viewport shows more rows although the column's own geometry may stay the same.
    if (m_area && watched == m_area->viewport() && event->type() == QEvent::Resize)
        placeIfReady();
    return QWidget::eventFilter(watched, event);
}

} // namespace quorlin::ui::sidebar
