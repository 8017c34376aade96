/*
 * Draws the widget's whole rect as a themed card, asking for the border colour at each paint
 * instead of storing it.
 */
#include "ui/wiki/newwikifolderpickframe.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>

namespace quorlin::ui::wiki {

void NewWikiFolderPickFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    design::paintCard(painter, rect(), 8, design::AppTheme::border.current());
}

} // namespace quorlin::ui::wiki
