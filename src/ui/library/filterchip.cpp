/*
 * Measures and paints a chip by hand: sizeHint and paintEvent use the same font choice and
 * offsets, so each change in one needs its match in the other. The setters store state and ask for
 * a new layout, a repaint or both. paintCapsule is static so that other widgets can draw the same
 * outline.
 */
#include "ui/library/filterchip.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::library {

using design::AppTheme;

FilterChip::FilterChip(const QString &symbol, const QString &text, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    design::followTheme(this);
}

void FilterChip::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    // The width can change as well: going from no symbol to one adds 14.
    updateGeometry();
    update();
}

void FilterChip::setActive(bool active)
{
    m_active = active;
    // The active state uses another font weight, so the text may need a different width.
    updateGeometry();
    update();
}

void FilterChip::setTrailingPadding(int padding)
{
    m_trailing = padding;
    updateGeometry();
}

void FilterChip::setBare(bool bare)
{
    m_bare = bare;
    update();
}

QSize FilterChip::sizeHint() const
{
    const QFont font = design::designFont(11, m_active ? AppTheme::labelWeight : AppTheme::buttonWeight);
    const QFontMetrics metrics(font);
    const int symbol = m_symbol.isEmpty() ? 0 : 10 + 4;
    // With a symbol, a 40 wide text and the default trailing 8, the width is 8 + 14 + 40 + 8 = 70.
    return {8 + symbol + metrics.horizontalAdvance(text()) + m_trailing, metrics.height() + 6};
}

void FilterChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_bare)
        paintCapsule(painter, QRectF(rect()), m_active);
    const QColor ink = m_active ? AppTheme::accent().toColor() : AppTheme::textSecondary.current();
    qreal x = 8;
    if (!m_symbol.isEmpty()) {
        design::SymbolIcons::paint(painter, QRectF(x, 0, 10, height()), 10, m_symbol, ink);
        // The symbol's 10 plus a gap of 4, as counted in sizeHint.
        x += 14;
    }
    painter.setFont(design::designFont(11, m_active ? AppTheme::labelWeight : AppTheme::buttonWeight));
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void FilterChip::paintCapsule(QPainter &painter, const QRectF &rect, bool active)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // Half a pixel inwards, so the 1 wide outline lies wholly inside rect and is not cut off at
    // the edge.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    if (active)
        painter.fillPath(capsule, AppTheme::accentSoftFill().current());
    painter.strokePath(capsule, QPen(active ? AppTheme::accentOutline().current()
                                            : AppTheme::hairline.current(), 1));
}

} // namespace quorlin::ui::library
