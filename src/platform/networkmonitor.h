#pragma once

#include <functional>
#include <memory>

namespace quorlin::platform {

// Tells whether the machine has a usable network path, so background work that waits for the
// network can start again when it returns.
//
// Threads: create and start on the thread that owns the monitor (the GUI thread for the system
// monitor); the handler is called on that thread and must not block. Destroying the monitor on
// another thread is allowed, but the handler may then still be called once or twice until that
// thread's loop has run, so it must not rely on its owner alone.
class NetworkMonitor {
public:
    // isOnline: true when some network path is usable (not only when the internet answers).
    using Handler = std::function<void(bool isOnline)>;

    virtual ~NetworkMonitor() = default;

    // Starts watching: the handler is called once with the current state, then on every change.
    // A second call does nothing. Destroying the monitor on its own thread stops it; the handler
    // is never called afterwards.
    virtual void start(Handler handler) = 0;

    // The system's monitor: QNetworkInformation with the first backend that reports
    // reachability; when no backend loads, a monitor that reports online once and never again.
    static std::unique_ptr<NetworkMonitor> createSystem();
    // The monitor without a backend: online once at start, then silent.
    static std::unique_ptr<NetworkMonitor> createAlwaysOnline();
};

} // namespace quorlin::platform
