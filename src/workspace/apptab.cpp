#include "workspace/apptab.h"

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

} // namespace quorlin::workspace
