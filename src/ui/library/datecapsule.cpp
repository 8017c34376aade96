/*
 * Paints the chips' shared capsule over the whole widget; after changing active, call update() to
 * repaint.
 */
#include "ui/library/datecapsule.h"

#include "ui/library/filterchip.h"

#include <QPainter>

namespace quorlin::ui::library {

void DateCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FilterChip::paintCapsule(painter, QRectF(rect()), active);
}

} // namespace quorlin::ui::library
