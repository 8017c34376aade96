#include "ui/design/emptystatetile.h"

#include "ui/design/apptheme.h"
#include "ui/design/paintshapes.h"
#include "ui/design/quorlinemptystate.h"
#include "ui/design/symbolicons.h"

#include <QPainter>

namespace quorlin::ui::design {

EmptyStateTile::EmptyStateTile(const QString &symbol, QWidget *parent) : QWidget(parent), m_symbol(symbol)
{
    setFixedSize(QuorlinEmptyState::tileSide, QuorlinEmptyState::tileSide);
}

void EmptyStateTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    fillRoundedRect(painter, QRectF(rect()), QuorlinEmptyState::tileRadius,
                    AppTheme::subtleFill.current());
    SymbolIcons::paint(painter, QRectF(rect()), 22, m_symbol,
                       AppTheme::textTertiary.current());
}

} // namespace quorlin::ui::design
