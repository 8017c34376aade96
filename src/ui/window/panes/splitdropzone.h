#pragma once

#include <QWidget>

namespace quorlin::ui::window {

// The pane's mark for a split drop: an accent fill with an outline. It takes no clicks, so the
// drop still reaches the pane.
//
// Threads: GUI thread only.
class SplitDropZone : public QWidget {
public:
    explicit SplitDropZone(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::window
