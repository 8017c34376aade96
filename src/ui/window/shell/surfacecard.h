#pragma once

#include <QWidget>

namespace quorlin::ui::window {

// A rounded panel on the surface colour; with a shadow for the tour and the gate. A click on
// the panel stays with it instead of reaching the dimming behind.
//
// Threads: GUI thread only.
class SurfaceCard : public QWidget {
public:
    SurfaceCard(qreal radius, bool shadow, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    qreal m_radius;
};

} // namespace quorlin::ui::window
