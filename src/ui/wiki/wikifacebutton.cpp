/*
 * Takes a button's size from the layout of its child widgets and paints only what lies behind
 * them. The hover fill is drawn first and the outline second, so the fill does not cover the
 * border.
 */
#include "ui/wiki/wikifacebutton.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/painted/paintshapes.h"

#include <QLayout>
#include <QPainter>

namespace quorlin::ui::wiki {

using design::AppTheme;

WikiFaceButton::WikiFaceButton(Look look)
    : m_look(look), m_hover(new design::HoverTracker(this, {.fade = design::HoverTracker::Fade::none}))
{
    setCursor(Qt::PointingHandCursor);
}

void WikiFaceButton::finish()
{
    // The search is recursive but reaches only the children present now; one added later would
    // still receive mouse events itself.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize WikiFaceButton::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize();
}

void WikiFaceButton::paintEvent(QPaintEvent *)
{
    const bool filled = m_look.hoverFill && m_hover->isOn();
    if (!m_look.outline && !filled)
        return;
    QPainter painter(this);
    if (filled)
        design::fillRoundedRect(painter, QRectF(rect()), 8, AppTheme::hoverFill.current());
    if (m_look.outline) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::border.current(), 1));
        painter.setBrush(Qt::NoBrush);
        // The 0.5 inset keeps the 1-wide pen inside the widget: at width 100 the stroke covers 0
        // to 1 and 99 to 100, so no edge is clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
}

} // namespace quorlin::ui::wiki
