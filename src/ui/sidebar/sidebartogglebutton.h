#pragma once

#include "ui/design/controls/quorliniconbutton.h"

#include <QString>

namespace quorlin::ui::sidebar {

class SidebarLayout;

// The button that collapses and opens the sidebar ("사이드바 접기·펴기"); its tooltip reads
// "사이드바 펴기" while collapsed and "사이드바 접기" otherwise. The window binds the catalogue's
// toggleSidebar keys to the same toggle.
//
// GUI thread only. The layout must outlive the button.
class SidebarToggleButton : public design::QuorlinIconButton {
    Q_OBJECT

public:
    static const QString accessibleLabel; // "사이드바 접기·펴기"
    static const QString collapseText;    // "사이드바 접기"
    static const QString expandText;      // "사이드바 펴기"

    explicit SidebarToggleButton(SidebarLayout &layout, QWidget *parent = nullptr);

private:
    void refreshTooltip();

    SidebarLayout &m_layout;
};

} // namespace quorlin::ui::sidebar
