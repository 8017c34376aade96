#include "platform/x11atoms.h"

#include <xcb/xcb.h>

#include <cstdlib>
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
    for (std::size_t i = 0; i < std::size(wanted); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, std::strlen(wanted[i].first), wanted[i].first);
    for (std::size_t i = 0; i < std::size(wanted); ++i) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        if (reply)
            *wanted[i].second = reply->atom;
        std::free(reply);
    }
}

xcb_atom_t X11Atoms::intern(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace quorlin::platform
