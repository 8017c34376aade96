#pragma once

#include <QWidget>

namespace quorlin::ui::editors {

// The 1 × 14 rule between toolbar groups, 6 points clear on each side.
//
// Threads: GUI thread only.
class ToolbarRule : public QWidget {
public:
    explicit ToolbarRule(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::editors
