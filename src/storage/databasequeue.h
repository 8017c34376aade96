#pragma once

#include "platform/result.h"
#include "platform/workpriority.h"
#include "storage/databaseerror.h"
#include "storage/guithreadstorage.h"
#include "storage/sqlconnection.h"

#include <QtGlobal>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <thread>
#include <type_traits>

namespace quorlin::storage {

// The one way to the database: one connection, one lock (and, for one long read that must not
// hold the others up, a read-only connection of its own: readAside()). Every repository holds a
// reference to the queue and takes no locks of its own.
//
// Threads: any thread. read() and write() run fn under the queue's lock, so calls from
// different threads are serialised: by the calling thread's priority (platform::WorkPriority:
// the GUI thread's first, background work's last), then in the order they asked. A worker that
// reads page after page asks again behind a call that came meanwhile, and a call of the GUI
// thread goes before every waiting call of a worker, so a GUI read waits one page at most
// however much work is queued. A call that runs is never interrupted.
// fn must not call back into the queue (it receives the connection instead): a nested call would
// wait for itself forever, so it fails an assertion in debug builds (the queue remembers which
// thread holds it).
//
// Once the windows are up, the GUI thread calls none of the methods that wait on the connection
// (read, write, readAside, close, isOpen, path): in a test build that ends the program (see
// GuiThreadStorage; where names the caller).
//
// Invariants:
//  1. Outside read()/write() no transaction is open on the connection.
//  2. A write() is one transaction: committed when fn returns, rolled back when fn throws.
//  3. After close() every call fails with a "closed" DatabaseError and nothing reaches the file.
//  4. m_holder is the id of the thread running fn, and the default id while none is.
//  5. No write() runs while a readAside() does, unless the file keeps a write-ahead log (then
//     a write commits beside the reader, which goes on seeing the file as it was).
//  6. While m_reopen is set the connection only reads; it is replaced, under m_lock, only
//     between two calls, and m_reopen is cleared with it.
class DatabaseQueue {
public:
    explicit DatabaseQueue(std::unique_ptr<SqlConnection> connection);
    ~DatabaseQueue();
    DatabaseQueue(const DatabaseQueue &) = delete;
    DatabaseQueue &operator=(const DatabaseQueue &) = delete;

    template <typename F>
    using ResultOf = Result<std::invoke_result_t<F, SqlConnection &>, DatabaseError>;

    // While one lives, the reads and writes of the thread that made it wait for another
    // program's lock only until deadline (not at all once it has passed) instead of the
    // connection's few seconds: for work that must end in time, such as a quit's last saves.
    // Of nested ones the earliest deadline counts. The wait for the queue's own turn is not
    // shortened.
    class LockWaitDeadline {
    public:
        explicit LockWaitDeadline(std::chrono::steady_clock::time_point deadline);
        ~LockWaitDeadline();
        LockWaitDeadline(const LockWaitDeadline &) = delete;
        LockWaitDeadline &operator=(const LockWaitDeadline &) = delete;

    private:
        std::optional<std::chrono::steady_clock::time_point> m_outer;
    };

    // Runs fn(connection) without a transaction. A DatabaseError thrown by fn (every failing
    // SqlConnection/SqlStatement call throws one) becomes the failed Result; any other exception
    // propagates to the caller.
    template <typename F>
    ResultOf<F> read(F &&fn, const std::source_location &where = std::source_location::current())
    {
        GuiThreadStorage::check("DatabaseQueue::read", where);
        assertNotNested();
        const std::uint64_t asked = m_abandonedReads.load();
        std::unique_lock lock(m_lock);
        const HolderMark mark(m_holder);
        if (!m_connection)
            return fail(closedError());
        const RunningRead running(*this, asked);
        if (!running.isWanted())
            return fail(abandonedError());
        const DeadlineWait wait(*m_connection);
        try {
            return invoke(fn);
        } catch (const DatabaseError &error) {
            return fail(error);
        }
    }

