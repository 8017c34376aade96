/*
 * Paints a progress bar for the popover through the same routine as the badge, so both look alike.
 */
#include "ui/window/status/modelstatusprogressbar.h"

#include "ui/window/status/modelstatusdetail.h"
#include "ui/window/status/modelstatusindicator.h"

#include <QPainter>

namespace quorlin::ui::window {

ModelStatusProgressBar::ModelStatusProgressBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(ModelStatusIndicator::barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ModelStatusProgressBar::setFraction(qreal fraction)
{
    // Stored as given, without clamping, so the caller keeps it within 0 to 1.
    m_fraction = fraction;
    update();
}

void ModelStatusProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ModelStatusDetail::paintProgress(painter, QRectF(rect()), m_fraction);
}

} // namespace quorlin::ui::window
