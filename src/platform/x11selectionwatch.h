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
    // True once Qt's own connection has handled a selection change at least as late as the one
    // hasChanged() reported. Qt stamps the clipboard ownership it takes with the time of the last
    // event it handled, and the server ignores a take older than the current owner's; this watch
    // reads its own connection, so it can see the change before Qt does.
    bool qtHasCaughtUp() const;

private:
    class QtSelectionTimes;

    X11SelectionWatch(std::unique_ptr<X11PrivateConnection> connection, quint8 firstEvent);

    std::unique_ptr<X11PrivateConnection> m_connection;
    quint8 m_firstEvent;
    bool m_changed = false;
    quint32 m_changeTime = 0; // the server time of the latest change seen here
    std::unique_ptr<QtSelectionTimes> m_qtTimes;
};

} // namespace quorlin::platform
