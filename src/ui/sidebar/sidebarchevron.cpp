/*
 * Draws a chevron that shows an expanded state but does not change it on a click: the owner has to
 * call setExpanded.
 */
#include "ui/sidebar/sidebarchevron.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/symbolicons.h"

#include <QPainter>

namespace quorlin::ui::sidebar {

SidebarChevron::SidebarChevron(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(14, 22);
    setCursor(Qt::PointingHandCursor);
    // Gives the accessible name its first value along with the state.
    setExpanded(false);
}

void SidebarChevron::setExpanded(bool expanded)
{
    m_expanded = expanded;
    // Names what a click would do, not the current state.
    setAccessibleName(expanded ? QStringLiteral("접기") : QStringLiteral("펼치기"));
    update();
}

void SidebarChevron::paintEvent(QPaintEvent *)
{
    if (!isEnabled())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre, (7, 11), the quarter turn keeps the icon in place.
    painter.translate(width() / 2.0, height() / 2.0);
    if (m_expanded)
        painter.rotate(90);
    design::SymbolIcons::paint(painter, QRectF(-7, -7, 14, 14), 10, QStringLiteral("chevron.right"),
                               design::AppTheme::textSecondary.current());
}

} // namespace quorlin::ui::sidebar
