#include "platform/serialstore.h"

#include "platform/log.h"
#include "platform/threading.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>

namespace quorlin::platform {

SerialStore::SerialStore(std::function<void()> settled)
    : m_settled(std::move(settled)), m_receiver(std::make_unique<QObject>())
{
    Q_ASSERT(isGuiThread());
    m_worker.setMaxThreadCount(1);
}

SerialStore::~SerialStore()
{
    close(Close::cancel);
}

void SerialStore::start(std::function<void()> task)
{
    m_worker.start([this, task = std::move(task)] {
        try {
            task();
        } catch (const std::exception &error) {
            logWarning(QStringLiteral("Storage work failed: ") + QString::fromUtf8(error.what()));
            handBack({});
        } catch (...) {
            logWarning(QStringLiteral("Storage work failed"));
            handBack({});
        }
    });
}

void SerialStore::handBack(std::function<void()> hand)
{
    // The receiver lives until close has waited for the worker, so posting to it is safe here.
    QMetaObject::invokeMethod(
        m_receiver.get(),
        [this, hand = std::move(hand)] {
            if (isCancelled())
                return;
            if (hand)
                hand();
            callBack();
        },
        Qt::QueuedConnection);
}

void SerialStore::callBack()
{
    --m_calls;
    if (m_calls == 0 && m_settled)
        m_settled();
}

void SerialStore::waitForDone()
{
    m_worker.waitForDone();
}

void SerialStore::close(Close how)
{
    Q_ASSERT(isGuiThread());
    if (m_closed)
        return;
    if (how == Close::drain) {
        // A done may give more work; it is taken until the store is closed below.
        while (m_calls > 0) {
            m_worker.waitForDone();
            QCoreApplication::sendPostedEvents(m_receiver.get(), QEvent::MetaCall);
        }
    }
    m_closed = true;
    m_cancelled = true;
    m_worker.waitForDone();
    // Whatever the worker posted last goes with the receiver, unread.
    m_receiver.reset();
}

} // namespace quorlin::platform
