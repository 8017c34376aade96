#include "ui/wiki/destinationpickerrow.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/quorlinhoverhighlight.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/labels/textmetrics.h"
#include "ui/design/theme/themedwidgets.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::wiki {

using design::AppTheme;

namespace {
constexpr qreal paddingX = 8;
constexpr qreal paddingY = 6;
constexpr qreal spacing = 8;
constexpr qreal rowSymbolSide = 12;
constexpr qreal minimumGap = 6;
constexpr qreal rowRadius = 8;
} // namespace

DestinationPickerRow::DestinationPickerRow(Kind kind, const QString &label, const QString &caption,
                                           bool selected, QWidget *parent)
    : QAbstractButton(parent), m_kind(kind), m_label(label), m_caption(caption), m_selected(selected)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (m_kind == Kind::existing) {
        m_highlight = new design::QuorlinHoverHighlight(this, rowRadius,
                                                        [] { return AppTheme::hoverFill.current(); });
    }
    design::followTheme(this);
}

QString DestinationPickerRow::symbol() const
{
    if (m_selected)
        return QStringLiteral("checkmark.circle.fill");
    return m_kind == Kind::existing ? QStringLiteral("books.vertical") : QStringLiteral("plus.circle.fill");
}

QFont DestinationPickerRow::labelFont() const
{
    return design::designFont(titleSize, m_kind == Kind::newPage ? AppTheme::emphasisWeight : QFont::Normal);
}

QFont DestinationPickerRow::captionFont() const
{
    return design::designFont(captionSize);
}

QSize DestinationPickerRow::sizeHint() const
{
    const QSizeF label = design::textmetrics::naturalSize(labelFont(), m_label);
    qreal width = 2 * paddingX + rowSymbolSide + spacing + label.width();
    if (!m_caption.isEmpty())
        width += minimumGap + design::textmetrics::naturalSize(captionFont(), m_caption).width();
    const qreal height = 2 * paddingY + std::max(rowSymbolSide, label.height());
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize DestinationPickerRow::minimumSizeHint() const
{
    return QSize(int(2 * paddingX + rowSymbolSide + spacing), sizeHint().height());
}

QRectF DestinationPickerRow::labelRect() const
{
    const QRectF inner = QRectF(rect()).adjusted(paddingX, paddingY, -paddingX, -paddingY);
    qreal right = inner.right();
    if (!m_caption.isEmpty())
        right -= minimumGap + design::textmetrics::naturalSize(captionFont(), m_caption).width();
    const qreal left = inner.left() + rowSymbolSide + spacing;
    return QRectF(left, inner.top(), std::max<qreal>(0, right - left), inner.height());
}

QString DestinationPickerRow::shownLabel() const
{
    return QFontMetricsF(labelFont()).elidedText(m_label, Qt::ElideRight, labelRect().width());
}

void DestinationPickerRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const bool tinted = m_kind == Kind::newPage || m_selected;
    if (tinted) {
        QPainterPath shape;
        shape.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), rowRadius, rowRadius);
        painter.fillPath(shape, AppTheme::accentSoftFill().current());
        if (m_kind == Kind::newPage && m_selected) {
            painter.setPen(QPen(AppTheme::accentOutline().current(), 1));
            painter.drawPath(shape);
        }
    }
    const QColor symbolColor = m_kind == Kind::newPage || m_selected ? AppTheme::accent().toColor()
                                                                     : AppTheme::textSecondary.current();
    const QRectF symbolRect(paddingX, (bounds.height() - rowSymbolSide) / 2, rowSymbolSide, rowSymbolSide);
    design::SymbolIcons::paint(painter, symbolRect, rowSymbolSide, symbol(), symbolColor);

    painter.setFont(labelFont());
    painter.setPen(AppTheme::textPrimary.current());
    painter.drawText(labelRect(), Qt::AlignLeft | Qt::AlignVCenter, shownLabel());
    if (!m_caption.isEmpty()) {
        painter.setFont(captionFont());
        painter.setPen(AppTheme::textTertiary.current());
        painter.drawText(bounds.adjusted(paddingX, 0, -paddingX, 0), Qt::AlignRight | Qt::AlignVCenter,
                         m_caption);
    }
}

} // namespace quorlin::ui::wiki
