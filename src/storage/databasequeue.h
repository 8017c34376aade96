#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/sqlconnection.h"

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace quorlin::storage {

// The one way to the database: one connection, one mutex. Every repository holds a reference
// to the queue and takes no locks of its own.
//
// Threads: any thread. read() and write() run fn under the queue's mutex, so calls from
// different threads are serialised. fn must not call back into the queue (it receives the
// connection instead): a nested call would wait for itself forever, so it fails an assertion in
// debug builds (the queue remembers which thread holds it).
//
// Invariants:
//  1. Outside read()/write() no transaction is open on the connection.
//  2. A write() is one transaction: committed when fn returns, rolled back when fn throws.
//  3. After close() every call fails with a "closed" DatabaseError and nothing reaches the file.
//  4. m_holder is the id of the thread running fn, and the default id while none is.
class DatabaseQueue {
public:
    explicit DatabaseQueue(std::unique_ptr<SqlConnection> connection);
    ~DatabaseQueue();
    DatabaseQueue(const DatabaseQueue &) = delete;
    DatabaseQueue &operator=(const DatabaseQueue &) = delete;

    template <typename F>
    using ResultOf = Result<std::invoke_result_t<F, SqlConnection &>, DatabaseError>;

    // Runs fn(connection) without a transaction. A DatabaseError thrown by fn (every failing
    // SqlConnection/SqlStatement call throws one) becomes the failed Result; any other exception
    // propagates to the caller.
    template <typename F>
    ResultOf<F> read(F &&fn)
    {
        assertNotNested();
        std::unique_lock lock(m_mutex);
        const HolderMark mark(m_holder);
        if (!m_connection)
            return fail(closedError());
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
    ResultOf<F> write(F &&fn)
    {
        assertNotNested();
        std::unique_lock lock(m_mutex);
        const HolderMark mark(m_holder);
        if (!m_connection)
            return fail(closedError());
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

    // Closes the connection after any call in progress has finished; later calls fail.
    // Erasing local data goes through here so that nothing is written back afterwards.
    void close();
    bool isOpen() const;
    // The path of the database file (empty once closed).
    QString path() const;
    // True while the calling thread runs a function inside read() or write().
    bool isHeldByCurrentThread() const { return m_holder.load() == std::this_thread::get_id(); }

private:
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
    static DatabaseError closedError();

    std::atomic<std::thread::id> m_holder; // the thread running fn, see invariant 4
    mutable std::mutex m_mutex;
    std::unique_ptr<SqlConnection> m_connection; // guarded by m_mutex
};

} // namespace quorlin::storage
