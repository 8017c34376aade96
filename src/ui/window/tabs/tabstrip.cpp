#include "ui/window/tabs/tabstrip.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace quorlin::ui::window {

TabStrip::TabStrip(QWidget *parent) : QScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setFixedHeight(int(tabstrip::barHeight));
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

void TabStrip::wheelEvent(QWheelEvent *event)
{
    // Without scrollbars the wheel is the only way along the row: either axis moves it sideways.
    // A dragged tab's offsets are relative to the row, so the row holds still under it.
    if (m_scrollLocked) {
        event->accept();
        return;
    }
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4
                                                      : event->pixelDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
    event->accept();
}

} // namespace quorlin::ui::window
