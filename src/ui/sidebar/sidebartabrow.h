#pragma once

#include <QWidget>

namespace quorlin::ui::sidebar {

// The row behind the sidebar's tabs: the row-hover fill with a border line along its bottom.
//
// GUI thread only.
class SidebarTabRow : public QWidget {
public:
    explicit SidebarTabRow(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::sidebar
