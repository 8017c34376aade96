#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Only for the .cpp files of the X11 services: includes xcb.
namespace quorlin::platform {

// Frees what xcb hands over with malloc (a reply, an error, a keycode list) when it goes out of
// scope. Null stays null.
template <typename Reply>
using XcbOwned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XcbOwned<Reply> own(Reply *reply)
{
    return XcbOwned<Reply>(reply, &std::free);
}

// The connection Qt talks to the X server on; null when the program does not run on the xcb
// platform or has no QGuiApplication. Qt owns it. GUI thread only: Qt's own requests share it.
xcb_connection_t *qtConnection();

// The root window of the connection's first screen; XCB_WINDOW_NONE when it has none.
xcb_window_t rootWindow(xcb_connection_t *connection);

// A connection of its own to the X server Qt talks to, with one hidden window to receive
// selection answers and notifications on. Its events never pass through Qt, so reading them
// neither waits for Qt nor takes Qt's.
class X11PrivateConnection {
public:
    // None off the xcb platform or when the server cannot be reached.
    static std::unique_ptr<X11PrivateConnection> open();
    ~X11PrivateConnection();
    X11PrivateConnection(const X11PrivateConnection &) = delete;
    X11PrivateConnection &operator=(const X11PrivateConnection &) = delete;

    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t window() const { return m_window; }

private:
    X11PrivateConnection(xcb_connection_t *connection, xcb_window_t window)
        : m_connection(connection), m_window(window)
    {
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_window;
};

} // namespace quorlin::platform
