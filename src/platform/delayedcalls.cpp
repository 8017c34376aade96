#include "platform/delayedcalls.h"

#include <QPointer>
#include <QTimer>

namespace quorlin::platform {

namespace {

// The timer is a child of the context, so it dies with the context and its action with it.
class TimerCall : public DelayedCalls::Call {
public:
    explicit TimerCall(QTimer *timer) : m_timer(timer) {}

    void cancel() override
    {
        if (!m_timer)
            return;
        m_timer->stop();
        // The call may be cancelled from inside its own action, while the timer's signal is still
        // on the stack.
        m_timer->deleteLater();
        m_timer.clear();
    }

private:
    QPointer<QTimer> m_timer;
};

class TimerCalls : public DelayedCalls {
public:
    std::shared_ptr<Call> callLater(std::chrono::milliseconds delay, QObject *context,
                                    std::function<void()> action) override
    {
        Q_ASSERT(context != nullptr);
        auto *timer = new QTimer(context);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
            timer->deleteLater();
            action();
        });
        timer->start(delay);
        return std::make_shared<TimerCall>(timer);
    }
};

} // namespace

DelayedCalls &DelayedCalls::system()
{
    static TimerCalls calls;
    return calls;
}

} // namespace quorlin::platform
