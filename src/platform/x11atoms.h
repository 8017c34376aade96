#pragma once

#include <xcb/xproto.h>

// Only for the .cpp files of the X11 services: includes xcb.
namespace quorlin::platform {

// The EWMH and selection atoms the X11 services read, interned together in one round trip.
// An atom the server could not intern is XCB_ATOM_NONE.
struct X11Atoms {
    explicit X11Atoms(xcb_connection_t *connection);

    // Interns one atom by name; XCB_ATOM_NONE on failure.
    static xcb_atom_t intern(xcb_connection_t *connection, const char *name);

    xcb_atom_t netClientListStacking = XCB_ATOM_NONE;
    xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t netWmPid = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
};

} // namespace quorlin::platform
