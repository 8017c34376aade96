#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace quorlin::platform {

// The clock that debounced work waits on. Production waits on Qt timers; tests step a manual
// clock so that "0.4 s after the last change" is checked without sleeping.
//
// GUI thread only: calls run on the thread of their context object, which is the GUI thread.
class DelayedCalls {
public:
    // One waiting call. Cancelling a call that already ran, or cancelling twice, does nothing.
    class Call {
    public:
        virtual ~Call() = default;
        virtual void cancel() = 0;
    };

    virtual ~DelayedCalls() = default;

    // Runs action once, delay from now, unless the returned call is cancelled first or context is
    // destroyed first (then it never runs). The wait does not depend on the returned handle: a
    // caller may drop it and the action still runs. context must not be null.
    virtual std::shared_ptr<Call> callLater(std::chrono::milliseconds delay, QObject *context,
                                            std::function<void()> action) = 0;

    // The Qt timer clock (monotonic), shared by the whole process.
    static DelayedCalls &system();
};

} // namespace quorlin::platform
