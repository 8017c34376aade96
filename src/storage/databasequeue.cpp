#include "storage/databasequeue.h"

#include "platform/log.h"

#include <sqlite3.h>

#include <algorithm>

namespace quorlin::storage {

namespace {

// The deadline of the thread's innermost LockWaitDeadline.
thread_local std::optional<std::chrono::steady_clock::time_point> lockWaitDeadline;

} // namespace

DatabaseQueue::LockWaitDeadline::LockWaitDeadline(std::chrono::steady_clock::time_point deadline)
    : m_outer(lockWaitDeadline)
{
    lockWaitDeadline = m_outer ? std::min(*m_outer, deadline) : deadline;
}

DatabaseQueue::LockWaitDeadline::~LockWaitDeadline()
{
    lockWaitDeadline = m_outer;
}

DatabaseQueue::DeadlineWait::DeadlineWait(SqlConnection &connection)
{
    if (!lockWaitDeadline)
        return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*lockWaitDeadline - std::chrono::steady_clock::now());
    connection.limitLockWait(std::max(left, std::chrono::milliseconds(0)));
    m_limited = &connection;
}

DatabaseQueue::DeadlineWait::~DeadlineWait()
{
    if (m_limited)
        m_limited->limitLockWait(std::nullopt);
}

DatabaseQueue::DatabaseQueue(std::unique_ptr<SqlConnection> connection)
    : m_connection(std::move(connection))
{
}

DatabaseQueue::~DatabaseQueue() = default;

void DatabaseQueue::rollback()
{
    try {
        if (m_connection->inTransaction())
            m_connection->executeScript(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError &error) {
        // SQLite may already have rolled back on its own (for example after SQLITE_FULL).
        logInfo(QStringLiteral("Rollback failed: %1").arg(error.message()));
    }
}

void DatabaseQueue::takeWritableConnection()
{
    if (!m_reopen)
        return;
    std::unique_ptr<SqlConnection> writable = m_reopen();
    if (!writable)
        return; // still no room: the write fails on the read-only connection, the next one asks again
    m_connection = std::move(writable);
    m_reopen = nullptr;
    logInfo(QStringLiteral("The database can be written again: opened for writing in place of the read-only one"));
}

void DatabaseQueue::reopenForWritingWith(Reopening reopen)
{
    std::unique_lock lock(m_lock);
    m_reopen = std::move(reopen);
}

DatabaseError DatabaseQueue::closedError()
{
    return DatabaseError::closed();
}

DatabaseError DatabaseQueue::abandonedError()
{
    return DatabaseError(SQLITE_INTERRUPT, QStringLiteral("read abandoned: the program is quitting"));
}

// Steps of SQLite's machine between two looks at the abandoned count: often enough to end a
// long scan at once, rare enough to cost nothing.
constexpr int stepsBetweenLooks = 1000;

DatabaseQueue::RunningRead::RunningRead(DatabaseQueue &queue, std::uint64_t asked)
    : m_queue(queue), m_asked(asked)
{
    const std::lock_guard lock(m_queue.m_readMark);
    m_wanted = asked == m_queue.m_abandonedReads.load();
    m_queue.m_readRunning = m_wanted;
    if (m_wanted)
        sqlite3_progress_handler(m_queue.m_connection->handle(), stepsBetweenLooks, &isAbandoned, this);
}

DatabaseQueue::RunningRead::~RunningRead()
{
    const std::lock_guard lock(m_queue.m_readMark);
    if (m_wanted)
        sqlite3_progress_handler(m_queue.m_connection->handle(), 0, nullptr, nullptr);
    m_queue.m_readRunning = false;
}

int DatabaseQueue::RunningRead::isAbandoned(void *run)
{
    const auto *read = static_cast<const RunningRead *>(run);
    return read->m_asked != read->m_queue.m_abandonedReads.load() ? 1 : 0;
}

void DatabaseQueue::abandonReads()
{
    const std::lock_guard lock(m_readMark);
    ++m_abandonedReads;
    // At once for a statement that runs (the progress handler does not look inside a sort);
    // only a read is interrupted: its mark is taken under the queue's lock, so the connection is
    // open while it is set, and no write runs beside it.
    if (m_readRunning)
        sqlite3_interrupt(m_connection->handle());
}

Result<std::unique_ptr<SqlConnection>, DatabaseError> DatabaseQueue::openAside()
{
    QString path;
    {
        std::unique_lock lock(m_lock);
        if (!m_connection)
            return fail(closedError());
        path = m_connection->path();
    }
    return SqlConnection::openForReading(path);
}

bool DatabaseQueue::writesGoOnBesideReaders()
{
    std::unique_lock lock(m_lock);
    if (!m_connection)
        return false;
    try {
        return m_connection->queryValue(QStringLiteral("PRAGMA journal_mode"))
                   .toString()
                   .compare(QLatin1String("wal"), Qt::CaseInsensitive)
               == 0;
    } catch (const DatabaseError &) {
        return false;
    }
}

void DatabaseQueue::TurnLock::lock()
{
    const auto priority = static_cast<std::size_t>(platform::currentWorkPriority());
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = m_nextTicket[priority]++;
    m_turn.wait(lock, [&] {
        if (m_holder || m_serving[priority] != ticket)
            return false;
        for (std::size_t higher = 0; higher < priority; ++higher) {
            if (m_nextTicket[higher] != m_serving[higher])
                return false; // a call of a higher priority waits
        }
        return true;
    });
    m_holder = priority;
}

void DatabaseQueue::TurnLock::unlock()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_serving[*m_holder];
        m_holder.reset();
    }
    m_turn.notify_all();
}

int DatabaseQueue::TurnLock::waiting() const
{
    std::lock_guard lock(m_mutex);
    // Every ticket handed out and not yet done, less the one let in.
    std::uint64_t open = 0;
    for (std::size_t priority = 0; priority < priorities; ++priority)
        open += m_nextTicket[priority] - m_serving[priority];
    return static_cast<int>(open) - (m_holder ? 1 : 0);
}

void DatabaseQueue::close()
{
    GuiThreadStorage::check("DatabaseQueue::close");
    assertNotNested();
    std::unique_lock lock(m_lock);
    m_connection.reset();
    m_reopen = nullptr;
}

std::unique_ptr<SqlConnection> DatabaseQueue::takeConnection()
{
    GuiThreadStorage::check("DatabaseQueue::takeConnection");
    assertNotNested();
    std::unique_lock lock(m_lock);
    m_reopen = nullptr;
    return std::move(m_connection);
}

bool DatabaseQueue::isOpen() const
{
    GuiThreadStorage::check("DatabaseQueue::isOpen");
    assertNotNested();
    std::unique_lock lock(m_lock);
    return m_connection != nullptr;
}

QString DatabaseQueue::path() const
{
    GuiThreadStorage::check("DatabaseQueue::path");
    assertNotNested();
    std::unique_lock lock(m_lock);
    return m_connection ? m_connection->path() : QString();
}

} // namespace quorlin::storage
