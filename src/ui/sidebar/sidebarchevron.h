#pragma once

#include <QAbstractButton>

namespace quorlin::ui::sidebar {

// The expand control of the sidebar's folder rows: "chevron.right" (10 points, 14 by 22), turned
// a quarter while expanded. A disabled chevron keeps its place but is not drawn.
//
// GUI thread only.
class SidebarChevron : public QAbstractButton {
    Q_OBJECT

public:
    explicit SidebarChevron(QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_expanded = false;
};

} // namespace quorlin::ui::sidebar
