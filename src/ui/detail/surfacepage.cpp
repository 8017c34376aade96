/*
 * Paints a widget's whole background, looking the theme colour up again at each paint.
 */
#include "ui/detail/surfacepage.h"

#include "ui/design/apptheme.h"
#include "ui/design/themedwidgets.h"

#include <QPainter>

namespace quorlin::ui::detail {

SurfacePage::SurfacePage()
{
    design::followTheme(this);
}

void SurfacePage::paintEvent(QPaintEvent *)
{
    // The temporary painter ends with this statement, before the handler returns.
    QPainter(this).fillRect(rect(), design::AppTheme::surface.current());
}

} // namespace quorlin::ui::detail
