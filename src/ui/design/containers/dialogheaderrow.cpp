#include "ui/design/containers/dialogheaderrow.h"

#include <QMouseEvent>

namespace quorlin::ui::design {

DialogHeaderRow::DialogHeaderRow(std::function<void()> onPress, QWidget *parent)
    : QWidget(parent), m_onPress(std::move(onPress))
{
    setCursor(Qt::OpenHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DialogHeaderRow::mousePressEvent(QMouseEvent *event)
{
    // The window manager wants the move started while the button is down.
    if (event->button() == Qt::LeftButton) {
        m_onPress();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace quorlin::ui::design
