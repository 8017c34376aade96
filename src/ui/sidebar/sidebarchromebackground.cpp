/*
 * Fills the widget with the theme's chrome colour, looked up again at every paint.
 */
#include "ui/sidebar/sidebarchromebackground.h"

#include "ui/design/apptheme.h"

#include <QPainter>

namespace quorlin::ui::sidebar {

void SidebarChromeBackground::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), design::AppTheme::chrome.current());
}

} // namespace quorlin::ui::sidebar
