#pragma once

#include "capture/notedrag.h"
#include "workspace/apptab.h"
#include "workspace/panedroptarget.h"
#include "workspace/paneid.h"
#include "workspace/tabtitle.h"
#include "workspace/windowid.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

class QScreen;
class QWidget;

namespace quorlin::app {
class AppState;
}
namespace quorlin::storage {
class DatabaseQueue;
}
namespace quorlin::workspace {
class PaneTabs;
struct TabGroup;
class Workspace;
} // namespace quorlin::workspace

namespace quorlin::ui::window {

// Makes the first tab of group showing the same place as route (equal RouteRefs) the active one;
// false, with nothing changed, when no tab shows it.
bool activateTabShowing(workspace::TabGroup &group, const workspace::AppRoute &route);

// What one pane does when its tab strip reports a user action: select, new tab, reorder, merge
// into another pane (of any window), split onto an edge or append to a pane released over its
// middle, tear a tab off into a window of its own, and open memos, folders, conversations and
// wiki pages dropped on the strip. Each change of the pane's own tabs is one write of its group.
//
// GUI thread only.
class PaneStripActions {
public:
    struct Setup {
        workspace::Workspace *workspace = nullptr; // null: every action does nothing
        workspace::WindowId windowId;
        workspace::PaneId pane;
        app::AppState *appState = nullptr; // null: dropped memos and wiki pages are skipped,
                                           // dropped folders open all memos
        workspace::TitleLookups lookups;
        // The pane's window, whose frame size a torn-off window takes; null: 1400 × 900.
        std::function<QWidget *()> hostWindow;
        // Shows the window a tab was torn off into.
        std::function<void(const workspace::WindowId &)> openWindow;
    };

    static constexpr QSizeF defaultTearOffSize{1400, 900};

    explicit PaneStripActions(Setup setup) : m_setup(std::move(setup)) {}

    void select(const QUuid &tab);
    void newTab();
    void reorder(qsizetype from, qsizetype to);
    void merge(const QUuid &tab, const workspace::PaneId &target, qsizetype index);
    void splitTab(const QUuid &tab, const workspace::PaneDropTarget &target);
    // Tears the tab off at the pointer's position (tearOffFrame), then opens its window.
    void tearOut(const QUuid &tab);
    // Opens the dropped payloads as tabs, in order: a place already shown by a tab of this pane
    // activates that tab; a new tab goes at index (clamped, then each next one after it) or,
    // without an index, after the active tab. Memos and wiki pages are read by id off the GUI
    // thread (the tabs open when the read is back) and skipped when the read fails or finds
    // nothing. A folder that is not one of the store's folders, or
    // whose path has an empty, "." or ".." part or is absolute, opens all memos instead.
    void openDropped(const QList<capture::NoteDrag::Payload> &payloads, std::optional<qsizetype> index);

    // The frame (Qt global coordinates) of a window torn off with the pointer at mouse: on the
    // first screen holding the pointer, else the primary one; none without any screen. wanted is
    // the size asked for (empty: defaultTearOffSize).
    static std::optional<QRectF> tearOffFrame(const QPointF &mouse, const QSizeF &wanted);

private:
    workspace::PaneTabs *paneTabs() const;
    // The routes of payloads, reading memos and wiki pages through queue (off the GUI thread);
    // without a queue those are skipped and folders open all memos. folders: the store's own.
    static QList<workspace::AppRoute> droppedRoutes(const QList<capture::NoteDrag::Payload> &payloads,
                                                    storage::DatabaseQueue *queue, const QStringList &folders);
    static void openTabs(workspace::PaneTabs &tabs, const QList<workspace::AppTab> &made,
                         std::optional<qsizetype> index);

    Setup m_setup;
};

} // namespace quorlin::ui::window
