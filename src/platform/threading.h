#pragma once

namespace quorlin {

// True on the thread of the QCoreApplication (the GUI thread). Qt 6.4 has no
// QThread::isMainThread(); GUI-only entry points assert this.
bool isGuiThread();

} // namespace quorlin
