/*
 * Turns navigation requests from code that holds no window into signals on one shared object. Each
 * request function copies its arguments into a lambda and passes it to later(), which queues the
 * emission on the thread of that object, so the caller is back in its event loop before a slot
 * runs.
 */
#include "workspace/navigationrequests.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace quorlin::workspace {

NavigationRequests &NavigationRequests::instance()
{
    // Initialisation of a function-local static runs once even when threads race here. The object
    // is never deleted.
    static NavigationRequests *requests = [] {
        auto *created = new NavigationRequests;
        // Created on first use, possibly by a worker; it must live where the windows live.
        if (auto *app = QCoreApplication::instance(); app && created->thread() != app->thread())
            created->moveToThread(app->thread());
        return created;
    }();
    return *requests;
}

template <typename Emit>
void NavigationRequests::later(Emit emit)
{
    QMetaObject::invokeMethod(this, std::move(emit), Qt::QueuedConnection);
}

void NavigationRequests::openInNewTab(const AppRoute &route)
{
    // Captured by value, because the caller's reference may be gone when the queued lambda runs.
    later([this, route] { Q_EMIT openInNewTabRequested(route); });
}

void NavigationRequests::openWiki(const QString &id)
{
    later([this, id] { Q_EMIT openWikiRequested(id); });
}

void NavigationRequests::goBack() { later([this] { Q_EMIT backRequested(); }); }
void NavigationRequests::goForward() { later([this] { Q_EMIT forwardRequested(); }); }
void NavigationRequests::newTab() { later([this] { Q_EMIT newTabRequested(); }); }
void NavigationRequests::closeTab() { later([this] { Q_EMIT closeTabRequested(); }); }
void NavigationRequests::cycleTab(int delta) { later([this, delta] { Q_EMIT cycleTabRequested(delta); }); }
void NavigationRequests::find(FindAction action) { later([this, action] { Q_EMIT findRequested(action); }); }

} // namespace quorlin::workspace
