#include "platform/x11selectionrequest.h"

#include "platform/x11atoms.h"
#include "platform/x11privateconnection.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace quorlin::platform {

std::unique_ptr<X11SelectionRequest> X11SelectionRequest::primaryText()
{
    std::unique_ptr<X11PrivateConnection> own = X11PrivateConnection::open();
    if (!own)
        return nullptr;
    xcb_connection_t *connection = own->connection();
    const xcb_window_t window = own->window();
    const xcb_atom_t property = X11Atoms::intern(connection, "QUORLIN_SELECTION");
    const xcb_atom_t utf8String = X11Atoms::intern(connection, "UTF8_STRING");
    std::unique_ptr<X11SelectionRequest> request(
        new X11SelectionRequest(std::move(own), property, utf8String));

    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, XCB_ATOM_PRIMARY), nullptr);
    const bool hasOwner = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    if (!hasOwner) {
        request->m_done = true;
        return request;
    }
    xcb_convert_selection(connection, window, XCB_ATOM_PRIMARY, utf8String, property,
                          XCB_CURRENT_TIME);
    xcb_flush(connection);
    return request;
}

X11SelectionRequest::X11SelectionRequest(std::unique_ptr<X11PrivateConnection> connection,
                                         quint32 property, quint32 utf8String)
    : m_connection(std::move(connection)), m_property(property), m_utf8String(utf8String)
{
}

X11SelectionRequest::~X11SelectionRequest() = default;

bool X11SelectionRequest::poll()
{
    xcb_connection_t *connection = m_connection->connection();
    while (!m_done) {
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event)
            break;
        if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
            const auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(event);
            m_done = true;
            if (notify->property != XCB_ATOM_NONE) {
                // Text too long for one property would come in INCR steps; a selection that
                // large is not a quote, so it counts as none.
                xcb_get_property_reply_t *reply = xcb_get_property_reply(
                    connection,
                    xcb_get_property(connection, 1, m_connection->window(), m_property,
                                     XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 22),
                    nullptr);
                if (reply && reply->type == m_utf8String)
                    m_text = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                               xcb_get_property_value_length(reply));
                std::free(reply);
            }
        }
        std::free(event);
    }
    if (xcb_connection_has_error(connection))
        m_done = true;
    return m_done;
}

} // namespace quorlin::platform
