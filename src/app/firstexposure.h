#pragma once

#include <QObject>

#include <functional>

class QWindow;

namespace quorlin::app {

// Runs start once, after window has first been exposed on screen (mapped and given its first
// paint): the start-up work that reads the whole library begins only then, so nothing competes
// with the window's own build and first paint. The call is queued behind the expose, whose paint
// Qt does while handling it. A window already exposed starts at the next turn of the event loop.
// Nothing runs when context or window is destroyed first.
//
// Threads: GUI thread.
void whenFirstExposed(QWindow *window, QObject *context, std::function<void()> start);

} // namespace quorlin::app
