#include "workspace/apptab.h"

#include "workspace/routeref.h"
#include "workspace/tabtitle.h"

namespace quorlin::workspace {

AppTab::AppTab(const AppRoute &route)
    : id(QUuid::createUuid()), route(route), title(tabTitle(route))
{
}

AppTab::AppTab(const QUuid &id, const AppRoute &route, const QString &title,
               const QList<AppRoute> &backStack)
    : id(id), route(route), title(title), backStack(backStack)
{
}

void AppTab::pushRoute(const AppRoute &newRoute)
{
    backStack.append(route);
    route = newRoute;
}

void AppTab::resetRoute(const AppRoute &newRoute)
{
    backStack.clear();
    route = newRoute;
}

void AppTab::revisit(const AppRoute &newRoute, const std::optional<QString> &caption)
{
    const RouteRef place = RouteRef::fromRoute(newRoute);
    if (RouteRef::fromRoute(route) == place)
        return;
    if (!backStack.isEmpty() && RouteRef::fromRoute(backStack.last()) == place)
        backStack.removeLast();
    else
        backStack.append(route);
    route = newRoute;
    title = caption ? *caption : tabTitle(newRoute);
}

} // namespace quorlin::workspace
