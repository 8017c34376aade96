#pragma once

#include "capture/composerdrafts.h"
#include "workspace/panedroptarget.h"
#include "workspace/paneid.h"
#include "workspace/screenwindow.h"
#include "workspace/sessionsnapshot.h"
#include "workspace/stripgeometry.h"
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
// window that currently shows it, which window each pane belongs to, the frames and windows that
// still have to be shown, and the geometry and targets of tab drags between panes and windows.
// Every change of the set of windows, and through the
// callback each adopted window carries every change of any window, ends in onChange, which the
// shell wires to the debounced session save.
//
// Invariants: windows always holds WindowId::main() (the start state has it and removeWindow
// refuses it; its last pane is refilled with a home tab instead of being closed). For every
// window and every leaf of its tree, paneOwner maps the leaf to the window's id; forgetPane()
// drops a pane's entries.
//
// Geometry that crosses windows (strip and pane candidates, window frames) is in Qt global
// coordinates; what the views report (strips, contents) is in each window's own coordinates.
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
    using DropTarget = TabDropTarget;
    // Where a marker for an outside drop goes: the index a dropped item takes among the strip's
    // tabs and the marker's x in the bar's coordinates.
    struct InsertionPoint {
        qsizetype index = 0;
        qreal x = 0;
        friend bool operator==(const InsertionPoint &, const InsertionPoint &) = default;
    };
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
    // Removes the pane's entries from strips, contents and paneOwner.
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

    // Tab drags (workspacetabmoves.cpp). All of them are safe with ids the workspace does not
    // have: nothing changes beyond what each comment names.

    // Each pane's tab-strip geometry in its window's coordinates.
    const QHash<PaneId, StripGeometry> &strips() const { return m_strips; }
    // Stores the pane's bar rectangle, making a zero entry first when there is none.
    void setBarRect(const QRectF &barInWindow, const PaneId &pane);
    // Stores the tabs rectangle, then the tab width, then the count: three changes, each
    // notified, each making a zero entry first when there is none.
    void updateStrip(const PaneId &pane, const QRectF &tabsInWindow, qreal tabWidth,
                     qsizetype count);
    // The pane's tabs rectangle; none without an entry or when it is empty.
    std::optional<QRectF> tabsRect(const PaneId &pane) const;
    // Where an item dropped at x (bar coordinates) lands: tabs are tabWidth + 0.5 apart from the
    // start of the tabs area, the index is the nearest boundary (halves away from zero) clamped
    // to 0 … count. None without an entry, with an empty tabs rectangle, a tab width not above 0
    // or an x that is not a finite number.
    std::optional<InsertionPoint> insertionPoint(const PaneId &pane, qreal x) const;
    // Whether x (window coordinates) lies right of every tab (one point of spacing each) and of
    // the 40-point new-tab button; false without an entry or with an empty tabs rectangle.
    bool isPastTabs(const PaneId &pane, qreal x) const;
    // The strips a dragged tab could join, front-most window first (stable within a window),
    // rectangles mapped to global coordinates. Leaves out leaveOut, strips with an empty bar or
    // tabs rectangle, and panes whose window has no screen window in the front-to-back list.
    QList<StripCandidate> stripsByWindowOrder(const std::optional<PaneId> &leaveOut = {}) const;
    // The panes' content rectangles in the same order and with the same rules, none left out.
    QList<PaneDropTarget::Candidate> panesByWindowOrder() const;

    // The strip and pane edge a dragged tab would join; the setters notify only on a change.
    const std::optional<DropTarget> &dropTarget() const { return m_dropTarget; }
    void setDropTarget(const std::optional<DropTarget> &target);
    const std::optional<PaneDropTarget> &splitTarget() const { return m_splitTarget; }
    void setSplitTarget(const std::optional<PaneDropTarget> &target);

    // Moves the tab from one pane's strip into another's at index (clamped: negative gives the
    // front, past the end appends), makes it active there, focuses the target pane, then settles
    // the source pane. The same pane, unknown panes or a tab the source does not hold: nothing.
    void mergeTab(const QUuid &tab, const PaneId &from, const PaneId &into, qsizetype index);
    // Moves the tab into a new pane beside target at edge (the new pane becomes active), then
    // settles the source pane. Nothing at all when the target cannot be split (no owner, no
    // window, not a leaf of its window) or when a pane's only tab is dropped beside that pane:
    // the tab stays where it was.
    void splitWithTab(const QUuid &tab, const PaneId &from, const PaneId &target, SplitEdge edge);
    // Counts "split_open" (always first), then splits pane at edge with a new pane holding group,
    // which becomes its window's active pane. Returns the new pane; none when the pane has no
    // window or its window refuses the split.
    std::optional<PaneId> splitPane(const PaneId &pane, SplitEdge edge, const TabGroup &group);
    // Takes the tab out of its pane (settling that pane) into a new window of its own, adopted
    // under a fresh id, with frame (global coordinates) waiting in pendingFrames when given.
    // Returns the new id, for the caller to show; the workspace opens no screen window. None, with
    // nothing changed, for unknown ids, a tab the pane does not hold, or a window's only tab in
    // its only pane.
    std::optional<WindowId> tearOutTab(const QUuid &tab, const PaneId &from,
                                       const std::optional<QRectF> &frame);

    // The session (workspacesession.cpp).

    // Restored torn-off windows that the main window's content view still has to open; the
    // setter notifies only on a change.
    const QList<WindowId> &pendingReopen() const { return m_pendingReopen; }
    void setPendingReopen(const QList<WindowId> &windows);
    // Every window in windowOrder(), each with its screen window's frame when it has one (frames
    // still waiting in pendingFrames are not read), and the drafts worth keeping; version 1.
    SessionSnapshot snapshot() const;
    // Rebuilds the windows of snapshot, resolving stored routes through resolve, and returns the
    // restored windows other than the main one (also stored in pendingReopen). When no saved
    // window is the main window, the first one rebuilt becomes it. Frames wait in pendingFrames.
    // A saved window that cannot be rebuilt, or that repeats the id or a pane of an earlier one,
    // is dropped. The drafts are restored whenever the version is 1, and the compose tabs of
    // dropped windows are added at the end of the main window's active pane (unless that pane
    // already shows the same tab or draft) so their drafts stay reachable; when no window can be
    // rebuilt the current windows stay and the list is empty. Another version changes nothing
    // and gives an empty list. Adopting the windows runs onChange; install it afterwards.
    QList<WindowId> restore(const SessionSnapshot &snapshot,
                            const WindowTabs::RouteResolver &resolve);
    // The drafts the snapshot saves and a restore refills; the shared store unless replaced.
    // The store must outlive the workspace.
    capture::ComposerDrafts &composerDrafts() const;
    void setComposerDrafts(capture::ComposerDrafts &drafts) { m_drafts = &drafts; }

    // Installed by the shell; setting it calls nothing.
    const Callback &onChange() const { return m_onChange; }
    void setOnChange(Callback onChange) { m_onChange = std::move(onChange); }
    // The screen windows front to back; without one, no window counts as on screen.
    void setScreenWindowList(ScreenWindowList list) { m_screenWindows = std::move(list); }
    // Where "tab_new" and "split_open" are counted, and the windows' history steps: handed to
    // every window adopted now or later. Nothing is counted until one is set.
    void setUsageRecorder(UsageRecorder recorder);

