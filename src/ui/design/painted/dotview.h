#pragma once

#include <QWidget>

#include <functional>

namespace quorlin::ui::design {

// A round dot filling a square of side points, in the colour color() gives at paint time;
// repainted when the colour scheme changes.
//
// Threads: GUI thread only.
class DotView : public QWidget {
    Q_OBJECT

public:
    DotView(std::function<QColor()> color, int side, QWidget *parent = nullptr);

    QColor color() const { return m_color(); }
    void setColor(std::function<QColor()> color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> m_color;
};

} // namespace quorlin::ui::design
