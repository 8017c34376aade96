#pragma once

#include "platform/delayedcalls.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace quorlin::platform {

// A trailing debouncer: of a burst of requests closer together than the delay, only the last
// action runs, once, one delay after the last request. Views and the session store each own one.
//
// Releasing a coalescer does not cancel what it has pending: the action still runs at the end of
// the delay, unless its context object is gone by then.
//
// GUI thread only.
class Coalescer {
public:
    explicit Coalescer(std::chrono::milliseconds delay,
                       DelayedCalls &calls = DelayedCalls::system());

    std::chrono::milliseconds delay() const { return m_delay; }

    // Replaces whatever is pending by action, to run on the GUI thread one delay from now. The
    // action never runs after context is destroyed; context must not be null. An action may
    // schedule again on its own coalescer.
    void schedule(QObject *context, std::function<void()> action);
    // Drops the pending action, if any; nothing runs. No effect when nothing is pending.
    void cancel();

private:
    std::chrono::milliseconds m_delay;
    DelayedCalls &m_calls;
    std::shared_ptr<DelayedCalls::Call> m_pending; // the latest request; may have run already
};

} // namespace quorlin::platform
