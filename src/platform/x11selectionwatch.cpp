#include "platform/x11selectionwatch.h"

#include "platform/x11atoms.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace quorlin::platform {

struct X11SelectionWatch::Connection {
    xcb_connection_t *connection = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    uint8_t firstEvent = 0;

    ~Connection()
    {
        if (connection)
            xcb_disconnect(connection);
    }
};

std::unique_ptr<X11SelectionWatch> X11SelectionWatch::clipboard()
{
    // Only where Qt itself talks to an X server: the same DISPLAY then reaches it.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto owned = std::make_unique<Connection>();
    owned->connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(owned->connection))
        return nullptr;
    xcb_connection_t *connection = owned->connection;

    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return nullptr;
    owned->firstEvent = xfixes->first_event;
    // XFixes answers nothing before the client has told it which version it speaks.
    std::free(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));

    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    owned->window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, owned->window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboardAtom = X11Atoms::intern(connection, "CLIPBOARD");
    xcb_xfixes_select_selection_input(connection, owned->window, clipboardAtom,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    // The reply proves the server has the subscription before any keystroke follows.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return std::unique_ptr<X11SelectionWatch>(new X11SelectionWatch(std::move(owned)));
}

X11SelectionWatch::X11SelectionWatch(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection))
{
}

X11SelectionWatch::~X11SelectionWatch() = default;

bool X11SelectionWatch::hasChanged()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection->connection)) {
        if ((event->response_type & 0x7f)
            == m_connection->firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
            m_changed = true;
        std::free(event);
    }
    return m_changed;
}

} // namespace quorlin::platform
