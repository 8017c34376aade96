/*
 * Runs delayed calls on a clock that moves only when a test advances it. callLater() queues an
 * action with a due time counted from that clock, and advancing runs what falls due, earliest
 * first, on the caller's thread.
 */
#include "support/manualdelayedcalls.h"

#include <algorithm>

namespace quorlin::test {

std::shared_ptr<platform::DelayedCalls::Call>
ManualDelayedCalls::callLater(std::chrono::milliseconds delay, QObject *context,
                              std::function<void()> action)
{
    auto entry = std::make_shared<Entry>();
    entry->due = m_now + delay;
    entry->context = context;
    entry->action = std::move(action);
    m_entries.push_back(entry);
    return entry;
}

void ManualDelayedCalls::advanceSettling(std::chrono::milliseconds step, const std::function<void()> &settle)
{
    constexpr std::chrono::milliseconds slice{100};
    for (; step > std::chrono::milliseconds::zero(); step -= slice) {
        advance(std::min(step, slice));
        settle();
    }
}

void ManualDelayedCalls::advance(std::chrono::milliseconds step)
{
    const auto end = m_now + step;
    for (;;) {
        // Searched afresh after each action, since an action may queue more calls. The strict
        // comparison keeps calls with the same due time in the order they were queued.
        std::shared_ptr<Entry> next;
        for (const auto &entry : m_entries) {
            if (!entry->done && entry->due <= end && (!next || entry->due < next->due))
                next = entry;
        }
        if (!next)
            break;
        // The clock stands at the due time while the action runs: in a step of 100 ms, an action
        // due at 30 that asks for 50 more gets its call at 80, within the same step.
        m_now = std::max(m_now, next->due);
        next->done = true;
        if (next->context)
            next->action();
    }
    m_now = end;
    std::erase_if(m_entries, [](const auto &entry) { return entry->done; });
}

int ManualDelayedCalls::waitingCount() const
{
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [](const auto &e) {
        return !e->done && !e->context.isNull();
    }));
}

} // namespace quorlin::test
