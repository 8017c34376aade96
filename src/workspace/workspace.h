#pragma once

#include "workspace/paneid.h"
#include "workspace/screenwindow.h"
#include "workspace/usagerecorder.h"
#include "workspace/windowid.h"
#include "workspace/windowtabs.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin::workspace {

// The one model of every open window: each window's WindowTabs under its WindowId, the screen
// window that currently shows it, which window each pane belongs to, and the frames still to be
// applied to windows when they are shown. Every change of the set of windows, and through the
// callback each adopted window carries every change of any window, ends in onChange, which the
// shell wires to the debounced session save.
//
// Invariants: windows always holds WindowId::main() (the start state has it and removeWindow
// refuses it; its last pane is refilled with a home tab instead of being closed). For every
// window and every leaf of its tree, paneOwner maps the leaf to the window's id; forgetPane()
// drops a pane's entries.
//
// No operation reports an error: a window or pane id the workspace does not have makes an
// operation do nothing beyond the callbacks named below.
//
// Ownership: the workspace is the QObject parent of its windows; a window that leaves it is
// deleted later (deleteLater), as its own signal may be on the stack. Screen windows are shared
// with the views that show them. Each window's callback holds the workspace by QPointer.
//
// GUI thread only.
class Workspace : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void()>;
    // The application's screen windows front to back; identity is all that is compared.
    using ScreenWindowList = std::function<QList<const ScreenWindow *>()>;

    // The start state: the main window with one pane holding one active home tab. notesFolder is
    // handed to the windows the workspace makes (see WindowTabs).
    explicit Workspace(const QString &notesFolder, QObject *parent = nullptr);

    const QHash<WindowId, WindowTabs *> &windows() const { return m_windows; }
    // The window's model; null when there is none. Owned by the workspace.
    WindowTabs *window(const WindowId &id) const { return m_windows.value(id, nullptr); }
    const QHash<PaneId, WindowId> &paneOwner() const { return m_paneOwner; }
    // Each pane's content rectangle in its window's coordinates, as its pane view reports it.
    const QHash<PaneId, QRectF> &contents() const { return m_contents; }
    // Frames still to be applied to a window's screen window when it is shown.
    const QHash<WindowId, QRectF> &pendingFrames() const { return m_pendingFrames; }
    void setPendingFrames(const QHash<WindowId, QRectF> &frames);
    // The screen window that shows each window, written by the window's content view.
    const QHash<WindowId, std::shared_ptr<ScreenWindow>> &frames() const { return m_frames; }
    void setScreenWindow(const WindowId &id, std::shared_ptr<ScreenWindow> window);

    // Makes window part of the workspace under id (replacing, and deleting later, a window held
    // under the same id): installs its onChange, records its leaves in paneOwner, then calls
    // onChange. A null window is a programmer error and changes nothing.
    void adoptWindow(std::unique_ptr<WindowTabs> window, const WindowId &id);
    // Counts "tab_new" (always, even for an unknown window), then opens a home tab after the
    // active tab of the window's active pane.
    void newTab(const WindowId &id);
    // Moves the active tab of the window's active pane by step, wrapping around.
    void cycleTab(const WindowId &id, qint64 step);
    // Closes the tab in pane (the window's active pane when none is given), then settles that
    // pane. An unknown tab leaves the group as it is but still runs the pane's callback.
    void closeTab(const QUuid &tab, const WindowId &id, const std::optional<PaneId> &pane = {});
    // The window's focus(pane).
    void focusPane(const PaneId &pane, const WindowId &id);
    void setContentRect(const QRectF &rect, const PaneId &pane);
    // Removes and returns the window's pending frame; none when it has none.
    std::optional<QRectF> takePendingFrame(const WindowId &id);
    // Deals with a pane that may have lost its last tab: another pane of the window closes it
    // (and it is forgotten); as the only pane of the main window it gets a new home tab (not
    // counted as a usage event); as the only pane of any other window the window closes.
    void settlePane(const PaneId &pane, const WindowId &id);
    // Removes the pane's entries from contents and paneOwner.
    void forgetPane(const PaneId &pane);
    // Deletes the window from the model: forgets its panes, removes it from windows,
    // pendingFrames and frames, then calls onChange (also for an id it does not have). The main
    // window's id does nothing at all, the callback included.
    void removeWindow(const WindowId &id);
    // Removes the window as above, then closes its screen window (when it had one) from a queued
    // call, after the current operation has returned.
    void closeWindow(const WindowId &id);
    // Every window, front-most first by the screen window list; windows without a screen window
    // in that list come last, in the order of their ids' upper-case texts.
    QList<WindowId> windowOrder() const;

    // Installed by the shell; setting it calls nothing.
    const Callback &onChange() const { return m_onChange; }
    void setOnChange(Callback onChange) { m_onChange = std::move(onChange); }
    // The screen windows front to back; without one, no window counts as on screen.
    void setScreenWindowList(ScreenWindowList list) { m_screenWindows = std::move(list); }
    // Where "tab_new" is counted; the shared usage counters unless replaced.
    void setUsageRecorder(UsageRecorder recorder) { m_recordUsage = std::move(recorder); }

Q_SIGNALS:
    void windowsChanged();
    void paneOwnerChanged();
    void contentsChanged();
    void pendingFramesChanged();
    void framesChanged();

private:
    void notifyChange();
    void openHomeTab(PaneTabs *pane);

    QHash<WindowId, WindowTabs *> m_windows;
    QHash<WindowId, QRectF> m_pendingFrames;
    QHash<WindowId, std::shared_ptr<ScreenWindow>> m_frames;
    QHash<PaneId, WindowId> m_paneOwner;
    QHash<PaneId, QRectF> m_contents;
    Callback m_onChange;
    ScreenWindowList m_screenWindows;
    UsageRecorder m_recordUsage = sharedUsageRecorder();
};

} // namespace quorlin::workspace
