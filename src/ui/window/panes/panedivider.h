#pragma once

#include "workspace/panetree.h"

#include <QWidget>

#include <functional>

namespace quorlin::ui::design {
class HoverTracker;
}

namespace quorlin::ui::window {

// A divider between two children of a split: a 1 px line (hairline, fading to border while
// hovered) in
// the middle of a transparent 9 px band that takes the pointer. A drag hands each move's offset
// along the axis, in pixels, to onDrag at once, as an increment.
//
// Threads: GUI thread only.
class PaneDivider : public QWidget {
    Q_OBJECT

public:
    static constexpr int band = 9;

    PaneDivider(workspace::SplitAxis axis, QWidget *parent = nullptr);

    workspace::SplitAxis axis() const { return m_axis; }
    bool isHovering() const;
    std::function<void(int offset)> onDrag;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int along(const QPointF &point) const;

    workspace::SplitAxis m_axis;
    design::HoverTracker *m_hover = nullptr; // hairline → border, with the quick animation
    bool m_pressed = false;
    int m_grab = 0; // where the press took the divider, along the axis, in its own coordinates
};

} // namespace quorlin::ui::window
