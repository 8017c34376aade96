/*
 * Asks the owner of the primary selection for its text over a private connection, without blocking
 * on that owner. primaryText() sends the request; poll() is then called until it returns true, and
 * m_done records that no further answer is expected.
 */
#include "platform/x11selectionrequest.h"

#include "platform/x11atoms.h"
#include "platform/x11privateconnection.h"

#include <xcb/xcb.h>

namespace quorlin::platform {

std::unique_ptr<X11SelectionRequest> X11SelectionRequest::primaryText()
{
    std::unique_ptr<X11PrivateConnection> privateConnection = X11PrivateConnection::open();
    if (!privateConnection)
        return nullptr;
    // Stays valid after the move below, since the request then owns the same connection object.
    xcb_connection_t *connection = privateConnection->connection();
    const xcb_window_t window = privateConnection->window();
    const xcb_atom_t property = X11Atoms::intern(connection, "QUORLIN_SELECTION");
    const xcb_atom_t utf8String = X11Atoms::intern(connection, "UTF8_STRING");
    std::unique_ptr<X11SelectionRequest> request(
        new X11SelectionRequest(std::move(privateConnection), property, utf8String));

    const auto owner = own(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, XCB_ATOM_PRIMARY), nullptr));
    // With no owner to ask, the request is returned finished: the first poll() skips its loop and
    // returns true.
    if (!owner || owner->owner == XCB_WINDOW_NONE) {
        request->m_done = true;
        return request;
    }
    xcb_convert_selection(connection, window, XCB_ATOM_PRIMARY, utf8String, property,
                          XCB_CURRENT_TIME);
    // Polling for events does not send buffered requests, so without this flush the conversion
    // might never reach the server.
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
        // Takes only what has already arrived; null ends the loop until the next poll().
        const auto event = own(xcb_poll_for_event(connection));
        if (!event)
            break;
        // The top bit marks an event sent by another client, as a selection owner does: type 31
        // arrives as 159, and the mask gives 31 again.
        if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
            const auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(event.get());
            m_done = true;
            // XCB_ATOM_NONE here means the owner refused the conversion. Otherwise the text is on
            // our window, read up to 1 << 22 four-byte units (16 MiB).
            if (notify->property != XCB_ATOM_NONE) {
                // Text too long for one property would come in INCR steps; a selection that
                // large is not a quote, so it counts as none.
                const auto reply = own(xcb_get_property_reply(
                    connection,
                    xcb_get_property(connection, 1, m_connection->window(), m_property,
                                     XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 22),
                    nullptr));
                if (reply && reply->type == m_utf8String)
                    m_text = QString::fromUtf8(
                        static_cast<const char *>(xcb_get_property_value(reply.get())),
                        xcb_get_property_value_length(reply.get()));
            }
        }
    }
    // A broken connection delivers no more events, so without this a caller would poll forever.
    if (xcb_connection_has_error(connection))
        m_done = true;
    return m_done;
}

} // namespace quorlin::platform
