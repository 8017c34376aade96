/*
 * Runs a transaction on a thread of its own and steers it through flags under one mutex and one
 * condition variable. hold() reports m_held or m_done to the waiting constructor, then sleeps
 * until release() or a deadline ends the hold.
 */
#include "support/heldlock.h"

#include <sqlite3.h>

namespace quorlin::test {

HeldLock::HeldLock(const QString &path, Kind kind)
{
    m_thread = std::thread([this, path, kind] { hold(path, kind); });
    std::unique_lock lock(m_mutex);
    // A failed open or BEGIN sets m_done without m_held, so the constructor returns then too.
    m_changed.wait(lock, [this] { return m_held || m_done; });
}

HeldLock::~HeldLock()
{
    release();
    m_thread.join();
}

void HeldLock::hold(const QString &path, Kind kind)
{
    sqlite3 *db = nullptr;
    const auto finish = [&](const QString &error) {
        {
            const std::lock_guard lock(m_mutex);
            if (!error.isEmpty())
                m_error = error;
            m_held = false;
            m_done = true;
        }
        // Waiters may wake before the connection is closed; only the join in the destructor waits
        // for that.
        m_changed.notify_all();
        sqlite3_close_v2(db);
    };
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return finish(QString::fromUtf8(sqlite3_errmsg(db)));
    // A plain BEGIN takes no lock until something is read, hence the SELECT.
    const char *begin = kind == Kind::read ? "BEGIN; SELECT count(*) FROM sqlite_master;" : "BEGIN IMMEDIATE;";
    if (sqlite3_exec(db, begin, nullptr, nullptr, nullptr) != SQLITE_OK)
        return finish(QString::fromUtf8(sqlite3_errmsg(db)));
    {
        std::unique_lock lock(m_mutex);
        m_held = true;
        m_changed.notify_all();
        // Woken by release(), or by releaseAfter() to take up its deadline.
        while (!m_letGo) {
            if (!m_letGoAt)
                m_changed.wait(lock);
            else if (m_changed.wait_until(lock, *m_letGoAt) == std::cv_status::timeout)
                break;
        }
    }
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    finish(QString());
}

bool HeldLock::isHeld() const
{
    const std::lock_guard lock(m_mutex);
    return m_held;
}

QString HeldLock::error() const
{
    const std::lock_guard lock(m_mutex);
    return m_error;
}

void HeldLock::releaseAfter(std::chrono::milliseconds after)
{
    {
        const std::lock_guard lock(m_mutex);
        m_letGoAt = std::chrono::steady_clock::now() + after;
    }
    m_changed.notify_all();
}

void HeldLock::release()
{
    std::unique_lock lock(m_mutex);
    m_letGo = true;
    m_changed.notify_all();
    // m_done stays true, so a second release(), such as the destructor's, returns at once.
    m_changed.wait(lock, [this] { return m_done; });
}

} // namespace quorlin::test
