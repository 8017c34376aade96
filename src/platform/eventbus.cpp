#include "platform/eventbus.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace quorlin::platform {

EventBus &EventBus::instance()
{
    static EventBus *bus = [] {
        auto *created = new EventBus;
        // Created on first use, possibly by a worker; it must live where the receivers of
        // the interface live.
        if (auto *app = QCoreApplication::instance(); app && created->thread() != app->thread())
            created->moveToThread(app->thread());
        return created;
    }();
    return *bus;
}

void EventBus::post(const QString &name, const QVariantMap &userInfo, const QVariant &object)
{
    QMetaObject::invokeMethod(
        this, [this, name, userInfo, object] { Q_EMIT posted(name, userInfo, object); },
        Qt::QueuedConnection);
}

} // namespace quorlin::platform
