#include "ui/editors/toolbarrule.h"

#include "ui/design/apptheme.h"

#include <QPainter>

namespace quorlin::ui::editors {

ToolbarRule::ToolbarRule(QWidget *parent) : QWidget(parent)
{
    setFixedSize(13, 24);
}

void ToolbarRule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRectF(6, (height() - 14) / 2.0, 1, 14), design::AppTheme::border.current());
}

} // namespace quorlin::ui::editors
