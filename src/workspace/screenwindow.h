#pragma once

#include <QRectF>

namespace quorlin::workspace {

// The on-screen window that currently shows one of the workspace's windows. The workspace keeps
// it only to read its frame, to rank windows front to back (by object identity) and to close it;
// the window's content view makes the implementation over its real window.
//
// GUI thread only.
class ScreenWindow {
public:
    virtual ~ScreenWindow() = default;

    // The window's frame in Qt global coordinates (y grows downwards). A window that has been
    // closed keeps answering its last frame.
    virtual QRectF frame() const = 0;
    // A rectangle in the window's own coordinates, in Qt global coordinates.
    virtual QRectF mapToScreen(const QRectF &rect) const = 0;
    // Closes the window on screen. The workspace calls it only from a queued call, never in the
    // middle of one of its own operations.
    virtual void close() = 0;
};

} // namespace quorlin::workspace
