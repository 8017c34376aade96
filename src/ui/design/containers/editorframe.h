#pragma once

#include <QWidget>

namespace quorlin::ui::design {

// The rounded frame an editor sits in: radius 8, raised surface, 1-point hairline, 8 points of
// padding around the child.
class EditorFrame : public QWidget {
    Q_OBJECT

public:
    EditorFrame(QWidget *child, int minimumHeight, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::design
