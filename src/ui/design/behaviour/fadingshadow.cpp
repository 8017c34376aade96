/*
 * Multiplies the painter's opacity instead of replacing it, so 0.5 under an outer 0.5 draws at
 * 0.25, then restores it.
 */
#include "ui/design/behaviour/fadingshadow.h"

#include <QPainter>

namespace quorlin::ui::design {

void FadingShadow::draw(QPainter *painter)
{
    if (opacity <= 0)
        return;
    painter->save();
    painter->setOpacity(painter->opacity() * opacity);
    QGraphicsDropShadowEffect::draw(painter);
    painter->restore();
}

} // namespace quorlin::ui::design
