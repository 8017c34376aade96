#include "ui/design/quorlinlabels.h"

#include "ui/design/apptheme.h"
#include "ui/design/sourcesymbol.h"
#include "ui/design/symbolicons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorlin::ui::design {

QuorlinBadge::QuorlinBadge(const QString &label, AdaptiveColor foreground,
                           AdaptiveColor background, qreal size, QWidget *parent)
    : PaddedLabel(label,
                  {size, AppTheme::strongWeight, {5, 2}, 4, false,
                   [foreground] { return foreground.current(); },
                   [background] { return background.current(); }, {}},
                  parent)
{
}

QuorlinTagChip::QuorlinTagChip(const QString &label, qreal size, QWidget *parent)
    : PaddedLabel(label,
                  {size, QFont::Normal, {6, 2}, 5, true,
                   [] { return AppTheme::textSecondary.current(); },
                   [] { return AppTheme::chipFill.current(); }, {}},
                  parent)
{
}

QuorlinKeycap::QuorlinKeycap(const QString &keys, QWidget *parent)
    : PaddedLabel(keys,
                  {11.5, AppTheme::labelWeight, {6, 2}, 5, false,
                   [] { return AppTheme::textSecondary.current(); }, {},
                   [] { return AppTheme::border.current(); }},
                  parent)
{
    // Keys have no place to wrap: a narrower keycap would cut them at both ends.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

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
    const int side = int(std::ceil(m_side));
    return QSize(side, side);
}

void QuorlinSourceIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, m_side, m_side);
    QPainterPath path;
    path.addRoundedRect(square, cornerRadius, cornerRadius);
    painter.fillPath(path, AppTheme::sourceTintBackground(m_type).toColor());
    SymbolIcons::paint(painter, square, m_side * 0.46, symbolName(m_type),
                       AppTheme::sourceTint(m_type).toColor());
}

} // namespace quorlin::ui::design
