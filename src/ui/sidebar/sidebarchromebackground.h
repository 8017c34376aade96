#pragma once

#include <QWidget>

namespace quorlin::ui::sidebar {

// The sidebar frame's own background: the window chrome.
//
// GUI thread only.
class SidebarChromeBackground : public QWidget {
public:
    explicit SidebarChromeBackground(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::sidebar
