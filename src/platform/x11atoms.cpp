/*
 * Turns atom names into the numbers the X server knows them by, a fixed set in one batch or a
 * single name on demand. The batch writes through a table of member pointers, so a further atom
 * needs a member and a row in that table.
 */
#include "platform/x11atoms.h"

#include "platform/x11privateconnection.h"

#include <xcb/xcb.h>

#include <cstring>
#include <iterator>
#include <utility>

namespace quorlin::platform {

X11Atoms::X11Atoms(xcb_connection_t *connection)
{
    const std::pair<const char *, xcb_atom_t *> wanted[] = {
        {"_NET_CLIENT_LIST_STACKING", &netClientListStacking},
        {"_NET_ACTIVE_WINDOW", &netActiveWindow},
        {"_NET_WM_NAME", &netWmName},
        {"_NET_WM_PID", &netWmPid},
        {"UTF8_STRING", &utf8String},
    };
    // Send every request before reading any reply: one round trip instead of five.
    xcb_intern_atom_cookie_t cookies[std::size(wanted)];
    // The 0 is only_if_exists: a name the server does not know yet is created rather than answered
    // with none.
    for (std::size_t i = 0; i < std::size(wanted); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, std::strlen(wanted[i].first), wanted[i].first);
    for (std::size_t i = 0; i < std::size(wanted); ++i) {
        // A null reply leaves the member at its initial XCB_ATOM_NONE.
        if (const auto reply = own(xcb_intern_atom_reply(connection, cookies[i], nullptr)))
            *wanted[i].second = reply->atom;
    }
}

xcb_atom_t X11Atoms::intern(xcb_connection_t *connection, const char *name)
{
    const auto reply = own(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace quorlin::platform
