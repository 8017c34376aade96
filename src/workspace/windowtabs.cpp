#include "workspace/windowtabs.h"

#include "platform/threading.h"
#include "workspace/deletedroutes.h"
#include "workspace/tabtitle.h"

#include <QPointer>

namespace quorlin::workspace {

WindowTabs::WindowTabs(const TabGroup &group, const QString &notesFolder, QObject *parent)
    : QObject(parent), m_activePane(m_tree.root()), m_notesFolder(notesFolder)
{
    Q_ASSERT(isGuiThread());
    auto *pane = new PaneTabs(group, this);
    // Through the field's change steps: the history gets its first entry here.
    m_panes.insert(m_activePane, pane);
    Q_EMIT panesChanged();
    changed();
    adoptPane(pane);
    // The push skips an entry equal to the current one, so this adds nothing when the steps
    // above already recorded the active tab.
    recordHistory();
}

WindowTabs::WindowTabs(PaneTree tree, const PaneId &activePane, const QString &notesFolder)
    : m_tree(std::move(tree)), m_activePane(activePane), m_notesFolder(notesFolder)
{
    Q_ASSERT(isGuiThread());
}

std::unique_ptr<WindowTabs> WindowTabs::restore(const WindowState &state,
                                                const RouteResolver &resolve,
                                                const QString &notesFolder)
{
    std::optional<PaneTree> tree = PaneTree::fromLayout(state.layout);
    if (!tree)
        return nullptr;

    QHash<PaneId, TabGroup> groups;
    for (const PaneState &paneState : state.panes) {
        const PaneId id(paneState.id);
        if (!tree->isLeaf(id))
            continue;
        QList<AppTab> tabs;
        for (const TabState &tabState : paneState.tabs) {
            if (std::optional<AppTab> tab = restoreTab(tabState, resolve))
                tabs.append(*tab);
        }
        if (tabs.isEmpty())
            continue;
        // A later state for the same pane replaces an earlier one.
        groups.insert(id, TabGroup(tabs, paneState.activeTab));
    }
    if (groups.isEmpty())
        return nullptr;
    const QList<PaneId> leaves = tree->leaves();
    for (const PaneId &leaf : leaves) {
        if (!groups.contains(leaf))
            return nullptr;
    }

    const PaneId stored(state.activePane);
    const PaneId active = groups.contains(stored) ? stored : leaves.first();
    std::unique_ptr<WindowTabs> window(new WindowTabs(std::move(*tree), active, notesFolder));
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        window->m_panes.insert(it.key(), new PaneTabs(it.value(), window.get()));
    for (PaneTabs *pane : std::as_const(window->m_panes))
        window->adoptPane(pane);
    window->recordHistory();
    return window;
}

std::optional<AppTab> WindowTabs::restoreTab(const TabState &state, const RouteResolver &resolve)
{
    const std::optional<AppRoute> route = resolve(state.route);
    if (!route)
        return std::nullopt;
    // A route of another kind is the resolver's fallback for a thing that is gone: the tab shows
    // that place as it would after the thing's deletion, with no way back and that place's title.
    if (route->kind() != state.route.kind())
        return AppTab(state.id, *route, tabTitle(*route), {});
    QList<AppRoute> backStack;
    for (const RouteRef &stored : state.backStack) {
        // Going back to a fallback would show a place the tab never visited.
        std::optional<AppRoute> back = resolve(stored);
        if (back && back->kind() == stored.kind())
            backStack.append(*back);
    }
    return AppTab(state.id, *route, state.title, backStack);
}

WindowState WindowTabs::windowState(const QUuid &id, const std::optional<QRectF> &frame) const
{
    WindowState state;
    state.id = id;
    state.frame = frame;
    state.layout = m_tree.layout();
    const QList<PaneId> leaves = m_tree.leaves();
    for (const PaneId &leaf : leaves) {
        const PaneTabs *pane = paneTabs(leaf);
        if (!pane)
            continue;
        PaneState paneState;
        paneState.id = leaf.raw;
        for (const AppTab &tab : pane->group().tabs) {
            TabState tabState;
            tabState.id = tab.id;
            tabState.route = RouteRef::fromRoute(tab.route);
            for (const AppRoute &back : tab.backStack)
                tabState.backStack.append(RouteRef::fromRoute(back));
            tabState.title = tab.title;
            paneState.tabs.append(tabState);
        }
        paneState.activeTab = pane->group().activeId;
        state.panes.append(paneState);
    }
    state.activePane = m_activePane.raw;
    return state;
}

void WindowTabs::setActiveGroup(const TabGroup &group)
{
    if (PaneTabs *pane = activePaneTabs())
        pane->setGroup(group);
}

void WindowTabs::focus(const PaneId &pane)
{
    if (m_tree.isLeaf(pane))
        setActivePane(pane);
}

std::optional<PaneId> WindowTabs::split(const PaneId &pane, SplitEdge edge, const TabGroup &group)
{
    const std::optional<PaneId> added = m_tree.split(pane, edge);
    Q_EMIT treeChanged();
    changed();
    if (!added)
        return std::nullopt;
    auto *tabs = new PaneTabs(group, this);
    adoptPane(tabs);
    m_panes.insert(*added, tabs);
    Q_EMIT panesChanged();
    changed();
    setActivePane(*added);
    return added;
}

bool WindowTabs::closePane(const PaneId &pane)
{
    const bool closed = m_tree.close(pane);
    Q_EMIT treeChanged();
    changed();
    if (!closed)
        return false;
    if (PaneTabs *removed = m_panes.take(pane))
        removed->deleteLater();
    Q_EMIT panesChanged();
    changed();
    if (m_activePane != pane && m_panes.contains(m_activePane))
        return true;
    const QList<PaneId> leaves = m_tree.leaves();
    setActivePane(leaves.isEmpty() ? m_tree.root() : leaves.first());
    return true;
}

void WindowTabs::resize(const PaneId &split, qsizetype divider, double delta)
{
    m_tree.resize(split, divider, delta);
    Q_EMIT treeChanged();
    changed();
}

void WindowTabs::adoptPane(PaneTabs *pane)
{
    QPointer<WindowTabs> window(this);
    pane->setOnChange([window] {
        if (!window)
            return;
        window->recordHistory();
        window->notifyChange();
    });
}

void WindowTabs::changed()
{
    recordHistory();
    notifyChange();
}

void WindowTabs::notifyChange()
{
    // A copy: the callback may replace itself while it runs.
    const Callback callback = m_onChange;
    if (callback)
        callback();
}

void WindowTabs::setActivePane(const PaneId &pane)
{
    const bool differs = m_activePane != pane;
    m_activePane = pane;
    if (differs)
        Q_EMIT activePaneChanged();
    changed();
}

void WindowTabs::setReplaying(bool replaying)
{
    if (m_isReplaying == replaying)
        return;
    m_isReplaying = replaying;
    Q_EMIT replayingChanged();
}

// History and replay.

std::optional<WindowTabs::Entry> WindowTabs::currentEntry() const
{
    const PaneTabs *pane = activePaneTabs();
    if (!pane)
        return std::nullopt;
    const std::optional<AppTab> tab = pane->group().activeTab();
    if (!tab)
        return std::nullopt;
    return Entry{tab->id, RouteRef::fromRoute(tab->route)};
}

void WindowTabs::recordHistory()
{
    if (m_isReplaying)
        return;
    const std::optional<Entry> entry = currentEntry();
    if (!entry || (m_lookingUpFrom && entry == m_lookingUpFrom))
        return;
    m_history.push(*entry);
    Q_EMIT historyChanged();
}

std::optional<PaneId> WindowTabs::paneContaining(const QUuid &tab) const
{
    const QList<PaneId> leaves = m_tree.leaves();
    for (const PaneId &leaf : leaves) {
        const PaneTabs *pane = paneTabs(leaf);
        if (pane && pane->group().indexOf(tab) >= 0)
            return leaf;
    }
    return std::nullopt;
}

bool WindowTabs::canReplay(const Entry &entry) const
{
    if (!paneContaining(entry.tab))
        return false;
    if (!m_resolveRoute || m_lookUpRoute)
        return true;
    return m_resolveRoute(entry.route).has_value();
}

namespace {

// Whether the route names a stored record, whose lookup reads the database.
bool namesRecord(const RouteRef &route)
{
    switch (route.kind()) {
    case AppRoute::Kind::source:
    case AppRoute::Kind::wikiDetail:
    case AppRoute::Kind::chat:
        return true;
    case AppRoute::Kind::home:
    case AppRoute::Kind::compose:
    case AppRoute::Kind::convos:
    case AppRoute::Kind::memories:
    case AppRoute::Kind::wiki:
        break;
    }
    return false;
}

} // namespace

void WindowTabs::replay(const Entry &entry)
{
    const std::optional<PaneId> paneId = paneContaining(entry.tab);
    if (!paneId)
        return;
    // Guarded: the change callbacks below run code outside this window.
    QPointer<PaneTabs> pane = paneTabs(*paneId);
    if (!pane)
        return;
    const quint64 replayNumber = ++m_replays;
    setReplaying(true);
    focus(*paneId);
    if (pane) {
        pane->changeGroup([&entry](TabGroup &group) {
            if (group.indexOf(entry.tab) >= 0)
                group.activeId = entry.tab;
        });
    }
    if (m_lookUpRoute && namesRecord(entry.route)) {
        // What the window shows while the lookup runs is no place of the history; anything else
        // by the time the answer is back means the user has gone on, and the answer is dropped.
        m_lookingUpFrom = currentEntry();
        setReplaying(false);
        m_lookUpRoute(entry.route, this, [this, entry, replayNumber](std::optional<AppRoute> route) {
            if (replayNumber != m_replays)
                return;
            const bool movedOn = currentEntry() != m_lookingUpFrom;
            m_lookingUpFrom.reset();
            if (movedOn)
                return;
            setReplaying(true);
            moveReplayedTab(entry, std::move(route));
            setReplaying(false);
        });
        return;
    }
    m_lookingUpFrom.reset();
    std::optional<AppRoute> route;
    if (m_resolveRoute && !m_lookUpRoute)
        route = m_resolveRoute(entry.route);
    moveReplayedTab(entry, std::move(route));
    setReplaying(false);
}

void WindowTabs::moveReplayedTab(const Entry &entry, std::optional<AppRoute> route)
{
    const std::optional<PaneId> paneId = paneContaining(entry.tab);
    QPointer<PaneTabs> pane = paneId ? paneTabs(*paneId) : nullptr;
    if (!route)
        route = entry.route.resolveWithoutRecords(m_notesFolder);
    // A route of another kind is the resolver's fallback for a thing that is gone: the tab goes
    // there as it does when the thing is deleted, with its back stack emptied, so no way back
    // leads to the dead thing. A memo's tab goes to the memo's folder when it still carries a
    // copy of the memo that names it.
    const bool gone = route && route->kind() != entry.route.kind();
    if (gone && pane && entry.route.kind() == AppRoute::Kind::source) {
        const qsizetype index = pane->group().indexOf(entry.tab);
        if (const storage::Source *memo =
                index >= 0 ? carriedMemo(pane->group().tabs.at(index), entry.route.text()) : nullptr)
            route = deletedSourceRoute(*memo);
    }
    if (route && pane) {
        const QString title = tabTitle(*route);
        pane->changeGroup([&entry, &route, &title, gone](TabGroup &group) {
            const qsizetype index = group.indexOf(entry.tab);
            if (index < 0)
                return;
            AppTab &tab = group.tabs[index];
            if (gone) {
                tab.resetRoute(*route);
                tab.title = title;
            } else {
                tab.revisit(*route, title);
            }
        });
    }
    if (route && pane && m_onRetitle)
        m_onRetitle();
}

bool WindowTabs::goBack()
{
    return step(true);
}

bool WindowTabs::goForward()
{
    return step(false);
}

bool WindowTabs::step(bool back)
{
    const auto canVisit = [this](const Entry &entry) { return canReplay(entry); };
    const std::optional<Entry> entry = back ? m_history.back(canVisit) : m_history.forward(canVisit);
    Q_EMIT historyChanged();
    if (!entry)
        return false;
    if (m_recordUsage) {
        m_recordUsage(back ? services::UsageStats::Event::navBack
                           : services::UsageStats::Event::navForward);
    }
    // The index has moved already and replaying records nothing, so the entries on the other
    // side of the index stay for the opposite step.
    replay(*entry);
    return true;
}

} // namespace quorlin::workspace
