#include "app/firstexposure.h"

#include <QEvent>
#include <QPointer>
#include <QWindow>

namespace quorlin::app {

namespace {

// Watches one window for its first expose, then hands start to the event loop and goes.
class FirstExposureWatch : public QObject {
public:
    FirstExposureWatch(QWindow *window, QObject *context, std::function<void()> start)
        : QObject(window), m_context(context), m_start(std::move(start))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the window handles the expose; the queued start runs after it.
        if (event->type() == QEvent::Expose)
            QMetaObject::invokeMethod(this, [this, window = static_cast<QWindow *>(watched)] {
                if (window->isExposed())
                    fire();
            }, Qt::QueuedConnection);
        return false;
    }

    void fire()
    {
        if (m_fired)
            return;
        m_fired = true;
        deleteLater();
        if (m_context)
            m_start();
    }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_start;
    bool m_fired = false;
};

} // namespace

void whenFirstExposed(QWindow *window, QObject *context, std::function<void()> start)
{
    auto *watch = new FirstExposureWatch(window, context, std::move(start));
    if (window->isExposed())
        QMetaObject::invokeMethod(watch, &FirstExposureWatch::fire, Qt::QueuedConnection);
}

} // namespace quorlin::app
