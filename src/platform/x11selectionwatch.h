#pragma once

#include <QtGlobal>

#include <memory>

namespace quorlin::platform {

class X11PrivateConnection;

// Notices when the CLIPBOARD selection gets an owner again, the same one included: a program
// that already owned it and copies anew takes it again with a new time, which the owner's
// window id alone would not show. Only changes after creation count, so a copy that happened
// before the watch began is never mistaken for a new one.
//
// One thread at a time (the GUI thread in practice). It has a connection of its own to the X
// server, so it neither waits for nor steals Qt's events.
class X11SelectionWatch {
public:
    // A watch on CLIPBOARD from now on; none off X11 or when the server lacks XFixes.
    static std::unique_ptr<X11SelectionWatch> clipboard();
    ~X11SelectionWatch();

    // Reads what the server has sent so far without waiting: true once a change has arrived.
    bool hasChanged();

private:
    X11SelectionWatch(std::unique_ptr<X11PrivateConnection> connection, quint8 firstEvent);

    std::unique_ptr<X11PrivateConnection> m_connection;
    quint8 m_firstEvent;
    bool m_changed = false;
};

} // namespace quorlin::platform
