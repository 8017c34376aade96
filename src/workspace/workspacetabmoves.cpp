// Tab drags between panes and windows: the tab-strip registry, the drop candidates across all
// windows, the drag targets the views draw, and the moves that carry a drop out.

#include "workspace/workspace.h"

#include <algorithm>
#include <cmath>

namespace quorlin::workspace {

namespace {

// The width of the new-tab button right of the last tab.
constexpr qreal newTabButtonWidth = 40;
// Outside drops snap to boundaries half a point wider than a tab: the strip's own spacing.
constexpr qreal insertionSpacing = 0.5;

// An entry with its rank in the front-to-back list, for the stable sort of the candidate lists.
template <typename Candidate>
QList<Candidate> byRank(QList<std::pair<qsizetype, Candidate>> ranked)
{
    // Only the rank is compared, so Candidate needs no ordering of its own, and entries of one
    // window keep the order in which they were appended.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Candidate> candidates;
    candidates.reserve(ranked.size());
    for (auto &entry : ranked)
        candidates.append(std::move(entry.second));
    return candidates;
}

// Closes the tab in the pane and hands it back; none when the pane does not hold it.
std::optional<AppTab> takeTab(PaneTabs &pane, const QUuid &tab)
{
    std::optional<AppTab> taken;
    // changeGroup hands the group to the lambda and the closed tab comes out through the captured
    // local, so `taken` has its value only once that call has returned.
    pane.changeGroup([&](TabGroup &group) { taken = group.close(tab); });
    return taken;
}

} // namespace

void Workspace::changeStrip(const PaneId &pane, const std::function<void(StripGeometry &)> &change)
{
    // Indexing with [] creates a default entry for a pane seen for the first time, so the bar
    // rectangle and the tab measures may arrive in either order. Readers have to cope with an
    // entry that is only half filled.
    change(m_strips[pane]);
    Q_EMIT stripsChanged();
}

void Workspace::setBarRect(const QRectF &barInWindow, const PaneId &pane)
{
    changeStrip(pane, [&](StripGeometry &strip) { strip.barInWindow = barInWindow; });
}

void Workspace::updateStrip(const PaneId &pane, const QRectF &tabsInWindow, qreal tabWidth,
                            qsizetype count)
{
    // Each value goes in through its own changeStrip, so one call emits stripsChanged three times,
    // and the last of these is the first to find all three values in place.
    changeStrip(pane, [&](StripGeometry &strip) { strip.tabsInWindow = tabsInWindow; });
    changeStrip(pane, [&](StripGeometry &strip) { strip.tabWidth = tabWidth; });
    changeStrip(pane, [&](StripGeometry &strip) { strip.count = count; });
}

std::optional<QRectF> Workspace::tabsRect(const PaneId &pane) const
{
    const auto found = m_strips.constFind(pane);
    // QRectF::isEmpty is true as soon as the width or the height is zero or less, so a pane that
    // has reported just its bar counts as having no tabs rectangle.
    if (found == m_strips.cend() || found->tabsInWindow.isEmpty())
        return std::nullopt;
    return found->tabsInWindow;
}

// Finds the tab boundary nearest to x, where x and the returned position are both measured from
// the bar's left edge. With the bar at 10, the tabs at 30 and a tab width of 99.5, the step is 100
// and the offset 20: x = 175 gives 1.55, rounded to index 2, at position 220, provided the strip
// has at least two tabs.
std::optional<Workspace::InsertionPoint> Workspace::insertionPoint(const PaneId &pane,
                                                                   qreal x) const
{
    const auto found = m_strips.constFind(pane);
    // Written as a negated comparison so that a NaN width is refused along with zero and negative
    // ones; the width goes into the divisor below.
    if (found == m_strips.cend() || found->tabsInWindow.isEmpty() || !(found->tabWidth > 0))
        return std::nullopt;
    const qreal step = found->tabWidth + insertionSpacing;
    const qreal offset = found->tabsInWindow.left() - found->barInWindow.left();
    // std::round takes halves away from zero.
    const double nearest = std::round((x - offset) / step);
    // Has to come before the cast: converting a NaN or an infinity to an integer is undefined
    // behaviour.
    if (!std::isfinite(nearest))
        return std::nullopt;
    // The upper bound is count itself, not count - 1, because a tab may also go after the last
    // one. A negative count is raised to 0, since std::clamp needs its low bound not to exceed the
    // high one.
    const double clamped = std::clamp(nearest, 0.0, double(std::max<qsizetype>(found->count, 0)));
    const auto index = static_cast<qsizetype>(clamped);
    return InsertionPoint{index, offset + step * double(index)};
}

// Here x is in window coordinates, unlike in insertionPoint, which measures from the bar. With the
// tabs at 30 and three tabs of width 100 the limit is 30 + 300 + 3 + 40 = 373; x = 373 still
// counts as inside, since the comparison is strict.
bool Workspace::isPastTabs(const PaneId &pane, qreal x) const
{
    const auto found = m_strips.constFind(pane);
    if (found == m_strips.cend() || found->tabsInWindow.isEmpty())
        return false;
    const qreal count = qreal(found->count);
    // One point of spacing after each tab, then the new-tab button.
    return found->tabsInWindow.left() + found->tabWidth * count + count + newTabButtonWidth < x;
}

std::optional<WindowId> Workspace::ownerOf(const PaneId &pane) const
{
    const auto owner = m_paneOwner.constFind(pane);
    if (owner == m_paneOwner.cend())
        return std::nullopt;
    return *owner;
}

const ScreenWindow *Workspace::screenWindowOf(const PaneId &pane) const
{
    const std::optional<WindowId> owner = ownerOf(pane);
    // The pointer is borrowed from the shared pointer in m_frames, so it must not be kept across a
    // change to that map. Null stands both for a pane without an owner and for an owner without a
    // screen window.
    return owner ? m_frames.value(*owner).get() : nullptr;
}

QList<StripCandidate> Workspace::stripsByWindowOrder(const std::optional<PaneId> &leaveOut) const
{
    const QList<const ScreenWindow *> frontToBack = screenWindows();
    QList<std::pair<qsizetype, StripCandidate>> ranked;
    for (auto it = m_strips.cbegin(); it != m_strips.cend(); ++it) {
        // The dragging strip leaves itself out, so a tab never merges into its own strip.
        if (leaveOut && it.key() == *leaveOut)
            continue;
        if (it->barInWindow.isEmpty() || it->tabsInWindow.isEmpty())
            continue;
        const ScreenWindow *screen = screenWindowOf(it.key());
        // A pane without a screen window, or whose window is not in the front-to-back list, gets
        // -1 and is left out: it has no place on screen to drop onto.
        const qsizetype rank = screen ? frontToBack.indexOf(screen) : -1;
        if (rank < 0)
            continue;
        // Strip rectangles are stored relative to their own window; mapping them to the screen
        // gives the strips of different windows one coordinate space in which a single drag point
        // can be compared.
        ranked.append({rank,
                       {it.key(), screen->mapToScreen(it->barInWindow),
                        screen->mapToScreen(it->tabsInWindow), it->tabWidth, it->count}});
    }
    return byRank(std::move(ranked));
}

// Ranks pane contents as stripsByWindowOrder ranks strips, but leaves no pane out: a tab may be
// dropped on its own pane to split it, which splitWithTab accepts when the pane holds at least two
// tabs.
QList<PaneDropTarget::Candidate> Workspace::panesByWindowOrder() const
{
    const QList<const ScreenWindow *> frontToBack = screenWindows();
    QList<std::pair<qsizetype, PaneDropTarget::Candidate>> ranked;
    for (auto it = m_contents.cbegin(); it != m_contents.cend(); ++it) {
        if (it->isEmpty())
            continue;
        const ScreenWindow *screen = screenWindowOf(it.key());
        const qsizetype rank = screen ? frontToBack.indexOf(screen) : -1;
        if (rank < 0)
            continue;
        ranked.append({rank, {it.key(), screen->mapToScreen(*it)}});
    }
    return byRank(std::move(ranked));
}

void Workspace::setDropTarget(const std::optional<DropTarget> &target)
{
    // Setting the same target again emits nothing, so a drag that stays over one target causes no
    // repeated change signals.
    if (m_dropTarget == target)
        return;
    m_dropTarget = target;
    Q_EMIT dropTargetChanged();
}

void Workspace::setSplitTarget(const std::optional<PaneDropTarget> &target)
{
    if (m_splitTarget == target)
        return;
    m_splitTarget = target;
    Q_EMIT splitTargetChanged();
}

// Resolves a pane to its owner, that owner's window and the pane's tabs, or to nothing if one of
// the three is absent. The window and tabs pointers are borrowed, so use them before anything that
// may remove the pane or the window.
std::optional<Workspace::PaneHome> Workspace::paneHome(const PaneId &pane) const
{
    const std::optional<WindowId> owner = ownerOf(pane);
    if (!owner)
        return std::nullopt;
    WindowTabs *home = window(*owner);
    PaneTabs *tabs = home ? home->paneTabs(pane) : nullptr;
    if (!tabs)
        return std::nullopt;
    return PaneHome{*owner, home, tabs};
}

void Workspace::mergeTab(const QUuid &tab, const PaneId &from, const PaneId &into, qsizetype index)
{
    if (from == into)
        return;
    const std::optional<PaneHome> source = paneHome(from);
    const std::optional<PaneHome> target = paneHome(into);
    // Both ends are resolved before the tab is taken, so a missing target leaves the tab where it
    // was.
    if (!source || !target)
        return;
    const std::optional<AppTab> moved = takeTab(*source->tabs, tab);
    if (!moved)
        return;
    target->tabs->changeGroup([&](TabGroup &group) {
        // The index may be out of date by the time of the drop: 5 into a group of three tabs
        // becomes 3, the end, and a negative one becomes 0.
        const qsizetype at = std::clamp<qsizetype>(index, 0, group.tabs.size());
        group.tabs.insert(at, *moved);
        group.activeId = moved->id;
    });
    target->window->focus(into);
    // Comes after the take because the source pane may just have lost its last tab.
    settlePane(from, source->id);
}

void Workspace::splitWithTab(const QUuid &tab, const PaneId &from, const PaneId &target,
                             SplitEdge edge)
{
    const std::optional<PaneHome> source = paneHome(from);
    if (!source)
        return;
    // A pane cannot be split with its own only tab: taking it would leave the original half empty.
    if (from == target && source->tabs->group().tabs.size() < 2)
        return;
    // The target is checked before the tab leaves its pane: a refused split must not lose it.
    const std::optional<WindowId> targetOwner = ownerOf(target);
    const WindowTabs *targetWindow = targetOwner ? window(*targetOwner) : nullptr;
    if (!targetWindow || !targetWindow->tree().isLeaf(target))
        return;
    const std::optional<AppTab> moved = takeTab(*source->tabs, tab);
    if (!moved)
        return;
    splitPane(target, edge, TabGroup({*moved}));
    settlePane(from, source->id);
}

std::optional<PaneId> Workspace::splitPane(const PaneId &pane, SplitEdge edge, const TabGroup &group)
{
    if (m_recordUsage)
        m_recordUsage(services::UsageStats::Event::splitOpen);
    const std::optional<WindowId> owner = ownerOf(pane);
    if (!owner)
        return std::nullopt;
    const WindowId id = *owner;
    WindowTabs *home = window(id);
    if (!home)
        return std::nullopt;
    const std::optional<PaneId> added = home->split(pane, edge, group);
    if (!added)
        return std::nullopt;
    // The new pane must be entered under its window, or ownerOf would not find it and it could be
    // neither a drop candidate nor the source of a move.
    m_paneOwner.insert(*added, id);
    Q_EMIT paneOwnerChanged();
    return added;
}

std::optional<WindowId> Workspace::tearOutTab(const QUuid &tab, const PaneId &from,
                                              const std::optional<QRectF> &frame)
{
    const std::optional<PaneHome> source = paneHome(from);
    if (!source)
        return std::nullopt;
    // A window's only tab in its only pane has nothing to be torn away from.
    if (source->tabs->group().tabs.size() <= 1 && source->window->tree().leaves().size() == 1)
        return std::nullopt;
    const std::optional<AppTab> moved = takeTab(*source->tabs, tab);
    if (!moved)
        return std::nullopt;
    // Only the id of `source` is used here and nothing of it afterwards, as its pointers may not
    // outlive the settling. The tab itself is held by `moved` until the new window takes it.
    settlePane(from, source->id);

    const WindowId id = WindowId::create();
    adoptWindow(std::make_unique<WindowTabs>(TabGroup({*moved}), m_notesFolder), id);
    // The frame is parked under the new id, since the window has no screen window yet; without a
    // frame no entry is made.
    if (frame) {
        m_pendingFrames.insert(id, *frame);
        Q_EMIT pendingFramesChanged();
    }
    return id;
}

} // namespace quorlin::workspace
