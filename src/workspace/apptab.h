#pragma once

#include "workspace/approute.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorlin::workspace {

// One tab of a pane's tab strip: its identity, the route it shows, its caption and the routes it
// showed before (oldest first; the last is the one shown just before the current route).
// Identified by id alone: tabs are never compared as values.
//
// Any thread (a value); the window model keeps its tabs on the GUI thread.
struct AppTab {
    QUuid id;
    AppRoute route;
    QString title;
    QList<AppRoute> backStack;

    // A new tab: a fresh random id, the route's caption (tabTitle) and an empty back stack.
    explicit AppTab(const AppRoute &route);
    // A tab rebuilt from its stored fields, taken as they are.
    AppTab(const QUuid &id, const AppRoute &route, const QString &title,
           const QList<AppRoute> &backStack);

    // Appends the current route to the back stack, then shows newRoute. The caption stays.
    void pushRoute(const AppRoute &newRoute);
    // Empties the back stack, then shows newRoute. The caption stays.
    void resetRoute(const AppRoute &newRoute);
    // Moves the tab to a route taken from the window history, keeping the back stack in step:
    // nothing when the tab already shows that place (same RouteRef); going to the place shown
    // just before (the back stack's last route) pops it; anywhere else pushes the current route.
    // The caption becomes caption (the route's tabTitle when none is given).
    void revisit(const AppRoute &newRoute, const std::optional<QString> &caption = std::nullopt);
};

} // namespace quorlin::workspace
