#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

namespace quorlin::platform {

class X11PrivateConnection;

// One request for the text of the PRIMARY selection, answered without ever blocking: the
// owner is another program that may be slow or never answer, so the caller polls and gives up
// when it chooses. It has a connection of its own to the X server.
//
// One thread at a time (the GUI thread in practice).
class X11SelectionRequest {
public:
    // Sends the request now; none off X11.
    static std::unique_ptr<X11SelectionRequest> primaryText();
    ~X11SelectionRequest();

    // Reads what the server has sent so far, without waiting. True once the request is over:
    // text() is then the selection's UTF-8 text, or empty when nobody owns PRIMARY, the owner
    // refused, or it offered no UTF-8 text.
    bool poll();
    QString text() const { return m_text; }

private:
    X11SelectionRequest(std::unique_ptr<X11PrivateConnection> connection, quint32 property,
                        quint32 utf8String);

    std::unique_ptr<X11PrivateConnection> m_connection;
    quint32 m_property;
    quint32 m_utf8String;
    bool m_done = false;
    QString m_text;
};

} // namespace quorlin::platform
