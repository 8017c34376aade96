#pragma once

#include "platform/delayedcalls.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace quorlin::test {

// A clock that moves only when the test says so: advance() runs, in time order, every call that
// falls due, as the Qt timers would.
class ManualDelayedCalls : public platform::DelayedCalls {
public:
    std::shared_ptr<Call> callLater(std::chrono::milliseconds delay, QObject *context,
                                    std::function<void()> action) override;

    // Moves the clock forward by step, running the calls that fall due on the way (including
    // calls that those calls schedule within the step).
    void advance(std::chrono::milliseconds step);
    // The same in slices of at most 100 ms with settle() after each, so that what a due call sets
    // off on another thread is back before the next call falls due, as with the real timers.
    void advanceSettling(std::chrono::milliseconds step, const std::function<void()> &settle);
    std::chrono::milliseconds now() const { return m_now; }
    // Calls neither run, cancelled nor orphaned by their context.
    int waitingCount() const;

private:
    struct Entry : Call {
        std::chrono::milliseconds due{};
        QPointer<QObject> context;
        std::function<void()> action;
        bool done = false;
        void cancel() override { done = true; }
    };

    std::chrono::milliseconds m_now{0};
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace quorlin::test
