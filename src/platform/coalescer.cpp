#include "platform/coalescer.h"

#include "platform/threading.h"

namespace quorlin::platform {

Coalescer::Coalescer(std::chrono::milliseconds delay, DelayedCalls &calls)
    : m_delay(delay), m_calls(calls)
{
}

void Coalescer::schedule(QObject *context, std::function<void()> action)
{
    Q_ASSERT(isGuiThread());
    cancel();
    m_pending = m_calls.callLater(m_delay, context, std::move(action));
}

void Coalescer::cancel()
{
    Q_ASSERT(isGuiThread());
    if (m_pending) {
        // Keep the handle alive until cancel() returns: cancelling may release the last owner.
        const auto pending = std::move(m_pending);
        pending->cancel();
    }
}

} // namespace quorlin::platform
