#include "ui/design/painted/symboltile.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>

#include <cmath>

namespace quorlin::ui::design {

SymbolTile::Look SymbolTile::accentLook(int side, qreal radius, const QString &symbol,
                                        qreal symbolSize)
{
    return {.side = side, .radius = radius,
            .fill = [] { return AppTheme::accentSoftFill().current(); }, .symbol = symbol,
            .symbolSize = symbolSize, .symbolColor = [] { return AppTheme::accent().toColor(); }};
}

SymbolTile::SymbolTile(Look look, QWidget *parent) : QWidget(parent), m_look(std::move(look))
{
    setFixedSize(m_look.side, m_look.side);
    followTheme(this);
}

void SymbolTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    fillRoundedRect(painter, QRectF(rect()), m_look.radius, m_look.fill());
    // The symbol's whole-point square sits where a layout centres it, the odd point of room
    // after it, so a symbol of an odd size lands on whole pixels.
    const int square = int(std::ceil(m_look.symbolSize));
    const QRect place((width() - square) / 2, (height() - square) / 2, square, square);
    SymbolIcons::paint(painter, QRectF(place), m_look.symbolSize, m_look.symbol,
                       m_look.symbolColor());
}

} // namespace quorlin::ui::design
