#pragma once

#include <xcb/xcb.h>

#include <memory>

// Only for the .cpp files of the X11 services: includes xcb.
namespace quorlin::platform {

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
