/*
 * Fills the whole widget with the surface colour, looked up at each paint so that a repaint alone
 * suffices.
 */
#include "ui/design/surfacepage.h"

#include "ui/design/apptheme.h"
#include "ui/design/themedwidgets.h"

#include <QPainter>

namespace quorlin::ui::design {

SurfacePage::SurfacePage(QWidget *parent) : QWidget(parent)
{
    followTheme(this);
}

void SurfacePage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppTheme::surface.current());
}

} // namespace quorlin::ui::design
