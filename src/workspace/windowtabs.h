#pragma once

#include "workspace/approute.h"
#include "workspace/navigationhistory.h"
#include "workspace/paneid.h"
#include "workspace/panetabs.h"
#include "workspace/panetree.h"
#include "workspace/routeref.h"
#include "workspace/tabgroup.h"
#include "workspace/tabtitle.h"
#include "workspace/usagerecorder.h"
#include "workspace/windowstate.h"

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin::workspace {

// The model of one window: its split layout (tree), one PaneTabs per pane (panes), the active
// pane, and the window's back/forward history across all its panes and tabs.
//
// The one rule that ties it to the rest: every write of tree, panes or activePane (a split, close
// or resize; inserting or removing a pane) and every write of any pane's group runs the same
// steps: store the value, emit the field's signal, recordHistory(), then onChange when set. The
// steps run even when the new value equals the old one (activePaneChanged() alone is emitted only
// on a real change). While an entry is replayed, recordHistory() does nothing but onChange still
// runs, so replaying never adds history while the session save still hears of the change.
//
// Invariants, kept by every operation: every leaf of tree has an entry in panes, no entry names
// a node outside the tree's leaves, and activePane is a leaf.
//
// Ownership: the window is the QObject parent of its PaneTabs. A pane that leaves the window is
// deleted later (deleteLater), so a caller still holding it during the current operation is safe.
// Each pane's callback holds the window by QPointer: once the window is gone it does nothing.
//
// GUI thread only.
class WindowTabs : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void()>;
    // Turns a stored route back into a route against the current data; none when the thing it
    // names is gone.
    using RouteResolver = std::function<std::optional<AppRoute>(const RouteRef &)>;
    // As RouteResolver, off the GUI thread: looks the stored route up and hands what a resolver
    // would give to done on context's thread, never once context is gone.
    using RouteLookup = std::function<void(const RouteRef &, QObject *context,
                                           std::function<void(std::optional<AppRoute>)> done)>;
    using Entry = NavigationHistory::Entry;

    // A new window with one pane holding group; that pane is active, and the history holds one
    // entry when the group has an active tab. notesFolder is where a stored library folder is
    // looked up when a history entry is replayed without a resolver.
    WindowTabs(const TabGroup &group, const QString &notesFolder, QObject *parent = nullptr);

    // Rebuilds a saved window, resolving every stored route through resolve: tabs whose route
    // gives none are dropped, as are back-stack entries that give none; a pane left without tabs
    // is ignored, and so is a saved pane that is not a leaf of the layout. An active pane that is
    // gone becomes the first leaf, an active tab that is gone the first tab. Null (no window) when
    // the layout is invalid, no pane survives, or any leaf of the layout is left without a pane.
    // resolve is used only here: the window's own resolveRoute stays absent. The history starts
    // with the one entry of the active pane's active tab. The caller owns the result.
    static std::unique_ptr<WindowTabs> restore(const WindowState &state,
                                               const RouteResolver &resolve,
                                               const QString &notesFolder);

    // A saved tab with its route and back stack resolved through resolve: none when the route
    // gives none; back-stack entries that give none are left out. A route that resolves to one of
    // another kind (the resolver's fallback for a thing that is gone) gives a tab on that route
    // with its title and an empty back stack; back-stack entries that do are left out too.
    static std::optional<AppTab> restoreTab(const TabState &state, const RouteResolver &resolve);

    // The saved form: layout from the root, a PaneState per leaf in depth-first order (a leaf
    // without a pane is left out) with its tabs in strip order, and the active pane.
    WindowState windowState(const QUuid &id, const std::optional<QRectF> &frame) const;

    const PaneTree &tree() const { return m_tree; }
    const QHash<PaneId, PaneTabs *> &panes() const { return m_panes; }
    PaneId activePane() const { return m_activePane; }

    // The pane's tabs; null when the window has no pane with that id. Owned by the window.
    PaneTabs *paneTabs(const PaneId &pane) const { return m_panes.value(pane, nullptr); }
    PaneTabs *activePaneTabs() const { return paneTabs(m_activePane); }
    // Replaces the active pane's group, one write of that pane; dropped when there is no active
    // pane entry.
    void setActiveGroup(const TabGroup &group);

    // Makes pane active, with the change steps even when it already is. An id that is not a leaf
    // of the tree (unknown, or a split node) changes nothing and runs nothing.
    void focus(const PaneId &pane);
    // Adds a pane holding group beside pane at edge and makes it active; returns its id. The
    // tree's change steps run even when the tree refuses (unknown pane, a split node): then none
    // is returned and nothing else happens. A split runs the steps three times (tree, panes,
    // activePane).
    std::optional<PaneId> split(const PaneId &pane, SplitEdge edge, const TabGroup &group);
    // Removes pane; false when the tree refuses (unknown id, a split node, the last pane), with
    // the tree's change steps run all the same. When the active pane was removed the first leaf
    // becomes active. The removed PaneTabs is deleted later.
    bool closePane(const PaneId &pane);
    // The tree's resize (a divider of a split moved by delta), with the tree's change steps.
    void resize(const PaneId &split, qsizetype divider, double delta);

    // History. The place the window shows now: the active pane's active tab and the stored form
    // of its route; none when the active pane has no active tab.
    std::optional<Entry> currentEntry() const;
    // Pushes currentEntry() onto the history (an equal current entry is not repeated); nothing
    // while replaying or when there is no current entry.
    void recordHistory();
    // The first pane in depth-first order holding a tab with that id; none when no pane has it.
    std::optional<PaneId> paneContaining(const QUuid &tab) const;
    // Whether entry can still be visited: its tab is in one of this window's panes and, when a
    // resolver is installed, its route still resolves (a lookup is never asked here). The
    // predicate of the history's steps.
    bool canReplay(const Entry &entry) const;
    // Brings entry's pane and tab to the front and moves the tab to entry's route (through the
    // resolver, or without records when there is none or it gives none), recording nothing. A
    // tab or pane that is gone changes nothing; a route that cannot be worked out leaves the
    // tab's route as it is. A route of another kind (the resolver's fallback for a thing that is
    // gone) resets the tab there, with that place's title and an empty back stack; a gone memo's
    // tab goes to the memo's folder when its route or back stack still carries a copy of it.
    // With a lookup installed, a route to a record (a memo, a wiki page, a conversation) is
    // looked up by it: the pane and tab come to the front at once and the tab moves when the
    // answer is back, unless the window has moved on meanwhile (another step, or the tab shows
    // something else).
    void replay(const Entry &entry);
    // Step to the nearest visitable older (newer) entry and replay it, counting "nav_back"
    // ("nav_forward"). False, with nothing counted or replayed, when there is none.
    bool goBack();
    bool goForward();

    const NavigationHistory &history() const { return m_history; }
    bool isReplaying() const { return m_isReplaying; }

    // Installed by the workspace; setting it calls nothing.
    const Callback &onChange() const { return m_onChange; }
    void setOnChange(Callback onChange) { m_onChange = std::move(onChange); }
    // Installed by the window's content view; absent until then, and every route counts as
    // resolvable.
    const RouteResolver &resolveRoute() const { return m_resolveRoute; }
    void setResolveRoute(RouteResolver resolve) { m_resolveRoute = std::move(resolve); }
    // Installed by the window manager, so the history's steps never read the database on the GUI
    // thread; when set, it is used instead of the resolver.
    const RouteLookup &lookUpRoute() const { return m_lookUpRoute; }
    void setLookUpRoute(RouteLookup lookUp) { m_lookUpRoute = std::move(lookUp); }
    // A tab moved by the history is titled by what its route carries at once; then this is
    // called, for the window to read the current title off the GUI thread (none until the
    // window's content view installs it).
    void setOnRetitle(Callback retitle) { m_onRetitle = std::move(retitle); }
    // Where the history steps count their events; nothing is counted until one is set (the
    // workspace hands its own to the windows it adopts).
    void setUsageRecorder(UsageRecorder recorder) { m_recordUsage = std::move(recorder); }

Q_SIGNALS:
    void treeChanged();
    void panesChanged();
    void activePaneChanged();
    void historyChanged();
    void replayingChanged();

private:
    // A window with tree, panes and active pane taken as they are, with no change steps.
    WindowTabs(PaneTree tree, const PaneId &activePane, const QString &notesFolder);

    // The pane callback: history, then the window's onChange.
    void adoptPane(PaneTabs *pane);
    // The change steps after a write of a field (its signal already emitted).
    void changed();
    void notifyChange();
    void setActivePane(const PaneId &pane);
    void setReplaying(bool replaying);
    bool step(bool back);
    // The part of replay() once entry's route is known (none: as far as it can be worked out).
    void moveReplayedTab(const Entry &entry, std::optional<AppRoute> route);

    PaneTree m_tree;
    QHash<PaneId, PaneTabs *> m_panes;
    PaneId m_activePane;
    Callback m_onChange;
    NavigationHistory m_history;
    bool m_isReplaying = false;
    RouteResolver m_resolveRoute;
    RouteLookup m_lookUpRoute;
    quint64 m_replays = 0; // each replay's number; a lookup's answer for an older one is dropped
    // What the window showed when a replay's lookup began, until its answer is back: not recorded.
    std::optional<Entry> m_lookingUpFrom;
    Callback m_onRetitle;
    QString m_notesFolder;
    UsageRecorder m_recordUsage;
};

} // namespace quorlin::workspace
