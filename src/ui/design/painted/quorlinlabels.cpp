/*
 * Paints a source type's symbol over a rounded square, taking both colours from AppTheme by type
 * at paint time.
 */
#include "ui/design/painted/quorlinlabels.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/painted/sourcesymbol.h"
#include "ui/design/painted/symbolicons.h"

#include <QPainter>

#include <cmath>

namespace quorlin::ui::design {

QuorlinSourceIcon::QuorlinSourceIcon(storage::SourceType type, qreal side, QWidget *parent)
    : QWidget(parent), m_type(type), m_side(side)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString QuorlinSourceIcon::symbolName(storage::SourceType type)
{
    return sourceSymbolName(type);
}

QSize QuorlinSourceIcon::sizeHint() const
{
    // Rounded up so a fractional side is not clipped: 22.5 asks for 23, while painting still
    // covers 22.5.
    const int side = int(std::ceil(m_side));
    return QSize(side, side);
}

void QuorlinSourceIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, m_side, m_side);
    fillRoundedRect(painter, square, cornerRadius, AppTheme::sourceTintBackground(m_type).toColor());
    // The symbol takes 46 % of the side, about 14.7 points in a square of 32, centred.
    SymbolIcons::paint(painter, square, m_side * 0.46, symbolName(m_type),
                       AppTheme::sourceTint(m_type).toColor());
}

} // namespace quorlin::ui::design
