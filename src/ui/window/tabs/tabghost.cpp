/*
 * Manages the lifetime and position of the floating drag label. The panel has no parent, so this
 * object owns it and the destructor goes through hide to free it.
 */
#include "ui/window/tabs/tabghost.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/window/tabs/tabghostpanel.h"

#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::window {

using design::AppTheme;

TabGhost::~TabGhost()
{
    hide();
}

void TabGhost::show(const QString &title, int width, const QPoint &globalPoint)
{
    if (!m_panel) {
        m_panel = new TabGhostPanel(title, width);
    } else {
        auto *panel = static_cast<TabGhostPanel *>(m_panel.data());
        // Repeated calls with the same label only move the window and skip the repaint.
        if (panel->title() != title || panel->labelWidth() != width)
            panel->setLabel(title, width);
    }
    // A 180 wide label makes a 224 × 82 window, so its corner goes 112 left of and 41 above the
    // pointer.
    m_panel->move(globalPoint - QPoint(m_panel->width() / 2, m_panel->height() / 2));
    m_panel->show();
    m_panel->raise();
}

void TabGhost::hide()
{
    if (m_panel) {
        m_panel->hide();
        // Deleting the widget clears the QPointer, which is what makes panel() null and the next
        // show build a new window.
        delete m_panel.data();
    }
}

} // namespace quorlin::ui::window
