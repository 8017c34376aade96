/*
 * Shows a symbol on a fixed square tile and holds the drawing code that icon buttons share with
 * it. The static functions take all they need as arguments, so another widget can use the same
 * face and highlight without creating a label. The instance only stores its symbol, size, tint and
 * active state and hands them to paintFace() on each paint.
 */
#include "ui/design/controls/quorliniconmenulabel.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/behaviour/quorlinhoverhighlight.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>

namespace quorlin::ui::design {

QuorlinHoverHighlight *QuorlinIconMenuLabel::tileHighlight(QWidget *widget, IconButtonSize size)
{
    // The colour is passed as a function, not a value, so the highlight can fetch the theme's
    // present hover fill instead of keeping the one from construction.
    return new QuorlinHoverHighlight(widget, IconButtonMetrics::of(size).radius,
                                     [] { return AppTheme::hoverFill.current(); });
}

QuorlinIconMenuLabel::QuorlinIconMenuLabel(const QString &systemImage, IconButtonSize size,
                                           IconButtonTint tint, bool isActive, QWidget *parent)
    : QWidget(parent), m_symbol(systemImage), m_size(size), m_tint(tint), m_active(isActive),
      m_highlight(tileHighlight(this, size))
{
    const int tile = IconButtonMetrics::of(size).tile;
    setFixedSize(tile, tile);
    followTheme(this);
}

void QuorlinIconMenuLabel::setActive(bool active)
{
    m_active = active;
    // A repaint is enough: the active state changes the symbol's colour, not the tile's size.
    update();
}

// Being active outranks the tint: an active tile with the secondary tint still gets the accent.
QColor QuorlinIconMenuLabel::symbolColor(IconButtonTint tint, bool isActive)
{
    return isActive || tint == IconButtonTint::accent ? AppTheme::accent().toColor()
                                                      : AppTheme::textSecondary.current();
}

void QuorlinIconMenuLabel::paintFace(QPainter &painter, const QRectF &rect,
                                     const QString &systemImage, IconButtonSize size,
                                     IconButtonTint tint, bool isActive)
{
    SymbolIcons::paint(painter, rect, IconButtonMetrics::of(size).symbolSize, systemImage,
                       symbolColor(tint, isActive));
}

QSize QuorlinIconMenuLabel::sizeHint() const
{
    const int tile = IconButtonMetrics::of(m_size).tile;
    return QSize(tile, tile);
}

void QuorlinIconMenuLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFace(painter, QRectF(rect()), m_symbol, m_size, m_tint, m_active);
}

} // namespace quorlin::ui::design
