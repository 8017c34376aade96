// The workspace's side of the session file: building the snapshot and rebuilding the windows
// from it, with the frames and windows that still have to reach the screen.

#include "workspace/workspace.h"

#include "platform/threading.h"

#include <QSet>

#include <algorithm>

#include <vector>

namespace quorlin::workspace {

capture::ComposerDrafts &Workspace::composerDrafts() const
{
    return m_drafts ? *m_drafts : capture::ComposerDrafts::shared();
}

void Workspace::setPendingReopen(const QList<WindowId> &windows)
{
    if (m_pendingReopen == windows)
        return;
    m_pendingReopen = windows;
    Q_EMIT pendingReopenChanged();
}

SessionSnapshot Workspace::snapshot() const
{
    SessionSnapshot snapshot;
    snapshot.version = SessionSnapshot::currentVersion;
    const QList<WindowId> order = windowOrder();
    for (const WindowId &id : order) {
        const WindowTabs *saved = window(id);
        if (!saved)
            continue;
        // Only a screen window's own frame: a frame still waiting for its window is not saved.
        std::optional<QRectF> frame;
        if (const std::shared_ptr<ScreenWindow> &screen = m_frames.value(id))
            frame = screen->frame();
        snapshot.windows.append(saved->windowState(id.raw, frame));
    }
    snapshot.drafts = composerDrafts().sessionDrafts();
    return snapshot;
}

QList<WindowId> Workspace::restore(const SessionSnapshot &snapshot,
                                   const WindowTabs::RouteResolver &resolve)
{
    Q_ASSERT(isGuiThread());
    if (snapshot.version != SessionSnapshot::currentVersion)
        return {};

    struct Kept {
        WindowId id;
        std::unique_ptr<WindowTabs> window;
        std::optional<QRectF> frame;
    };
    std::vector<Kept> kept;
    // A window that repeats the id or a pane of a window kept before it would leave panes owned
    // by the wrong window: it counts as one that cannot be rebuilt.
    QSet<WindowId> keptIds;
    QSet<PaneId> keptPanes;
    for (const WindowState &state : snapshot.windows) {
        const WindowId id(state.id);
        std::unique_ptr<WindowTabs> rebuilt = WindowTabs::restore(state, resolve, m_notesFolder);
        const QList<PaneId> leaves = rebuilt ? rebuilt->tree().leaves() : QList<PaneId>();
        const bool repeats = keptIds.contains(id)
                             || std::any_of(leaves.cbegin(), leaves.cend(),
                                            [&](const PaneId &leaf) { return keptPanes.contains(leaf); });
        if (!rebuilt || repeats)
            continue;
        keptIds.insert(id);
        for (const PaneId &leaf : leaves)
            keptPanes.insert(leaf);
        kept.push_back({id, std::move(rebuilt), state.frame});
    }

    QList<WindowId> reopen;
    if (!kept.empty()) {
        // The main window always exists: a saved main window that could not be rebuilt is
        // replaced by the front-most saved window that could.
        if (!keptIds.contains(WindowId::main()))
            kept.front().id = WindowId::main();

        for (WindowTabs *old : std::as_const(m_windows)) {
            old->setOnChange({});
            old->deleteLater();
        }
        m_windows.clear();
        Q_EMIT windowsChanged();
        m_paneOwner.clear();
        Q_EMIT paneOwnerChanged();
        m_pendingFrames.clear();
        Q_EMIT pendingFramesChanged();

        for (Kept &entry : kept) {
            adoptWindow(std::move(entry.window), entry.id);
            if (entry.frame) {
                m_pendingFrames.insert(entry.id, *entry.frame);
                Q_EMIT pendingFramesChanged();
            }
            if (entry.id != WindowId::main())
                reopen.append(entry.id);
        }
    }

    // The drafts are restored even when no window could be rebuilt, and the compose tabs that
    // showed them get a new home, so an unfinished memo never becomes unreachable: those of
    // dropped windows, and those of kept windows that the rebuild left out (a pane that is not a
    // leaf of its layout, or an earlier pane of a repeated id).
    rescueComposeTabs(snapshot.windows, resolve);
    composerDrafts().restore(snapshot.drafts);

    if (kept.empty())
        return {};
    setPendingReopen(reopen);
    return reopen;
}

void Workspace::rescueComposeTabs(const QList<WindowState> &saved,
                                  const WindowTabs::RouteResolver &resolve)
{
    const WindowTabs *main = window(WindowId::main());
    PaneTabs *pane = main ? main->activePaneTabs() : nullptr;
    if (!pane)
        return;
    // Every tab any window shows now: a saved compose tab among them has found its place.
    QList<AppTab> present;
    for (const WindowTabs *shown : std::as_const(m_windows)) {
        for (const PaneTabs *shownPane : shown->panes())
            present.append(shownPane->group().tabs);
    }
    QList<AppTab> rescued;
    const auto alreadyShown = [&](const AppTab &tab) {
        const auto same = [&](const AppTab &other) {
            return other.id == tab.id
                   || RouteRef::fromRoute(other.route) == RouteRef::fromRoute(tab.route);
        };
        return std::any_of(present.cbegin(), present.cend(), same)
               || std::any_of(rescued.cbegin(), rescued.cend(), same);
    };
    for (const WindowState &state : saved) {
        for (const PaneState &paneState : state.panes) {
            for (const TabState &tabState : paneState.tabs) {
                if (tabState.route.kind() != RouteRef::Kind::compose)
                    continue;
                const std::optional<AppTab> tab = WindowTabs::restoreTab(tabState, resolve);
                if (tab && !alreadyShown(*tab))
                    rescued.append(*tab);
            }
        }
    }
    if (rescued.isEmpty())
        return;
    // At the end, leaving the active tab as it was.
    pane->changeGroup([&](TabGroup &group) { group.tabs.append(rescued); });
}

} // namespace quorlin::workspace
