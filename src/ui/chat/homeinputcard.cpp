/*
 * Paints a rounded card over its shadow and, while the referenced flag is true, a dashed outline
 * on top; the card is not told when the flag changes, so whoever writes it must also call
 * update().
 */
#include "ui/chat/homeinputcard.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/paintshapes.h"

#include <QPainter>
#include <QPen>

namespace quorlin::ui::chat {

using design::AppTheme;

HomeInputCard::HomeInputCard(const bool &dropTarget) : m_dropTarget(dropTarget)
{
    setCursor(Qt::IBeamCursor);
}

void HomeInputCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The inset of 1 leaves room for the shadow's shift and for the outer half of the 2-wide
    // dashed pen.
    const QRectF outline = QRectF(rect()).adjusted(1, 1, -1, -1);
    design::fillRoundedRect(painter, outline.translated(0, 1), 13, AppTheme::cardShadow.color.toColor());
    painter.setBrush(AppTheme::raisedSurface.current());
    painter.setPen(QPen(AppTheme::border.current(), 1));
    painter.drawRoundedRect(outline, 13, 13);
    if (m_dropTarget) {
        QPen dashed(AppTheme::accent().toColor(), 2);
        dashed.setDashPattern({3, 2}); // 6 on, 4 off at a width of 2
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outline, 13, 13);
    }
}

} // namespace quorlin::ui::chat
