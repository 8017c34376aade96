/*
 * Draws one symbol from a stored name, size and colour pair. The setters and a scheme change only
 * schedule a repaint, and the colour is resolved while painting.
 */
#include "ui/design/symbolview.h"

#include "ui/design/appearance.h"
#include "ui/design/symbolicons.h"

#include <QPainter>

#include <cmath>

namespace quorlin::ui::design {

SymbolView::SymbolView(const QString &symbol, qreal size, AdaptiveColor color, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
}

void SymbolView::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    // No new layout is needed, since the size hint depends on m_size alone.
    update();
}

void SymbolView::setColor(AdaptiveColor color)
{
    m_color = color;
    update();
}

QSize SymbolView::sizeHint() const
{
    // Rounded up so a fractional size still fits: 10.5 gives 11 by 11.
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SymbolIcons::paint(painter, QRectF(rect()), m_size, m_symbol, m_color.current());
}

} // namespace quorlin::ui::design
