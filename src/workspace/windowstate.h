#pragma once

#include "workspace/panetree.h"
#include "workspace/routeref.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorlin::workspace {

// The saved form of one window as the session file keeps it: plain data, built by
// WindowTabs::windowState() and turned back into a window by WindowTabs::restore().
//
// Any thread (values).

// One tab: the stored form of an AppTab.
struct TabState {
    QUuid id;
    RouteRef route;
    QList<RouteRef> backStack; // oldest first
    QString title;             // the caption as it was shown

    friend bool operator==(const TabState &, const TabState &) = default;
};

// One pane: its id is the id of its leaf in the window's layout.
struct PaneState {
    QUuid id;
    QList<TabState> tabs;           // strip order
    std::optional<QUuid> activeTab; // absent when the pane has no active tab

    friend bool operator==(const PaneState &, const PaneState &) = default;
};

struct WindowState {
    QUuid id;
    std::optional<QRectF> frame; // Qt global coordinates; absent when no screen window is known
    PaneTree::Layout layout;
    QList<PaneState> panes; // depth-first order of the layout's leaves
    QUuid activePane;

    friend bool operator==(const WindowState &, const WindowState &) = default;
};

} // namespace quorlin::workspace
