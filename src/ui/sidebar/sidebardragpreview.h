#pragma once

#include <QWidget>

namespace quorlin::ui::design {
class FadeProgress;
}

namespace quorlin::ui::sidebar {

class SidebarLayout;

// The line that shows where the sidebar's edge will land while the handle is dragged: 2 points
// wide in the accent at 45 %, centred on the proposed width, below the top 38 points. Lies over
// the whole window content and takes no input.
//
// GUI thread only. The layout must outlive the preview.
class SidebarDragPreview : public QWidget {
    Q_OBJECT

public:
    explicit SidebarDragPreview(SidebarLayout &layout, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SidebarLayout &m_layout;
    design::FadeProgress *m_fade;
    double m_lastWidth = 0; // where the line fades out
};

} // namespace quorlin::ui::sidebar
