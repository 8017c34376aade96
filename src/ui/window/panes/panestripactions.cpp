/*
 * Carries out what the user does with the tabs of one pane: selecting, opening, reordering,
 * merging, splitting, tearing out and dropping. Changes within the pane find its PaneTabs and edit
 * the TabGroup inside changeGroup, while moves between panes or windows go through the Workspace.
 * The pane is looked up anew for each action, and its tabs are left alone when it is gone. Drops
 * take a longer path: openDropped has the records read and the tabs titled through the storage
 * runner, and openTabs puts them in afterwards.
 */
#include "ui/window/panes/panestripactions.h"

#include "app/appstate.h"
#include "app/notefolderstore.h"
#include "platform/threading.h"
#include "storage/databasequeue.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"
#include "ui/window/tabs/tabstriprules.h"
#include "workspace/panetabs.h"
#include "workspace/routeref.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"
#include "workspace/workspace.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quorlin::ui::window {

using workspace::AppRoute;
using workspace::TabGroup;

// Compares the two routes as RouteRefs, so routes that differ only in what a RouteRef leaves out
// count as the same place. The first match in strip order becomes active. On false the group is
// unchanged, and the caller has to open the tab itself.
bool activateTabShowing(TabGroup &group, const AppRoute &route)
{
    const workspace::RouteRef place = workspace::RouteRef::fromRoute(route);
    for (const workspace::AppTab &open : std::as_const(group.tabs))
        if (workspace::RouteRef::fromRoute(open.route) == place) {
            group.activeId = open.id;
            return true;
        }
    return false;
}

// Null when the workspace, the window or the pane is missing, so callers must test the result. It
// is not stored, because the pane can close between two actions.
workspace::PaneTabs *PaneStripActions::paneTabs() const
{
    workspace::WindowTabs *window = m_setup.workspace ? m_setup.workspace->window(m_setup.windowId) : nullptr;
    return window ? window->paneTabs(m_setup.pane) : nullptr;
}

void PaneStripActions::select(const QUuid &tab)
{
    if (workspace::PaneTabs *tabs = paneTabs())
        tabs->changeGroup([&](TabGroup &group) {
            // An id that is not in this group is ignored, so activeId is not set to a tab the pane
            // does not hold.
            if (group.indexOf(tab) >= 0)
                group.activeId = tab;
        });
}

void PaneStripActions::newTab()
{
    // Counted like the window's new-tab command.
    if (m_setup.appState && m_setup.appState->usageRecorder())
        m_setup.appState->usageRecorder()(services::UsageStats::Event::tabNew);
    if (workspace::PaneTabs *tabs = paneTabs())
        tabs->changeGroup([](TabGroup &group) { group.open(workspace::AppTab(AppRoute::home())); });
}

void PaneStripActions::reorder(qsizetype from, qsizetype to)
{
    if (workspace::PaneTabs *tabs = paneTabs())
        tabs->changeGroup([&](TabGroup &group) { group.move(from, to); });
}

void PaneStripActions::merge(const QUuid &tab, const workspace::PaneId &target, qsizetype index)
{
    if (m_setup.workspace)
        m_setup.workspace->mergeTab(tab, m_setup.pane, target, index);
}

void PaneStripActions::splitTab(const QUuid &tab, const workspace::PaneDropTarget &target)
{
    workspace::Workspace *space = m_setup.workspace;
    if (!space)
        return;
    // An edge means that the target pane is split there; without one the tab joins the target's
    // own tabs.
    if (target.edge) {
        space->splitWithTab(tab, m_setup.pane, target.pane, *target.edge);
        return;
    }
    // Released over the middle of a pane: after that pane's last tab.
    const auto owner = space->paneOwner().constFind(target.pane);
    // The target may be in another window than this strip, so its window comes from the pane's
    // owner and not from m_setup.windowId.
    const workspace::WindowTabs *window = owner != space->paneOwner().constEnd() ? space->window(*owner) : nullptr;
    const workspace::PaneTabs *into = window ? window->paneTabs(target.pane) : nullptr;
    // With three tabs in the target the index is 3, one past the last; a target that is not found
    // gives 0.
    space->mergeTab(tab, m_setup.pane, target.pane, into ? into->group().tabs.size() : 0);
}

// Picks the screen under the pointer, then the primary one, for instance when the pointer is in a
// gap between monitors. Without any screen there is no frame, and tearOut passes that on to the
// workspace as it is.
std::optional<QRectF> PaneStripActions::tearOffFrame(const QPointF &mouse, const QSizeF &wanted)
{
    QScreen *screen = nullptr;
    for (QScreen *candidate : QGuiApplication::screens())
        if (candidate->geometry().contains(mouse.toPoint())) {
            screen = candidate;
            break;
        }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    // A default QSizeF is -1 by -1 and counts as empty, so a missing host window leads to the
    // default size, as does a width or height of zero.
    const QSizeF size = wanted.isEmpty() ? defaultTearOffSize : wanted;
    return tabstrip::tearOutWindowFrameYDown(mouse, size, QRectF(screen->availableGeometry()));
}

void PaneStripActions::tearOut(const QUuid &tab)
{
    if (!m_setup.workspace)
        return;
    const QWidget *host = m_setup.hostWindow ? m_setup.hostWindow() : nullptr;
    const QSizeF wanted = host ? QSizeF(host->frameGeometry().size()) : QSizeF();
    const std::optional<QRectF> frame = tearOffFrame(QPointF(QCursor::pos()), wanted);
    const std::optional<workspace::WindowId> torn = m_setup.workspace->tearOutTab(tab, m_setup.pane, frame);
    // The window is opened only when the workspace has returned an id for it, so a refused
    // tear-out opens nothing.
    if (torn && m_setup.openWindow)
        m_setup.openWindow(*torn);
}

