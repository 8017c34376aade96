#pragma once

#include "platform/x11desktop.h"

#include <QList>
#include <QPoint>
#include <QSet>

#include <optional>

namespace quorlin::capture {

// This program's own windows, which a capture never names.
struct OwnWindows {
    QSet<quint32> ids;
    qint64 pid = 0;

    // The native ids of the program's created windows and its process id, read now.
    static OwnWindows current();
};

// The program and window a capture is attributed to.
struct WindowContext {
    std::optional<QString> application; // the window's WM_CLASS class
    std::optional<QString> windowTitle;

    friend bool operator==(const WindowContext &, const WindowContext &) = default;
};

// True when window may be named as the one a capture came from: viewable, with a non-zero size,
// a title that is not empty, not one of ours (by id or by _NET_WM_PID), and containing pointer.
// pointer and the frame are both in root-window coordinates.
bool isCaptureCandidate(const platform::X11Window &window, QPoint pointer, const OwnWindows &own);

// The first candidate of windows (topmost first), or none.
std::optional<platform::X11Window> windowUnderPointer(const QList<platform::X11Window> &windows,
                                                      QPoint pointer, const OwnWindows &own);

// The context of a capture that ends now: the candidate under the pointer (class and title);
// without a client list or a candidate, the active window's class and no title; without an
// active window (or off X11) neither. GUI thread only.
WindowContext currentWindowContext();

} // namespace quorlin::capture