Q_SIGNALS:
    void windowsChanged();
    void paneOwnerChanged();
    void contentsChanged();
    void pendingFramesChanged();
    void framesChanged();
    void stripsChanged();
    void dropTargetChanged();
    void splitTargetChanged();
    void pendingReopenChanged();

private:
    // A pane's owner, the owner's window and the pane's tabs; all set or the result is none.
    struct PaneHome {
        WindowId id;
        WindowTabs *window = nullptr;
        PaneTabs *tabs = nullptr;
    };
    std::optional<PaneHome> paneHome(const PaneId &pane) const;
    // The window that holds the pane; none for a pane no window holds.
    std::optional<WindowId> ownerOf(const PaneId &pane) const;
    // The pane's screen window, null when it has none; the candidate lists rank panes by its
    // place in the front-to-back list.
    const ScreenWindow *screenWindowOf(const PaneId &pane) const;
    QList<const ScreenWindow *> screenWindows() const;
    void changeStrip(const PaneId &pane, const std::function<void(StripGeometry &)> &change);
    // Puts the compose tabs of saved that no window shows now (their window or pane could not be
    // rebuilt) into the main window's active pane, after its tabs.
    void rescueComposeTabs(const QList<WindowState> &saved,
                           const WindowTabs::RouteResolver &resolve);
    void notifyChange();
    void openHomeTab(PaneTabs *pane);

    QHash<WindowId, WindowTabs *> m_windows;
    QHash<WindowId, QRectF> m_pendingFrames;
    QHash<WindowId, std::shared_ptr<ScreenWindow>> m_frames;
    QHash<PaneId, WindowId> m_paneOwner;
    QHash<PaneId, QRectF> m_contents;
    QHash<PaneId, StripGeometry> m_strips;
    std::optional<PaneDropTarget> m_splitTarget;
    QList<WindowId> m_pendingReopen;
    std::optional<DropTarget> m_dropTarget;
    Callback m_onChange;
    ScreenWindowList m_screenWindows;
    UsageRecorder m_recordUsage;
    capture::ComposerDrafts *m_drafts = nullptr; // null: the shared store
    QString m_notesFolder;
};

} // namespace quorlin::workspace
