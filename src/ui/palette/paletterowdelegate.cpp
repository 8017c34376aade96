/*
 * Measures and paints the palette's rows for an item view. A row's height is a header part, zero
 * unless the row opens a group, plus the row itself; paint() splits its rectangle with the same
 * headerHeight() and lays out symbol, meta and texts in the rest. Measuring and painting each
 * spell out the text fonts and the gap between title and snippet, so a change to one needs the
 * same change in the other.
 */
#include "ui/palette/paletterowdelegate.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/palette/commandpaletteview.h"
#include "ui/palette/palettemodel.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace quorlin::ui::palette {

using design::AppTheme;

namespace {

constexpr int headerAbove = 10;
constexpr int headerBelow = 4;
constexpr int rowVertical = 7;

// The model has no role for the tint, so the item is looked up by row: index must come from this
// model itself, not from a proxy with other row numbers.
QColor tintOf(const QModelIndex &index, const PaletteModel &model)
{
    const PaletteItem &item = model.items().at(index.row());
    switch (item.tint) {
    case PaletteTint::accent:
        return AppTheme::accent().toColor();
    case PaletteTint::sourceType:
        return AppTheme::sourceTint(item.sourceType).toColor();
    case PaletteTint::secondary:
        break;
    }
    return AppTheme::textSecondary.current();
}

} // namespace

PaletteRowDelegate::PaletteRowDelegate(const PaletteModel &model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QFont PaletteRowDelegate::headerFont()
{
    QFont font = design::designFont(10.5, AppTheme::strongWeight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.42);
    return font;
}

// The model gives a header only where the group differs from the row before, so a row's height
// also depends on its neighbour.
int PaletteRowDelegate::headerHeight(const QModelIndex &index)
{
    if (!index.data(PaletteModel::GroupHeaderRole).isValid())
        return 0;
    return headerAbove + QFontMetrics(headerFont()).height() + headerBelow;
}

// The symbol's 22 pixels are the least content height. A title 18 high alone gives 22 + 14 = 36;
// with a snippet 15 high it is 18 + 1 + 15 + 14 = 48.
int PaletteRowDelegate::rowHeight(const QModelIndex &index)
{
    int text = QFontMetrics(design::designFont(13.5)).height();
    if (index.data(PaletteModel::SnippetRole).isValid())
        text += 1 + QFontMetrics(design::designFont(11.5)).height();
    return std::max(22, text) + 2 * rowVertical;
}

QSize PaletteRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    return {CommandPaletteView::panelWidth - 2 * sideInset, headerHeight(index) + rowHeight(index)};
}

void PaletteRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view paints its rows with one painter, so font, pen and render hint must not leak into
    // the next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect full = option.rect.adjusted(sideInset, 0, -sideInset, 0);
    const int header = headerHeight(index);
    if (header > 0) {
        painter->setFont(headerFont());
        painter->setPen(AppTheme::textTertiary.current());
        const QRect headerRect(full.left() + 14, full.top() + headerAbove, full.width() - 28,
                               header - headerAbove - headerBelow);
        painter->drawText(headerRect, Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(PaletteModel::GroupHeaderRole).toString());
    }
    // The highlight fills only this part, which leaves a group's header outside it.
    const QRect row(full.left(), full.top() + header, full.width(), full.height() - header);
    if (index.data(PaletteModel::HighlightedRole).toBool()) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(row), 8, 8);
        painter->fillPath(fill, AppTheme::hoverFill.current());
    }
    const QRect content = row.adjusted(8, rowVertical, -8, -rowVertical);
    const QRect symbol(content.left(), content.center().y() - 11, 22, 22);
    design::SymbolIcons::paint(*painter, symbol, 12, index.data(PaletteModel::SymbolRole).toString(),
                               tintOf(index, m_model));
    // Meta is placed first at its full width and never elided; title and snippet share what
    // remains.
    int right = content.right();
    const QVariant meta = index.data(PaletteModel::MetaRole);
    if (meta.isValid()) {
        const QFont metaFont = design::designFont(11.5);
        const int width = QFontMetrics(metaFont).horizontalAdvance(meta.toString());
        painter->setFont(metaFont);
        painter->setPen(AppTheme::textTertiary.current());
        painter->drawText(QRect(right - width, content.top(), width, content.height()),
                          Qt::AlignRight | Qt::AlignVCenter, meta.toString());
        right -= width + 8;
    }
    // QRect::right() is left + width - 1, hence the + 1: with content starting at 16 the symbol
    // covers 16 to 37 and the text starts at 48.
    const int textLeft = symbol.right() + 1 + 10;
    const QFont titleFont = design::designFont(13.5);
    const QFont snippetFont = design::designFont(11.5);
    const QVariant snippet = index.data(PaletteModel::SnippetRole);
    const int titleHeight = QFontMetrics(titleFont).height();
    // Counts the one pixel gap as well, so title and snippet are centred as one block.
    const int snippetHeight = snippet.isValid() ? 1 + QFontMetrics(snippetFont).height() : 0;
    const int top = content.center().y() - (titleHeight + snippetHeight) / 2;
    // A long meta can use up the whole row; the width then stops at zero instead of turning
    // negative.
    const int width = std::max(0, right - textLeft);
    painter->setFont(titleFont);
    painter->setPen(AppTheme::textPrimary.current());
    painter->drawText(QRect(textLeft, top, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(),
                                                         Qt::ElideRight, width));
    if (snippet.isValid()) {
        painter->setFont(snippetFont);
        painter->setPen(AppTheme::textSecondary.current());
        painter->drawText(QRect(textLeft, top + titleHeight + 1, width, snippetHeight - 1),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(snippetFont).elidedText(snippet.toString(), Qt::ElideRight, width));
    }
    painter->restore();
}

} // namespace quorlin::ui::palette
