/*
 * Connects a button to the shared sidebar layout. A click only asks the layout to toggle; the
 * tooltip is then refreshed by the layout's width signal, so it also follows changes made by other
 * means than this button.
 */
#include "ui/sidebar/sidebartogglebutton.h"

#include "app/shortcutcatalogue.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/sidebar/folderdrop.h"
#include "ui/sidebar/sidebarlayout.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::sidebar {

const QString SidebarToggleButton::accessibleLabel = QStringLiteral("사이드바 접기·펴기");

const QString SidebarToggleButton::collapseText = QStringLiteral("사이드바 접기");

const QString SidebarToggleButton::expandText = QStringLiteral("사이드바 펴기");

SidebarToggleButton::SidebarToggleButton(SidebarLayout &layout, QWidget *parent)
    : design::QuorlinIconButton(QStringLiteral("sidebar.left"), accessibleLabel,
                                design::IconButtonSize::regular, design::IconButtonTint::secondary,
                                false, std::nullopt, parent),
      m_layout(layout)
{
    // Called once directly, since the signal reports only later changes and the tooltip would
    // otherwise stay unset until the first one.
    refreshTooltip();
    connect(&layout, &SidebarLayout::widthChanged, this, &SidebarToggleButton::refreshTooltip);
    connect(this, &QAbstractButton::clicked, this, [this] { m_layout.toggle(); });
}

void SidebarToggleButton::refreshTooltip()
{
    // The tooltip names what a click will do, not the present state.
    setToolTip(m_layout.isCollapsed() ? expandText : collapseText);
}

} // namespace quorlin::ui::sidebar
