#include "platform/serialstore.h"

#include "platform/guithreadcheck.h"
#include "platform/log.h"
#include "platform/threading.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <exception>
#include <mutex>

namespace quorlin::platform {

namespace {

// The detached stores whose work still runs.
std::mutex detachedMutex;
std::condition_variable detachedEnded;
int detachedRunning = 0; // guarded by detachedMutex

} // namespace

SerialStore::SerialStore(std::function<void()> settled)
    : m_settled(std::move(settled)), m_shared(std::make_shared<Shared>()),
      m_receiver(std::make_unique<QObject>()), m_worker(std::make_unique<QThreadPool>())
{
    Q_ASSERT(isGuiThread());
    m_worker->setMaxThreadCount(1);
    m_shared->receiver = m_receiver.get();
}

SerialStore::~SerialStore()
{
    close(Close::cancel);
}

void SerialStore::start(std::function<void()> task)
{
    m_worker->start([store = this, shared = m_shared, task = std::move(task)] {
        try {
            task();
        } catch (const std::exception &error) {
            logWarning(QStringLiteral("Storage work failed: ") + QString::fromUtf8(error.what()));
            handBack(shared, store, {});
        } catch (...) {
            logWarning(QStringLiteral("Storage work failed"));
            handBack(shared, store, {});
        }
    });
}

void SerialStore::handBack(const std::shared_ptr<Shared> &shared, SerialStore *store, std::function<void()> hand)
{
    // The receiver lives while the store does; once it is gone nothing is posted.
    const std::lock_guard lock(shared->mutex);
    if (!shared->receiver)
        return;
    QMetaObject::invokeMethod(
        shared->receiver,
        [store, shared, hand = std::move(hand)] {
            if (shared->cancelled.load())
                return;
            if (hand)
                hand();
            store->callBack();
        },
        Qt::QueuedConnection);
}

void SerialStore::callBack()
{
    --m_calls;
    if (m_calls == 0 && m_settled)
        m_settled();
}

void SerialStore::waitForDone(const std::source_location &where)
{
    GuiThreadCheck::check(GuiThreadCheck::Wait::store, "SerialStore::waitForDone", where);
    if (m_worker) // none once detached
        m_worker->waitForDone();
}

void SerialStore::close(Close how, const std::source_location &where)
{
    Q_ASSERT(isGuiThread());
    if (m_closed)
        return;
    if (how == Close::drain)
        GuiThreadCheck::check(GuiThreadCheck::Wait::store, "SerialStore::close (drain)", where);
    else if (how == Close::cancel)
        GuiThreadCheck::check(GuiThreadCheck::Wait::store, "SerialStore::close (cancel)", where);
    if (how == Close::drain) {
        // A done may give more work; it is taken until the store is closed below.
        while (m_calls > 0) {
            m_worker->waitForDone();
            QCoreApplication::sendPostedEvents(m_receiver.get(), QEvent::MetaCall);
        }
    }
    m_closed = true;
    m_shared->cancelled = true;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->receiver = nullptr;
    }
    if (how == Close::detach)
        detachWorker();
    else
        m_worker->waitForDone();
    // Whatever the worker posted last goes with the receiver, unread.
    m_receiver.reset();
}

void SerialStore::detachWorker()
{
    {
        const std::lock_guard lock(detachedMutex);
        ++detachedRunning;
    }
    QThreadPool *worker = m_worker.release();
    // Last in the worker's line: the pool is deleted from the GUI thread once this has returned
    // (its destructor waits for the thread to leave this task, a moment).
    worker->start([worker] {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [worker] { delete worker; }, Qt::QueuedConnection);
        {
            const std::lock_guard lock(detachedMutex);
            --detachedRunning;
        }
        detachedEnded.notify_all();
    });
}

void SerialStore::waitForDetached(const std::source_location &where)
{
    GuiThreadCheck::check(GuiThreadCheck::Wait::store, "SerialStore::waitForDetached", where);
    std::unique_lock lock(detachedMutex);
    detachedEnded.wait(lock, [] { return detachedRunning == 0; });
}

} // namespace quorlin::platform
