#pragma once

#include <QWidget>

namespace quorlin::ui::window {

// The tab bar's drop insertion marker: a 3 × 24 accent capsule above the tabs, taking no mouse
// events; hidden until placed.
//
// Threads: GUI thread only.
class DropMarker : public QWidget {
public:
    explicit DropMarker(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::window
