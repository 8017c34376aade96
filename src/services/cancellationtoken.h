#pragma once

#include <atomic>
#include <memory>

namespace quorlin::services {

// A flag that one thread sets and a long operation (a stream, a download, a processing round)
// polls to stop early. Copies share the same flag, so the owner keeps one copy and hands another
// to the operation. A default-constructed token is never cancelled until cancel() is called.
//
// Threads: any thread; the flag is atomic.
class CancellationToken {
public:
    CancellationToken() : m_flag(std::make_shared<std::atomic_bool>(false)) {}

    void cancel() const { m_flag->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_flag->load(std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};

} // namespace quorlin::services
