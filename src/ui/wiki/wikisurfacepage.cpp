/*
 * Fills the whole widget with the surface colour, looked up at each paint instead of being stored.
 */
#include "ui/wiki/wikisurfacepage.h"

#include "ui/design/apptheme.h"
#include "ui/design/themedwidgets.h"

#include <QPainter>

namespace quorlin::ui::wiki {

WikiSurfacePage::WikiSurfacePage()
{
    design::followTheme(this);
}

void WikiSurfacePage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), design::AppTheme::surface.current());
}

} // namespace quorlin::ui::wiki
