#pragma once

namespace quorlin::test {

// Returns once the application has handled everything the X server sent it before the call,
// and the server has carried out everything the application asked of it: a fence for steps
// whose effect comes back from the server (input from another client, a window moved, shown,
// closed or activated), and for checks that such a step changed nothing.
//
// It delivers what is posted, maps a small window that never takes the focus (in the screen's
// bottom-right corner, away from the pointer) through the application's own connection, waits
// for its first exposure, and delivers what is posted again. The server carries out one
// client's requests in order and sends each client its events in order, and Qt hands its window
// system events on in order, so every earlier event is handled by the time the exposure is.
// Input sent by another client counts once that client has synced with the server.
//
// GUI thread of an application on the xcb platform. False when the exposure never came.
bool x11RoundTrip();

} // namespace quorlin::test
