/*
 * Places items from left to right and wraps to a new row when the next one would pass the width.
 * arrange() does the arithmetic on plain sizes; the size queries and setGeometry() all go through
 * it with the same shown items, so the height that is measured matches the rows that are placed.
 */
#include "ui/design/containers/flowlayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::design {

FlowLayout::Arrangement FlowLayout::arrange(const QList<QSizeF> &sizes,
                                            std::optional<qreal> maxWidth, qreal spacing,
                                            qreal lineSpacing)
{
    Arrangement result;
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    qreal widest = 0;
    for (const QSizeF &size : sizes) {
        // Widths 40, 40, 40 with spacing 8 and a limit of 100 start at 0 and 48; the third would
        // end at 136 and wraps. The x > 0 test keeps an item wider than the limit from leaving an
        // empty row before it.
        if (x > 0 && maxWidth && x + size.width() > *maxWidth) {
            x = 0;
            y += rowHeight + lineSpacing;
            rowHeight = 0;
        }
        result.origins.append(QPointF(x, y));
        x += size.width() + spacing;
        // x already includes the gap after this item, so the gap is taken off to get the item's
        // right edge.
        widest = std::max(widest, x - spacing);
        rowHeight = std::max(rowHeight, size.height());
    }
    // An item wider than the limit is still reported as the limit.
    result.width = maxWidth ? std::min(*maxWidth, widest) : widest;
    // rowHeight belongs to the last row, which has no line spacing below it; an empty list gives
    // 0.
    result.height = y + rowHeight;
    return result;
}

FlowLayout::FlowLayout(qreal spacing, qreal lineSpacing, QWidget *parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items until takeAt() hands one to the caller, who must then delete it.
    qDeleteAll(m_items);
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // Null past the end is how Qt's own walks over a layout know to stop.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QLayoutItem *> FlowLayout::shownItems() const
{
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items) {
        // A hidden widget's item normally counts as empty, so hiding a widget closes its gap.
        if (!item->isEmpty())
            shown.append(item);
    }
    return shown;
}

FlowLayout::Arrangement FlowLayout::arrangeShown(const QList<QLayoutItem *> &shown,
                                                 std::optional<qreal> maxWidth) const
{
    QList<QSizeF> sizes;
    sizes.reserve(shown.size());
    for (const QLayoutItem *item : shown)
        sizes.append(QSizeF(item->sizeHint()));
    return arrange(sizes, maxWidth, m_spacing, m_lineSpacing);
}

QSize FlowLayout::withMargins(QSizeF content) const
{
    const QMargins margins = contentsMargins();
    // Rounded up, so 88.2 asks for 89 and the content is not cut short.
    return QSize(int(std::ceil(content.width())) + margins.left() + margins.right(),
                 int(std::ceil(content.height())) + margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Without a limit nothing wraps, so the preferred size is one long row.
    const Arrangement row = arrangeShown(shownItems(), std::nullopt);
    return withMargins(QSizeF(row.width, row.height));
}

QSize FlowLayout::minimumSize() const
{
    const Arrangement row = arrangeShown(shownItems(), std::nullopt);
    // The zero width lets a parent narrow the layout until its rows wrap.
    return withMargins(QSizeF(0, row.height));
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // Margins wider than the given width would make this negative; at 0, items of positive width
    // get a row each.
    const qreal inner = std::max(0, width - margins.left() - margins.right());
    return withMargins(QSizeF(0, arrangeShown(shownItems(), inner).height)).height();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem *> shown = shownItems();
    // The same list is arranged and then walked, so origin i belongs to item i.
    const Arrangement arrangement = arrangeShown(shown, qreal(std::max(0, inner.width())));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QPointF origin = arrangement.origins.at(i);
        shown.at(i)->setGeometry(QRect(inner.topLeft() + origin.toPoint(), shown.at(i)->sizeHint()));
    }
}

} // namespace quorlin::ui::design
