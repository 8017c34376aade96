#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

struct xcb_connection_t;

namespace quorlin::platform {

struct X11Atoms;

// One top-level client window as the X server and the window manager describe it.
struct X11Window {
    quint32 id = 0;
    QRect frame;                        // in root-window coordinates
    bool isViewable = false;            // mapped, and every ancestor mapped
    std::optional<QString> title;       // _NET_WM_NAME, else WM_NAME
    std::optional<QString> windowClass; // the class half of WM_CLASS
    std::optional<qint64> pid;          // _NET_WM_PID

    friend bool operator==(const X11Window &, const X11Window &) = default;
};

// The desktop around the program as X11 shows it: the window manager's client list, the active
// window and synthetic key presses. It borrows Qt's own connection to the X server, so it exists
// only while the program runs on the xcb platform.
//
// GUI thread only (Qt's connection is driven from there). Every call is a few round trips to the
// server; none waits for another client.
class X11Desktop {
public:
    // The desktop of the running QGuiApplication; none on any other platform (offscreen,
    // Wayland) or without an application.
    static std::optional<X11Desktop> current();

    // The windows of _NET_CLIENT_LIST_STACKING, topmost first (the property lists them bottom
    // up). None when the root window has no such property (no EWMH window manager). A listed
    // window that has gone meanwhile is left out.
    std::optional<QList<X11Window>> clientWindowsTopFirst() const;

    // The window _NET_ACTIVE_WINDOW names; none when the property is missing or names no window.
    std::optional<X11Window> activeWindow() const;

    // Sends a plain Ctrl+C through XTest to whichever window has the keyboard focus. Modifier
    // keys still held down (the Alt and Shift of the shortcut that started this) are released
    // first, so the target sees Ctrl alone. False when the server lacks XTest or has no key
    // for C or Control; nothing is sent then.
    bool sendCopyKeystroke() const;

private:
    X11Desktop(xcb_connection_t *connection, quint32 root) : m_connection(connection), m_root(root) {}

    std::optional<X11Window> describe(quint32 window, const X11Atoms &atoms) const;

    xcb_connection_t *m_connection;
    quint32 m_root;
};

} // namespace quorlin::platform
