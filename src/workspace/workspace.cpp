/*
 * Keeps the open windows and the maps kept beside them by window and pane id, and carries out tab,
 * pane and window operations by finding the WindowTabs for an id and changing its model. Closing
 * runs as a chain: closeTab() takes a tab out, settlePane() decides whether an emptied pane is
 * closed, refilled or takes its window with it, and forgetPane() and removeWindow() clear the
 * maps. Changes inside a window come back through the callback adoptWindow() installs and end in
 * notifyChange(). The setters for frames and content rectangles emit their own signal without
 * calling notifyChange().
 */
#include "workspace/workspace.h"

#include "platform/threading.h"
#include "workspace/apptab.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace quorlin::workspace {

Workspace::Workspace(const QString &notesFolder, QObject *parent)
    : QObject(parent), m_notesFolder(notesFolder)
{
    Q_ASSERT(isGuiThread());
    // One active home tab; the group makes the only tab active.
    const TabGroup start({AppTab(AppRoute::home())});
    adoptWindow(std::make_unique<WindowTabs>(start, notesFolder), WindowId::main());
}

void Workspace::setPendingFrames(const QHash<WindowId, QRectF> &frames)
{
    if (m_pendingFrames == frames)
        return;
    m_pendingFrames = frames;
    Q_EMIT pendingFramesChanged();
}

void Workspace::setScreenWindow(const WindowId &id, std::shared_ptr<ScreenWindow> window)
{
    m_frames.insert(id, std::move(window));
    Q_EMIT framesChanged();
}

void Workspace::setUsageRecorder(UsageRecorder recorder)
{
    m_recordUsage = std::move(recorder);
    for (WindowTabs *window : std::as_const(m_windows))
        window->setUsageRecorder(m_recordUsage);
}

void Workspace::adoptWindow(std::unique_ptr<WindowTabs> window, const WindowId &id)
{
    Q_ASSERT(window);
    if (!window)
        return;
    WindowTabs *adopted = window.release();
    adopted->setParent(this);
    if (m_recordUsage)
        adopted->setUsageRecorder(m_recordUsage);
    QPointer<Workspace> workspace(this);
    adopted->setOnChange([workspace] {
        if (workspace)
            workspace->notifyChange();
    });
    // Read before the insert, which overwrites the value under this id and would lose the pointer
    // to the window being replaced.
    WindowTabs *replaced = m_windows.value(id, nullptr);
    m_windows.insert(id, adopted);
    if (replaced && replaced != adopted)
        replaced->deleteLater();
    Q_EMIT windowsChanged();
    const QList<PaneId> leaves = adopted->tree().leaves();
    for (const PaneId &leaf : leaves)
        m_paneOwner.insert(leaf, id);
    Q_EMIT paneOwnerChanged();
    notifyChange();
}

void Workspace::newTab(const WindowId &id)
{
    if (m_recordUsage)
        m_recordUsage(services::UsageStats::Event::tabNew);
    const WindowTabs *target = window(id);
    if (!target)
        return;
    if (PaneTabs *pane = target->activePaneTabs())
        openHomeTab(pane);
}

void Workspace::cycleTab(const WindowId &id, qint64 step)
{
    const WindowTabs *target = window(id);
    if (!target)
        return;
    if (PaneTabs *pane = target->activePaneTabs())
        pane->changeGroup([step](TabGroup &group) { group.cycle(step); });
}

void Workspace::closeTab(const QUuid &tab, const WindowId &id, const std::optional<PaneId> &pane)
{
    const WindowTabs *target = window(id);
    if (!target)
        return;
    // Fixed before the change, so settlePane() gets the pane the tab was closed in even if a
    // callback makes another pane active.
    const PaneId paneId = pane.value_or(target->activePane());
    PaneTabs *tabs = target->paneTabs(paneId);
    if (!tabs)
        return;
    tabs->changeGroup([&tab](TabGroup &group) { group.close(tab); });
    settlePane(paneId, id);
}

void Workspace::focusPane(const PaneId &pane, const WindowId &id)
{
    if (WindowTabs *target = window(id))
        target->focus(pane);
}

void Workspace::setContentRect(const QRectF &rect, const PaneId &pane)
{
    // An equal rectangle is stored and signalled again; the entry stays until forgetPane() drops
    // it.
    m_contents.insert(pane, rect);
    Q_EMIT contentsChanged();
}

