/*
 * Draws a small x in the accent colour as a button with no text, so the tooltip and accessible
 * name carry its meaning.
 */
#include "ui/library/cleardatebutton.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/symbolicons.h"

#include <QPainter>

namespace quorlin::ui::library {

ClearDateButton::ClearDateButton()
{
    setToolTip(QStringLiteral("날짜 필터 해제"));
    setAccessibleName(QStringLiteral("날짜 필터 해제"));
    // Makes Qt repaint on enter and leave; paintEvent reads underMouse() and would otherwise show
    // a stale opacity.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

QSize ClearDateButton::sizeHint() const
{
    // 22 by 22: the symbol's box is 16 wide, and the other 6 stay empty at its right.
    return {16 + 6, 10 + 6 + 6};
}

void ClearDateButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor color = design::AppTheme::accent().toColor();
    color.setAlphaF(underMouse() ? 1.0 : 0.55);
    design::SymbolIcons::paint(painter, QRectF(0, 0, 16, height()), 10, QStringLiteral("xmark"), color);
}

} // namespace quorlin::ui::library
