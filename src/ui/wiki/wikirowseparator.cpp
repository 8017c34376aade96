/*
 * Paints a one-unit hairline starting 60 units from the left; at widths up to 60 nothing is drawn.
 */
#include "ui/wiki/wikirowseparator.h"

#include "ui/design/apptheme.h"

#include <QPainter>

namespace quorlin::ui::wiki {

void WikiRowSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(60, 0, std::max(0, width() - 60), 1),
                     design::AppTheme::hairline.current());
}

} // namespace quorlin::ui::wiki
