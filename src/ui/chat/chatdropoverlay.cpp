/*
 * Draws a dashed rounded frame over its parent and stays out of the way of the mouse. It starts
 * hidden, and its size and visibility are left to the owner.
 */
#include "ui/chat/chatdropoverlay.h"

#include "ui/design/theme/apptheme.h"

#include <QPainter>
#include <QPen>

namespace quorlin::ui::chat {

ChatDropOverlay::ChatDropOverlay(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dropOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // An explicit hide keeps the overlay from appearing along with its parent.
    hide();
}

void ChatDropOverlay::paintEvent(QPaintEvent *)
{
    constexpr qreal lineWidth = 2;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(design::AppTheme::accent().toColor(), lineWidth);
    // Qt counts dashes in line widths: 6 points drawn, 4 left out.
    pen.setDashPattern({6 / lineWidth, 4 / lineWidth});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The 2-point line is centred 8 points in, so it covers 7 to 9 points from the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(8, 8, -8, -8), 13, 13);
}

} // namespace quorlin::ui::chat
