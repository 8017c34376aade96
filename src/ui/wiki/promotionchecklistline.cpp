/*
 * Turns a left release inside the line into click(), so the checkbox emits its usual signals.
 */
#include "ui/wiki/promotionchecklistline.h"

#include <QCheckBox>
#include <QMouseEvent>

namespace quorlin::ui::wiki {

void PromotionChecklistLine::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_check->click();
}

} // namespace quorlin::ui::wiki
