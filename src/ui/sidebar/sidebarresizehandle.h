#pragma once

// Callers make the handle and its drag preview together.
#include "ui/sidebar/sidebardragpreview.h"

#include <QWidget>

#include <optional>

namespace quorlin::ui::design {
class FadeProgress;
class HoverTracker;
} // namespace quorlin::ui::design

namespace quorlin::ui::sidebar {

class SidebarLayout;

// The strip at the sidebar's trailing edge that resizes or collapses it: a 0.5-point line in
// the border colour below the top 38 points, with an accent line over it while hovered or
// dragged; the whole strip takes the pointer (Qt::SplitHCursor). A drag proposes start width +
// travel (it starts after 1 point of travel); the release commits the preview.
//
// GUI thread only. The layout must outlive the handle.
class SidebarResizeHandle : public QWidget {
    Q_OBJECT

public:
    static constexpr int topInset = 38;

    explicit SidebarResizeHandle(SidebarLayout &layout, QWidget *parent = nullptr);

    bool isDragging() const { return m_startWidth.has_value(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SidebarLayout &m_layout;
    design::FadeProgress *m_emphasis;
    bool m_pressed = false;
    qreal m_pressX = 0;
    std::optional<double> m_startWidth; // set once the drag has moved 1 point
};

} // namespace quorlin::ui::sidebar