    // Runs fn(connection) inside one immediate transaction, committed when fn returns. When fn
    // throws, the transaction is rolled back: a DatabaseError becomes the failed Result, any
    // other exception is rethrown after the rollback (so a repository can abort a write with an
    // error of its own and catch it outside).
    template <typename F>
    ResultOf<F> write(F &&fn, const std::source_location &where = std::source_location::current())
    {
        GuiThreadStorage::check("DatabaseQueue::write", where);
        assertNotNested();
        // Before the queue's lock, so the reads go on while a write waits for a read aside.
        ++m_writesAtTheGate;
        std::unique_lock gate(m_writeGate);
        --m_writesAtTheGate;
        std::unique_lock lock(m_lock);
        const HolderMark mark(m_holder);
        if (!m_connection)
            return fail(closedError());
        takeWritableConnection();
        const DeadlineWait wait(*m_connection);
        try {
            m_connection->executeScript(QStringLiteral("BEGIN IMMEDIATE"));
        } catch (const DatabaseError &error) {
            return fail(error);
        }
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, SqlConnection &>>) {
                fn(*m_connection);
                m_connection->executeScript(QStringLiteral("COMMIT"));
                return {};
            } else {
                auto value = fn(*m_connection);
                m_connection->executeScript(QStringLiteral("COMMIT"));
                return value;
            }
        } catch (const DatabaseError &error) {
            rollback();
            return fail(error);
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Runs fn(connection) on a connection of its own to the same file, opened for reading only,
    // for one long read that must not hold up the queue's calls (the check of every page). The
    // queue's reads go on meanwhile, and so do its writes when the file keeps a write-ahead log;
    // in rollback-journal mode (a file system without the log's shared memory) they wait until
    // fn has returned, because then no connection can commit while another one reads, and a
    // write must not fail for that. Fails with the opening's error, or as read() does (closed, a
    // DatabaseError thrown by fn). Never from inside read() or write(), and fn must not write
    // through the queue (it would wait for itself).
    template <typename F>
    ResultOf<F> readAside(F &&fn, const std::source_location &where = std::source_location::current())
    {
        GuiThreadStorage::check("DatabaseQueue::readAside", where);
        assertNotNested();
        std::unique_lock gate(m_writeGate, std::defer_lock);
        if (!writesGoOnBesideReaders())
            gate.lock();
        auto connection = openAside();
        if (!connection)
            return fail(connection.error());
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, SqlConnection &>>) {
                fn(*connection.value());
                return {};
            } else {
                return fn(*connection.value());
            }
        } catch (const DatabaseError &error) {
            return fail(error);
        }
    }

    // Ends the reads asked for until now: the one running is interrupted (its statement fails
    // with SQLite's "interrupted") and those waiting fail once let in. Writes, and reads asked
    // for later, run as before. For a quit: the screens going away wait for their reads, and
    // one long read must not hold them all up.
    void abandonReads();

    // Calls that have asked for the queue and wait: for their turn behind the one running, or
    // (writes) for a read aside to end.
    int waitingCalls() const { return m_lock.waiting() + m_writesAtTheGate.load(); }

    // Gives a connection to the same file that can write, or null while none can be made (the
    // disk still has no room for the write-ahead log).
    using Reopening = std::function<std::unique_ptr<SqlConnection>()>;
    // For a queue whose connection only reads (a file read as it stands): every write() first
    // asks reopen, under the queue's lock, until it gives a connection; that one takes the
    // read-only one's place, and the write and every later call run on it. A write asked while
    // none can be made runs on the read-only connection and fails as before. So the program
    // saves again once room is made, without opening the library again, and the other calls
    // simply go on. Any thread.
    void reopenForWritingWith(Reopening reopen);

    // Closes the connection after any call in progress has finished; later calls fail.
    // Erasing local data goes through here so that nothing is written back afterwards.
    void close();
    // Closes the queue as close() does, handing its connection to the caller instead of closing
    // it (null when the queue was closed already): a connection opened and migrated through a
    // queue of its own, to go on in another one.
    std::unique_ptr<SqlConnection> takeConnection();
    bool isOpen() const;
    // The path of the database file (empty once closed).
    QString path() const;
    // True while the calling thread runs a function inside read() or write().
    bool isHeldByCurrentThread() const { return m_holder.load() == std::this_thread::get_id(); }

