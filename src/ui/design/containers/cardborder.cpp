/*
 * Strokes a rounded outline around its own rectangle, using the path that cardPath() builds for a
 * given inset.
 */
#include "ui/design/containers/cardborder.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/containers/quorlindialogshell.h"

#include <QPainter>

namespace quorlin::ui::design {

CardBorder::CardBorder(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPainterPath CardBorder::cardPath(const QRectF &rect, qreal inset)
{
    QPainterPath path;
    const QRectF box = rect.adjusted(inset, inset, -inset, -inset);
    // The radius shrinks with the box, which keeps the corners concentric with the outer ones: a
    // radius of 10 inset by 1 becomes 9.
    path.addRoundedRect(box, QuorlinDialogShell::cornerRadius - inset,
                        QuorlinDialogShell::cornerRadius - inset);
    return path;
}

void CardBorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppTheme::dialogBorder.current(), QuorlinDialogShell::borderWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // A stroke is centred on its path, so one drawn right along the widget's edge would lose its
    // outer half to clipping.
    painter.drawPath(cardPath(QRectF(rect()), QuorlinDialogShell::borderWidth / 2));
}

} // namespace quorlin::ui::design
