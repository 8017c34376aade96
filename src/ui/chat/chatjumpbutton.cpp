/*
 * Puts a small icon button in the middle of a round, shadowed widget. The constructor fixes the
 * size from the button's own hint, and paintEvent() draws the circle in the theme's current
 * colours.
 */
#include "ui/chat/chatjumpbutton.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/design/theme/themedwidgets.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPen>

namespace quorlin::ui::chat {

using design::AppTheme;

ChatJumpButton::ChatJumpButton(QWidget *parent, const QString &label)
    : QWidget(parent),
      m_button(new design::QuorlinIconButton(QStringLiteral("arrow.down"), label, design::IconButtonSize::small,
                                             design::IconButtonTint::secondary, false, std::nullopt, this))
{
    setObjectName(QStringLiteral("jumpToBottom"));
    const QSize inner = m_button->sizeHint();
    // The longer side plus 8 gives a square, so the ellipse comes out as a circle: a hint of 28 by
    // 24 gives a side of 36, with the button at (4, 6).
    const int side = qMax(inner.width(), inner.height()) + 8;
    setFixedSize(side, side);
    m_button->move((side - inner.width()) / 2, (side - inner.height()) / 2);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, int(0.24 * 255)));
    shadow->setBlurRadius(2 * 13);
    shadow->setOffset(0, 8);
    setGraphicsEffect(shadow);
    design::followTheme(this);
    hide();
}

void ChatJumpButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(AppTheme::raisedSurface.current());
    painter.setPen(QPen(AppTheme::border.current(), 1));
    // Half a pixel in, so the 1-wide outline is not cut at the widget's edge.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace quorlin::ui::chat
