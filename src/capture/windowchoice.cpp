/*
 * Decides which program and window a capture is credited to. currentWindowContext() gathers the
 * client list, the pointer position and our own windows, and windowUnderPointer() returns the
 * first entry that passes isCaptureCandidate(). When that finds none, the active window's class is
 * used, then nothing.
 */
#include "capture/windowchoice.h"

#include "platform/threading.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

namespace quorlin::capture {

OwnWindows OwnWindows::current()
{
    OwnWindows own;
    own.pid = QCoreApplication::applicationPid();
    // handle() first: winId() would create a native window for one that has none yet.
    for (const QWindow *window : QGuiApplication::allWindows()) {
        if (window->handle())
            own.ids.insert(static_cast<quint32>(window->winId()));
    }
    return own;
}

bool isCaptureCandidate(const platform::X11Window &window, QPoint pointer, const OwnWindows &own)
{
    // The pid test applies only when the window reports one; otherwise the id set alone can rule
    // out our own window.
    return window.isViewable && window.frame.width() > 0 && window.frame.height() > 0
        && window.title && !window.title->isEmpty() && !own.ids.contains(window.id)
        && !(window.pid && *window.pid == own.pid) && window.frame.contains(pointer);
}

std::optional<platform::X11Window> windowUnderPointer(const QList<platform::X11Window> &windows,
                                                      QPoint pointer, const OwnWindows &own)
{
    // List order decides between overlapping windows; a rejected one is passed over, so a window
    // beneath it can be named.
    for (const platform::X11Window &window : windows) {
        if (isCaptureCandidate(window, pointer, own))
            return window;
    }
    return std::nullopt;
}

WindowContext currentWindowContext()
{
    Q_ASSERT(isGuiThread());
    const std::optional<platform::X11Desktop> desktop = platform::X11Desktop::current();
    if (!desktop)
        return {};
    if (const auto windows = desktop->clientWindowsTopFirst()) {
        if (const auto window = windowUnderPointer(*windows, QCursor::pos(), OwnWindows::current()))
            return {window->windowClass, window->title};
    }
    // No title here: this window has not been matched to the pointer.
    if (const auto active = desktop->activeWindow())
        return {active->windowClass, std::nullopt};
    return {};
}

} // namespace quorlin::capture