private:
    // A lock let in by the caller's priority, and within one priority strictly in the order it
    // was asked for (a ticket lock per priority), so a thread that takes it again at once cannot
    // overtake those already waiting, as it can with a mutex.
    class TurnLock {
    public:
        void lock();
        void unlock();
        int waiting() const;

    private:
        static constexpr std::size_t priorities = 3;
        mutable std::mutex m_mutex;
        std::condition_variable m_turn;
        // Per priority: the next ticket handed out and the next one let in; guarded by m_mutex.
        std::array<std::uint64_t, priorities> m_nextTicket{};
        std::array<std::uint64_t, priorities> m_serving{};
        std::optional<std::size_t> m_holder; // the priority let in now; guarded by m_mutex
    };

    // Marks a read as running for abandonReads(), for the lifetime of one read.
    class RunningRead {
    public:
        RunningRead(DatabaseQueue &queue, std::uint64_t asked);
        // SQLite's progress handler: a read abandoned between its statements stops at the next.
        static int isAbandoned(void *run);
        ~RunningRead();
        RunningRead(const RunningRead &) = delete;
        RunningRead &operator=(const RunningRead &) = delete;
        // False for a read asked for before abandonReads(): it must not run.
        bool isWanted() const { return m_wanted; }

    private:
        DatabaseQueue &m_queue;
        std::uint64_t m_asked;
        bool m_wanted = false;
    };

    // The calling thread's LockWaitDeadline applied to the connection for the lifetime of one
    // call; nothing when the thread has none.
    class DeadlineWait {
    public:
        explicit DeadlineWait(SqlConnection &connection);
        ~DeadlineWait();
        DeadlineWait(const DeadlineWait &) = delete;
        DeadlineWait &operator=(const DeadlineWait &) = delete;

    private:
        SqlConnection *m_limited = nullptr;
    };

    // Records the running thread as the holder for the lifetime of one call.
    class HolderMark {
    public:
        explicit HolderMark(std::atomic<std::thread::id> &holder) : m_holder(holder)
        {
            m_holder.store(std::this_thread::get_id());
        }
        ~HolderMark() { m_holder.store(std::thread::id()); }
        HolderMark(const HolderMark &) = delete;
        HolderMark &operator=(const HolderMark &) = delete;

    private:
        std::atomic<std::thread::id> &m_holder;
    };

    void assertNotNested() const
    {
        Q_ASSERT_X(!isHeldByCurrentThread(), "DatabaseQueue",
                   "nested call from the thread that holds the queue");
    }

    template <typename F>
    ResultOf<F> invoke(F &fn)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<F, SqlConnection &>>) {
            fn(*m_connection);
            return {};
        } else {
            return fn(*m_connection);
        }
    }
    void rollback();
    // Under m_lock, between calls: puts a connection that can write in place of a read-only
    // one when m_reopen can make it now (invariant 6).
    void takeWritableConnection();
    static DatabaseError closedError();
    static DatabaseError abandonedError();
    // The read-only connection of readAside(), or "closed" once the queue is.
    Result<std::unique_ptr<SqlConnection>, DatabaseError> openAside();
    // Whether the file keeps a write-ahead log, so that a commit never waits for a reader.
    bool writesGoOnBesideReaders();

    std::atomic<std::thread::id> m_holder; // the thread running fn, see invariant 4
    mutable TurnLock m_lock;
    // Held by write() and readAside(), see invariant 5; taken before m_lock. Let in by priority
    // too: a user's save waiting here must not queue behind background writes that each may
    // wait seconds for another program's lock.
    TurnLock m_writeGate;
    std::atomic<int> m_writesAtTheGate = 0; // writes waiting for m_writeGate
    std::atomic<std::uint64_t> m_abandonedReads = 0; // how many times abandonReads() was called
    std::mutex m_readMark;        // guards m_readRunning against the interrupt of abandonReads()
    bool m_readRunning = false;   // a read runs on the connection; guarded by m_readMark
    std::unique_ptr<SqlConnection> m_connection; // guarded by m_lock
    Reopening m_reopen; // set while the connection only reads; guarded by m_lock
};

} // namespace quorlin::storage