std::optional<QRectF> Workspace::takePendingFrame(const WindowId &id)
{
    const auto found = m_pendingFrames.constFind(id);
    if (found == m_pendingFrames.cend())
        return std::nullopt;
    // Copied out first, because remove() invalidates the iterator.
    const QRectF frame = found.value();
    m_pendingFrames.remove(id);
    Q_EMIT pendingFramesChanged();
    return frame;
}

void Workspace::settlePane(const PaneId &pane, const WindowId &id)
{
    WindowTabs *target = window(id);
    if (!target)
        return;
    PaneTabs *tabs = target->paneTabs(pane);
    if (!tabs || !tabs->group().tabs.isEmpty())
        return;
    // closePane() refuses a window's last pane and then removes no PaneTabs, so tabs is still
    // valid for the refill below. With two panes the empty one closes here; with one, control
    // falls through.
    if (target->closePane(pane)) {
        forgetPane(pane);
        return;
    }
    // The window's only pane.
    if (id == WindowId::main())
        openHomeTab(tabs);
    else
        closeWindow(id);
}

void Workspace::forgetPane(const PaneId &pane)
{
    m_strips.remove(pane);
    Q_EMIT stripsChanged();
    m_contents.remove(pane);
    Q_EMIT contentsChanged();
    m_paneOwner.remove(pane);
    Q_EMIT paneOwnerChanged();
}

void Workspace::removeWindow(const WindowId &id)
{
    if (id == WindowId::main())
        return;
    // The leaves are read from the window's tree, so this must come before the window is taken out
    // of m_windows.
    if (const WindowTabs *target = window(id)) {
        const QList<PaneId> leaves = target->tree().leaves();
        for (const PaneId &leaf : leaves)
            forgetPane(leaf);
    }
    if (WindowTabs *removed = m_windows.take(id))
        removed->deleteLater();
    Q_EMIT windowsChanged();
    m_pendingFrames.remove(id);
    Q_EMIT pendingFramesChanged();
    m_frames.remove(id);
    Q_EMIT framesChanged();
    notifyChange();
}

void Workspace::closeWindow(const WindowId &id)
{
    // Fetched first because removeWindow() drops the entry in m_frames; this shared pointer,
    // copied into the queued call, keeps the screen window alive until close() runs.
    std::shared_ptr<ScreenWindow> screen = m_frames.value(id);
    removeWindow(id);
    if (!screen)
        return;
    // Never in the middle of the operation that asked for it: the screen window's close may
    // reach back into the workspace.
    QMetaObject::invokeMethod(
        this, [screen] { screen->close(); }, Qt::QueuedConnection);
}

QList<WindowId> Workspace::windowOrder() const
{
    const QList<const ScreenWindow *> onScreen = screenWindows();
    struct Ranked {
        WindowId id;
        qsizetype rank;
        QString text;
    };
    QList<Ranked> ranked;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        const ScreenWindow *screen = m_frames.value(it.key()).get();
        // A screen window missing from the list gives -1, the same as having none, and both get
        // the largest rank below.
        const qsizetype position = screen ? onScreen.indexOf(screen) : -1;
        ranked.append({it.key(),
                       position >= 0 ? position : std::numeric_limits<qsizetype>::max(),
                       it.key().text()});
    }
    // With B and A on screen in that order and C not, the ranks are 0, 1 and the maximum, giving
    // B, A, C. Ties fall to the id text, since the hash's iteration order is not fixed.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.text < b.text;
    });
    QList<WindowId> order;
    for (const Ranked &entry : std::as_const(ranked))
        order.append(entry.id);
    return order;
}

QList<const ScreenWindow *> Workspace::screenWindows() const
{
    return m_screenWindows ? m_screenWindows() : QList<const ScreenWindow *>();
}

void Workspace::notifyChange()
{
    // Calling the member directly would let a setOnChange() made inside the callback destroy the
    // function while it runs.
    const Callback callback = m_onChange;
    if (callback)
        callback();
}

void Workspace::openHomeTab(PaneTabs *pane)
{
    // No notifyChange() is needed here: the group's change reaches it through the pane's and the
    // window's callbacks.
    pane->changeGroup([](TabGroup &group) { group.open(AppTab(AppRoute::home())); });
}

} // namespace quorlin::workspace
