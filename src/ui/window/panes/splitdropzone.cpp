/*
 * Paints a rounded accent rectangle, inset from its own edges, to mark a split drop.
 */
#include "ui/window/panes/splitdropzone.h"

#include "ui/design/theme/apptheme.h"

#include <QPainter>

namespace quorlin::ui::window {

SplitDropZone::SplitDropZone(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("splitDropZone"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SplitDropZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(design::AppTheme::accentOutline().current(), 1));
    painter.setBrush(design::AppTheme::accentSoftFill().current());
    // The half in 4.5 centres the 1-pixel pen on a pixel row, keeping the outline crisp: a width
    // of 100 spans 4.5 to 95.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5), 8, 8);
}

} // namespace quorlin::ui::window
