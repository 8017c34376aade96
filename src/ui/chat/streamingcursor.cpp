/*
 * Paints the streaming bar as one accent-filled rectangle in the on phases, with its timing taken
 * from the base class.
 */
#include "ui/chat/streamingcursor.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>

namespace quorlin::ui::chat {

StreamingCursor::StreamingCursor(Clock clock, platform::DelayedCalls *calls, QWidget *parent)
    : ClockPhasedWidget(period, std::move(clock), calls, parent)
{
    setFixedSize(barSize);
    // Mouse events go to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    design::followTheme(this);
}

void StreamingCursor::paintEvent(QPaintEvent *)
{
    // Painting nothing leaves the background visible.
    if (!isOn())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), design::AppTheme::accent().toColor());
}

} // namespace quorlin::ui::chat
