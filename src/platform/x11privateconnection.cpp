/*
 * Finds the X connection Qt uses and its root window, and opens a separate connection with a
 * window of its own. The separate one is owned by the returned object, which closes it when
 * destroyed.
 */
#include "platform/x11privateconnection.h"

#include <QGuiApplication>

namespace quorlin::platform {

xcb_connection_t *qtConnection()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // Null under another platform plugin, and app is already null for a plain QCoreApplication.
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *connection)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

std::unique_ptr<X11PrivateConnection> X11PrivateConnection::open()
{
    // Only where Qt itself talks to an X server: the same DISPLAY then reaches it.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even when it fails, so failure shows only here, and that
    // object still has to be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_window_t window = xcb_generate_id(connection);
    // A 1x1 input-only window that is never mapped: it draws nothing and serves as an address for
    // events and properties.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, rootWindow(connection), 0, 0, 1,
                      1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    return std::unique_ptr<X11PrivateConnection>(new X11PrivateConnection(connection, window));
}

X11PrivateConnection::~X11PrivateConnection()
{
    // The server destroys the window along with the connection that created it.
    xcb_disconnect(m_connection);
}

} // namespace quorlin::platform
