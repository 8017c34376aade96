/*
 * Paints a small cross as a button and leaves press and click handling to QAbstractButton. It
 * takes no keyboard focus, so clicking it leaves the focus where it was.
 */
#include "ui/window/tabs/tabclosebutton.h"

#include "app/shortcutcatalogue.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/paintshapes.h"

#include <QPainter>

namespace quorlin::ui::window {

using design::AppTheme;

TabCloseButton::TabCloseButton(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(app::ShortcutCatalogue::hint(QStringLiteral("탭 닫기"),
                                            app::ShortcutCatalogue::closeTab()));
    setAccessibleName(QStringLiteral("탭 닫기"));
    // Makes Qt repaint the button when the pointer enters or leaves; paintEvent reads underMouse()
    // and would otherwise keep a stale fill.
    setAttribute(Qt::WA_Hover);
}

void TabCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse())
        design::fillRoundedRect(painter, QRectF(rect()), 4, AppTheme::hoverFill.current());
    QPen pen(AppTheme::textSecondary.current(), 1.4);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // In the 16 slot the strokes run between 4.5 and 11.5 on both axes, and the round caps reach
    // 0.7 further.
    const QRectF mark = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
    painter.drawLine(mark.topLeft(), mark.bottomRight());
    painter.drawLine(mark.topRight(), mark.bottomLeft());
}

} // namespace quorlin::ui::window
