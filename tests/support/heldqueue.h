#pragma once

#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorlin::test {

// Holds a database queue from a thread of its own until released, so a test can show that a
// call on the GUI thread returns while the database is busy instead of waiting for it. The hold
// ends by itself after a generous limit, so code that does wait ends too and its test fails on
// outlastedTheLimit() instead of hanging.
class HeldDatabaseQueue {
public:
    explicit HeldDatabaseQueue(storage::DatabaseQueue &queue)
    {
        m_thread = std::thread([this, &queue] {
            auto held = queue.read([this](storage::SqlConnection &) {
                std::unique_lock lock(m_mutex);
                m_held = true;
                m_changed.notify_all();
                m_outlasted = !m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
            });
            static_cast<void>(held);
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }
    ~HeldDatabaseQueue() { release(); }
    HeldDatabaseQueue(const HeldDatabaseQueue &) = delete;
    HeldDatabaseQueue &operator=(const HeldDatabaseQueue &) = delete;

    // Lets the queue go and waits until it is free.
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    // The hold ended by the limit, not by release(): whatever ran meanwhile waited for it.
    bool outlastedTheLimit()
    {
        std::lock_guard lock(m_mutex);
        return m_outlasted;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    bool m_outlasted = false;
    std::thread m_thread;
};

} // namespace quorlin::test
