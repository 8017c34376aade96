/*
 * A button that shows whatever widgets are laid out inside it and paints a rounded hover fill
 * behind them.
 */
#include "ui/detail/facebutton.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/painted/paintshapes.h"

#include <QLayout>
#include <QPainter>

namespace quorlin::ui::detail {

FaceButton::FaceButton()
    : m_hover(new design::HoverTracker(this, {.fade = design::HoverTracker::Fade::none}))
{
    setCursor(Qt::PointingHandCursor);
}

void FaceButton::finish()
{
    // findChildren() descends into nested widgets too. A child added after this call keeps taking
    // the mouse itself, so clicks on it miss the button.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize FaceButton::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize();
}

void FaceButton::paintEvent(QPaintEvent *)
{
    if (!m_hover->isOn())
        return;
    QPainter painter(this);
    design::fillRoundedRect(painter, QRectF(rect()), 6, design::AppTheme::hoverFill.current());
}

} // namespace quorlin::ui::detail
