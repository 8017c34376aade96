#pragma once

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <source_location>
#include <type_traits>
#include <utility>

namespace quorlin::platform {

// A screen model's storage: runs the work it is given on one worker thread of its own, one at a
// time in the order given, and hands each result back to its done on the GUI thread. A result
// never reaches an owner that is gone: the store is a member of its owner, and results come
// back through an object of the store's own, which goes with it.
//
// Closing (close(), or the destructor) ends the store one of three ways:
//  - drain: every call given, and every call that their dones give in turn, runs and is handed
//    back before close returns, so what was asked still ends as it would have;
//  - cancel: no result is handed back any more; a read not yet started is skipped; other work
//    still runs (it may be a write the user made), and close returns once the worker is idle;
//  - detach: as cancel, but close returns at once: the worker goes on alone until the work given
//    has run, then ends. For an owner that must not wait (a page left while its writes wait for
//    another program's lock): its work may use only what outlives the store, and whoever owns
//    that waits for waitForDetached() before releasing it.
// The destructor cancels a store nobody closed. Apart from a detached store's, work never
// outlives the store, so it may use what the owner releases after it.
//
// Drain and cancel wait on the GUI thread for work that may wait on another program's lock, and
// so do waitForDone() and waitForDetached(): once the windows are up, the GUI thread's check
// (GuiThreadCheck) takes each of them, called there, for a storage call, whether or not work is
// under way. There an owner closes its store detached, and whoever owns what the work uses waits
// for it (at the quit, under the check's allowance).
//
// Threads: GUI thread only; the work runs on the store's worker thread. waitForDetached(): any
// thread but a store's worker.
class SerialStore {
public:
    enum class Close { drain, cancel, detach };

    // settled, when given, is called on the GUI thread whenever the last call under way is back,
    // after that call's done.
    explicit SerialStore(std::function<void()> settled = {});
    SerialStore(const SerialStore &) = delete;
    SerialStore &operator=(const SerialStore &) = delete;
    ~SerialStore();

    // Runs work() after everything given before it, then done(result) on the GUI thread (done()
    // for work that returns nothing). Given after close, nothing runs. Work that throws is
    // logged and hands nothing back.
    template <typename Work, typename Done>
    void run(Work work, Done done)
    {
        submit(std::move(work), std::move(done), false);
    }
    // As run, but skipped when the store is cancelled before the work starts: for reads, whose
    // result nobody would see.
    template <typename Work, typename Done>
    void read(Work work, Done done)
    {
        submit(std::move(work), std::move(done), true);
    }

    // A call is given and not yet back on the GUI thread.
    bool isWorking() const { return m_calls > 0; }
    bool isClosed() const { return m_closed; }
    // Any thread: true once the store is cancelled (or gone); long work may stop early on it.
    bool isCancelled() const { return m_shared->cancelled.load(); }
    // Blocks until the work given so far has run; the results still come back through the event
    // loop. where names the caller for the GUI thread's check.
    void waitForDone(const std::source_location &where = std::source_location::current());
    // Ends the store as how says (see above); a second close does nothing.
    void close(Close how, const std::source_location &where = std::source_location::current());

    // Blocks until the work of every detached store has run.
    static void waitForDetached(const std::source_location &where = std::source_location::current());

private:
    // What the worker's tasks share with the store; it outlives a detached store.
    struct Shared {
        std::atomic<bool> cancelled = false;
        std::mutex mutex;
        QObject *receiver = nullptr; // guarded by mutex; null once the store is closed
    };

    template <typename Work, typename Done>
    void submit(Work work, Done done, bool skippable);
    // Queues task on the worker.
    void start(std::function<void()> task);
    // From the worker: hand runs on the GUI thread, unless the store is cancelled or gone.
    static void handBack(const std::shared_ptr<Shared> &shared, SerialStore *store, std::function<void()> hand);
    // On the GUI thread, after each call's done (or in its stead).
    void callBack();
    // Hands the worker over to run what it was given, then to end by itself.
    void detachWorker();

    std::function<void()> m_settled;
    std::shared_ptr<Shared> m_shared;
    bool m_closed = false;
    int m_calls = 0;               // given and not yet back on the GUI thread
    std::unique_ptr<QObject> m_receiver; // the results are posted to it; none arrive once it is gone
    std::unique_ptr<QThreadPool> m_worker; // one thread, so the work runs in the order given
};

template <typename Work, typename Done>
void SerialStore::submit(Work work, Done done, bool skippable)
{
    using Value = std::invoke_result_t<Work &>;
    if (m_closed)
        return;
    ++m_calls;
    // Shared, so the task is copyable whatever the work and done hold.
    auto call = std::make_shared<std::pair<Work, Done>>(std::move(work), std::move(done));
    // The store itself is reached only through handBack, on the GUI thread while it lives.
    start([store = this, shared = m_shared, call, skippable] {
        if (skippable && shared->cancelled.load()) {
            handBack(shared, store, {});
            return;
        }
        if constexpr (std::is_void_v<Value>) {
            call->first();
            handBack(shared, store, [call] { call->second(); });
        } else {
            auto result = std::make_shared<Value>(call->first());
            handBack(shared, store, [call, result] { call->second(std::move(*result)); });
        }
    });
}

} // namespace quorlin::platform
