#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace quorlin::ui::sidebar {

// The trailing mark of a memo row that is not done: a turning arc, or the red exclamation mark.
//
// GUI thread only.
class SidebarMemoStatusMark : public QWidget {
public:
    SidebarMemoStatusMark(bool failed, QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_failed;
    QVariantAnimation m_turn;
};

} // namespace quorlin::ui::sidebar
