/*
 * Draws a separator by filling the whole of a fixed-size widget.
 */
#include "ui/palette/findbardivider.h"

#include "ui/design/apptheme.h"

#include <QPainter>

namespace quorlin::ui::palette {

FindBarDivider::FindBarDivider(QWidget *parent) : QWidget(parent)
{
    setFixedSize(1, 16);
}

void FindBarDivider::paintEvent(QPaintEvent *)
{
    // The colour is looked up at each paint, not stored.
    QPainter(this).fillRect(rect(), design::AppTheme::hairline.current());
}

} // namespace quorlin::ui::palette
