#pragma once

#include <QObject>
#include <QVariant>
#include <QVariantMap>

namespace quorlin::platform {

// The process-wide notification centre. Subsystems that do not call each other post named
// events here (names in eventnames.h) and observe them through the posted() signal.
//
// Threads: post() may be called from any thread. Delivery is always queued: the bus lives on the
// GUI thread and emits there, so a receiver on the GUI thread gets the event on a later turn of
// the event loop and a receiver on another thread gets it on that thread.
class EventBus : public QObject {
    Q_OBJECT

public:
    static EventBus &instance();

    // Posts an event with its user info and an optional object (a set of ids, a route, ...).
    void post(const QString &name, const QVariantMap &userInfo = {}, const QVariant &object = {});

Q_SIGNALS:
    void posted(const QString &name, const QVariantMap &userInfo, const QVariant &object);

private:
    EventBus() = default;
};

} // namespace quorlin::platform