// Turns payloads into routes in the order they were dropped. With a null queue, memos and wiki
// pages give nothing, a folder gives the whole library, and a conversation works as usual. It uses
// only its arguments, which lets openDropped run it off the GUI thread.
QList<AppRoute> PaneStripActions::droppedRoutes(const QList<capture::NoteDrag::Payload> &payloads,
                                                storage::DatabaseQueue *queue, const QStringList &folders)
{
    using Kind = capture::NoteDrag::Payload::Kind;
    QList<AppRoute> routes;
    for (const capture::NoteDrag::Payload &payload : payloads) {
        switch (payload.kind) {
        case Kind::memos: {
            if (!queue)
                break;
            // One read for the whole payload; a failed read skips it like memos not found.
            const auto read = queue->read([&](storage::SqlConnection &db) {
                QList<storage::Source> found;
                for (const QString &id : payload.values)
                    if (auto memo = storage::SourceRepository::source(db, id))
                        found.append(*memo);
                return found;
            });
            if (!read.ok()) {
                qWarning().noquote() << "[Quorlin] Reading dropped memos failed:" << read.error().description();
                // Leaves the switch and not the loop, so the payloads after this one are still
                // handled.
                break;
            }
            for (const storage::Source &memo : read.value())
                routes.append(AppRoute::source(memo));
            break;
        }
        case Kind::folder: {
            // A crafted path never reaches the disk: only the store's own folders open.
            const std::optional<QString> path =
                queue ? capture::NoteDrag::acceptedFolder(payload, folders) : std::nullopt;
            // A folder that is not accepted still opens a tab, on the whole library.
            routes.append(AppRoute::memories(path ? workspace::LibraryItem::folder(*path)
                                                  : workspace::LibraryItem::all()));
            break;
        }
        case Kind::conversation:
            routes.append(AppRoute::chat(payload.value()));
            break;
        case Kind::wiki: {
            if (!queue)
                break;
            const auto read = queue->read([&](storage::SqlConnection &db) {
                return storage::WikiRepository::wiki(db, payload.value());
            });
            if (!read.ok())
                qWarning().noquote() << "[Quorlin] Reading a dropped wiki page failed:" << read.error().description();
            else if (read.value())
                routes.append(AppRoute::wikiDetail(*read.value()));
            break;
        }
        }
    }
    return routes;
}

void PaneStripActions::openDropped(const QList<capture::NoteDrag::Payload> &payloads,
                                   std::optional<qsizetype> index)
{
    Q_ASSERT(isGuiThread());
    // Saves the read when the pane is already gone; the open step below looks it up again, since
    // it may close in the meantime.
    if (!paneTabs())
        return;
    // The records are read and the tabs titled off the GUI thread; the tabs open once that is
    // back, unless the pane or its workspace is gone by then.
    const auto titled = [lookups = m_setup.lookups](const QList<AppRoute> &routes) {
        QList<workspace::AppTab> made;
        for (const AppRoute &route : routes)
            made.append(workspace::AppTab(QUuid::createUuid(), route, workspace::tabTitle(route, lookups), {}));
        return made;
    };
    // Holds a guarded workspace pointer and ids instead of this, so it does not depend on this
    // object still being there when the read is done.
    const auto open = [space = QPointer<workspace::Workspace>(m_setup.workspace), windowId = m_setup.windowId,
                       pane = m_setup.pane, index](const QList<workspace::AppTab> &made) {
        workspace::WindowTabs *window = space ? space->window(windowId) : nullptr;
        if (workspace::PaneTabs *tabs = window ? window->paneTabs(pane) : nullptr)
            openTabs(*tabs, made, index);
    };
    app::AppState *state = m_setup.appState;
    if (!state) {
        // Without an app state there is no storage to read from, so everything runs at once on
        // this thread with a null queue and no known folders.
        open(titled(droppedRoutes(payloads, nullptr, {})));
        return;
    }
    // The queue's address and the folder list are taken here, on the GUI thread, when the lambda
    // is made. The queue is held as a plain pointer, so it must outlive the run. The tabs returned
    // by the first function are handed to the second.
    state->storage().run(
        [payloads, titled, queue = &state->sourceRepository().dbQueue(), folders = state->noteFolders().folders()] {
            return titled(droppedRoutes(payloads, queue, folders));
        },
        open);
}

// Puts each tab in with a changeGroup call of its own. The index is a local copy that moves along
// with the run, and without one the group chooses the place.
void PaneStripActions::openTabs(workspace::PaneTabs &tabs, const QList<workspace::AppTab> &made,
                                std::optional<qsizetype> index)
{
    for (const workspace::AppTab &tab : made) {
        tabs.changeGroup([&](TabGroup &group) {
            // A place that is already open is activated instead of opened twice, and the index
            // stays where it is for the next tab.
            if (activateTabShowing(group, tab.route))
                return;
            if (!index) {
                group.open(tab);
                return;
            }
            // With three tabs an index of 9 becomes 3, which is still a valid place to insert, and
            // the next tab goes to 4. The clamp is repeated for each tab because the group grows.
            const qsizetype at = std::clamp<qsizetype>(*index, 0, group.tabs.size());
            group.tabs.insert(at, tab);
            // Each tab takes the focus in turn, so the last one of the drop ends up active.
            group.activeId = tab.id;
            // After the clamped slot, so that a run of drops at a negative index keeps its order.
            index = at + 1;
        });
    }
}

} // namespace quorlin::ui::window
