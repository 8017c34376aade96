#include "platform/x11selectionwatch.h"

#include "platform/x11atoms.h"
#include "platform/x11privateconnection.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace quorlin::platform {

std::unique_ptr<X11SelectionWatch> X11SelectionWatch::clipboard()
{
    std::unique_ptr<X11PrivateConnection> privateConnection = X11PrivateConnection::open();
    if (!privateConnection)
        return nullptr;
    xcb_connection_t *connection = privateConnection->connection();
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return nullptr;
    // XFixes answers nothing before the client has told it which version it speaks.
    std::free(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));
    xcb_xfixes_select_selection_input(connection, privateConnection->window(),
                                      X11Atoms::intern(connection, "CLIPBOARD"),
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    // The reply proves the server has the subscription before any keystroke follows.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return std::unique_ptr<X11SelectionWatch>(
        new X11SelectionWatch(std::move(privateConnection), xfixes->first_event));
}

X11SelectionWatch::X11SelectionWatch(std::unique_ptr<X11PrivateConnection> connection,
                                     quint8 firstEvent)
    : m_connection(std::move(connection)), m_firstEvent(firstEvent)
{
}

X11SelectionWatch::~X11SelectionWatch() = default;

bool X11SelectionWatch::hasChanged()
{
    while (const auto event = own(xcb_poll_for_event(m_connection->connection()))) {
        if ((event->response_type & 0x7f) == m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
            m_changed = true;
    }
    return m_changed;
}

} // namespace quorlin::platform
