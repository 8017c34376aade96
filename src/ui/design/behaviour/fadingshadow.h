#pragma once

#include <QGraphicsDropShadowEffect>

namespace quorlin::ui::design {

// A drop shadow that draws its widget and the shadow together at an opacity: one effect does
// both, since a widget takes only one (the toast fades this way).
//
// Threads: GUI thread only.
class FadingShadow : public QGraphicsDropShadowEffect {
public:
    using QGraphicsDropShadowEffect::QGraphicsDropShadowEffect;

    // 0 (nothing drawn) to 1; call update() after changing it.
    qreal opacity = 1;

protected:
    void draw(QPainter *painter) override;
};

} // namespace quorlin::ui::design
