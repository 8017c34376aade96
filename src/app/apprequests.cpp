#include "app/apprequests.h"

#include "platform/threading.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <utility>

namespace quorlin::app {

AppRequests &AppRequests::instance()
{
    static AppRequests *requests = [] {
        auto *created = new AppRequests;
        // It must live where the windows live, to deliver there.
        if (auto *app = QCoreApplication::instance(); app && created->thread() != app->thread())
            created->moveToThread(app->thread());
        return created;
    }();
    return *requests;
}

void AppRequests::request(const AppRequest &request)
{
    Q_ASSERT(isGuiThread());
    if (m_waiting == request)
        return;
    m_waiting = request;
    // Announced even when a window took it first (one that became active meanwhile): the
    // receivers take whatever waits, so a late announcement runs nothing twice.
    QMetaObject::invokeMethod(this, [this, request] { Q_EMIT requested(request); }, Qt::QueuedConnection);
}

std::optional<AppRequest> AppRequests::take()
{
    Q_ASSERT(isGuiThread());
    return std::exchange(m_waiting, std::nullopt);
}

} // namespace quorlin::app
