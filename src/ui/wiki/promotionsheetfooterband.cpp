/*
 * Paints the footer's background, square at the top and rounded below.
 */
#include "ui/wiki/promotionsheetfooterband.h"

#include "ui/design/theme/apptheme.h"
#include "ui/wiki/promotionsheetdialog.h"

#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::wiki {

void PromotionSheetFooterBand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = PromotionSheetDialog::cornerRadius;
    QPainterPath shape;
    // The shape starts one radius above the widget and the clip cuts that part off: with radius 13
    // the upper curves lie between -13 and 0.
    shape.addRoundedRect(QRectF(rect()).adjusted(0, -radius, 0, 0), radius, radius);
    painter.setClipRect(rect());
    painter.fillPath(shape, design::AppTheme::raisedSurface.current());
}

} // namespace quorlin::ui::wiki
