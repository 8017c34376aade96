/*
 * Draws its own symbol and leaves press tracking and the clicked signal to QAbstractButton; the
 * memo row forwards that signal as its removal request.
 */
#include "ui/wiki/promotionmemoremovebutton.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/wiki/promotionmemorow.h"

#include <QPainter>

namespace quorlin::ui::wiki {

PromotionMemoRemoveButton::PromotionMemoRemoveButton()
{
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
    // Without a focus policy, a click leaves the keyboard focus where it was, for example in a
    // name field.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(PromotionMemoRow::removeLabel);
    setToolTip(PromotionMemoRow::removeHelp);
}

void PromotionMemoRemoveButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    design::SymbolIcons::paint(painter, QRectF(rect()), 10, QStringLiteral("xmark"),
                               design::AppTheme::textTertiary.current());
}

} // namespace quorlin::ui::wiki
