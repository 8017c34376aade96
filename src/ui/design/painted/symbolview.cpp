/*
 * Draws one named symbol centred in the widget through SymbolIcons::paint. Both constructors end
 * up storing a colour function, which paintEvent calls each time.
 */
#include "ui/design/painted/symbolview.h"

#include "ui/design/painted/symbolicons.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>

#include <cmath>

namespace quorlin::ui::design {

SymbolView::SymbolView(const QString &symbol, qreal size, AdaptiveColor color, QWidget *parent)
    : SymbolView(symbol, size, [color] { return color.current(); }, parent)
{
}

SymbolView::SymbolView(const QString &symbol, qreal size, std::function<QColor()> color,
                       QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(std::move(color))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

void SymbolView::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    // A repaint is enough, as the size hint depends on m_size and not on the symbol.
    update();
}

void SymbolView::setColor(AdaptiveColor color)
{
    // Captures the adaptive colour itself, so current() is resolved at each paint rather than
    // fixed here.
    m_color = [color] { return color.current(); };
    update();
}

QSize SymbolView::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SymbolIcons::paint(painter, QRectF(rect()), m_size, m_symbol, m_color());
}

} // namespace quorlin::ui::design
