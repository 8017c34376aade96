/*
 * Draws a pixmap clipped to a rounded frame of fixed size, then outlines the frame.
 */
#include "ui/chat/bubblethumbnail.h"

#include "ui/design/theme/apptheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace quorlin::ui::chat {

BubbleThumbnail::BubbleThumbnail(QPixmap pixmap) : m_pixmap(std::move(pixmap))
{
    setFixedSize(frameSize);
}

void BubbleThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    clip.addRoundedRect(frame, 8, 8);
    painter.save();
    painter.setClipPath(clip);
    // The pixmap is stretched to the whole frame, so its proportions are kept only if they match
    // 132×92.
    painter.drawPixmap(rect(), m_pixmap);
    // The clip must go first, or it would cut off the outer half of the outline.
    painter.restore();
    painter.setPen(QPen(design::AppTheme::border.current(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(clip);
}

} // namespace quorlin::ui::chat
