#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace quorlin::ui::design {

// A rounded rectangle behind its children: fill() and, when given, a 1-point border().
// Redrawn when the accent or the appearance changes.
//
// Threads: GUI thread only.
class RoundedPanel : public QWidget {
    Q_OBJECT

public:
    using Color = std::function<QColor()>;
    RoundedPanel(qreal radius, Color fill, Color border = {}, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    Color m_fill;
    Color m_border;
};

} // namespace quorlin::ui::design
