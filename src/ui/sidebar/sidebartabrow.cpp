/*
 * Paints the tab row's background; the border goes on after the fill, which covers the whole
 * widget and would hide it.
 */
#include "ui/sidebar/sidebartabrow.h"

#include "ui/design/theme/apptheme.h"

#include <QPainter>

namespace quorlin::ui::sidebar {

void SidebarTabRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), design::AppTheme::rowHoverFill.current());
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), design::AppTheme::border.current());
}

} // namespace quorlin::ui::sidebar
