#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QPainter;

namespace quorlin::ui::window {

// A full-window layer of the main window: an optional dimming whose clicks are reported (the
// panel's own clicks stay with the panel), or a plain rounded fill. Hidden until shown.
//
// Threads: GUI thread only.
class OverlayLayer : public QWidget {
public:
    OverlayLayer(QColor dimming, QWidget *parent);
    std::function<void()> onDimmingClicked;
    std::function<void(QPainter &)> paintFill;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QColor m_dimming;
};

} // namespace quorlin::ui::window
