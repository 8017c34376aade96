#include "support/x11roundtrip.h"

#include "support/eventpolls.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace quorlin::test {

bool x11RoundTrip()
{
    // Posted work may itself ask the server for something (a raise, an activation): sent first.
    if (!drainPostedEvents())
        return false;
    QWindow fence;
    fence.setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    fence.setGeometry(QRect(screen.bottomRight(), QSize(1, 1)));
    fence.show();
    const bool exposed = processEventsUntil([&] { return fence.isExposed(); });
    return exposed && drainPostedEvents();
}

} // namespace quorlin::test
