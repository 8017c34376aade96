#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace quorlin::test {

// A second real connection to a database file holding a transaction, as a backup tool, a
// database browser or the sqlite3 shell does: a read (a statement read inside BEGIN) or a write
// (BEGIN IMMEDIATE). The connection lives on a thread of its own; the constructor returns once
// the lock is held, and the lock is let go by release(), by releaseAfter() or at destruction.
class HeldLock {
public:
    enum class Kind { read, write };

    HeldLock(const QString &path, Kind kind);
    ~HeldLock();
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    // False when the lock could not be taken (the reason is in error()).
    bool isHeld() const;
    QString error() const;
    // Lets go that long from now, on the holder's thread; returns at once. The operation under
    // test, started right after, meets the lock and has to wait for it.
    void releaseAfter(std::chrono::milliseconds after);
    // Lets go now and returns once the transaction has ended.
    void release();

private:
    void hold(const QString &path, Kind kind);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;     // guarded by m_mutex
    bool m_done = false;     // guarded by m_mutex: the transaction ended (or never began)
    bool m_letGo = false;    // guarded by m_mutex
    std::optional<std::chrono::steady_clock::time_point> m_letGoAt; // guarded by m_mutex
    QString m_error;         // guarded by m_mutex
    std::thread m_thread;
};

} // namespace quorlin::test
