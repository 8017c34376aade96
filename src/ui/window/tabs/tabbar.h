#pragma once

#include "capture/notedrag.h"
#include "ui/window/tabs/tabbaritem.h"
#include "ui/window/tabs/tabghost.h"
#include "ui/window/tabs/tabstrip.h"
#include "ui/window/tabs/tabstriprules.h"
#include "workspace/apptab.h"
#include "workspace/panedroptarget.h"
#include "workspace/paneid.h"
#include "workspace/windowid.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace quorlin::workspace {
class Workspace;
}

namespace quorlin::ui::window {

// A pane's tab bar: 38 high on the chrome colour with a 0.5 border line at the bottom; from the
// leading edge (inset 8) the back and forward buttons (only when asked for and the workspace
// knows the window), the tabs and the new-tab button (inline, or pinned at the trailing edge
// when the row overflows; a strip too narrow for one whole tab beside it narrows every tab, so
// the active tab is never cut by it). Accepts dropped plain texts as payloads to open at the
// slot under the pointer; a double click right of the tabs toggles the window's maximized
// state. Its rectangle and its strip's geometry go to the workspace on every change.
//
// A tab pressed and moved 4 or more is dragged: within the strip it reorders, over another
// pane's strip (any window) it merges there, over a pane's content it splits that pane at the
// edge or joins it, and elsewhere, pulled off vertically, it tears out into a new window. While
// it moves, the bar announces the strip and pane under the pointer as the workspace's drop and
// split targets, which other bars show as an incoming placeholder and panes as a split preview;
// a bar that goes away or loses the mouse mid-drag clears both and moves nothing.
//
// GUI thread only.
class TabBar : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(const QUuid &)> onSelect;
        std::function<void(const QUuid &)> onClose;
        std::function<void()> onNew;
        // From the tab drag gesture: within the strip, into another pane's strip at an index,
        // onto a pane's edge or middle, and out of every strip.
        std::function<void(qsizetype from, qsizetype to)> onReorder;
        std::function<void(const QUuid &, const workspace::PaneId &, qsizetype)> onMerge;
        std::function<void(const QUuid &, const workspace::PaneDropTarget &)> onSplit;
        std::function<void(const QUuid &)> onTearOut;
        std::function<void(const QList<capture::NoteDrag::Payload> &, std::optional<qsizetype>)>
            onOpenDropped;
    };

    TabBar(workspace::Workspace *workspace, const workspace::PaneId &pane,
           const workspace::WindowId &window, bool showsNavigation, Callbacks callbacks,
           QWidget *parent = nullptr);
    ~TabBar() override;

    void setTabs(const QList<workspace::AppTab> &tabs, const QUuid &activeId,
                 bool canCloseLastTab);

    // Puts the sidebar's toggle first among the leading controls; nothing when the bar shows
    // none (showsNavigation false). The bar takes the widget over.
    void setSidebarToggle(QWidget *toggle);

    const QList<TabBarItem *> &items() const { return m_items; }
    TabStrip *strip() const { return m_strip; }
    QAbstractButton *backButton() const { return m_back; }
    QAbstractButton *forwardButton() const { return m_forward; }
    QAbstractButton *inlineNewTab() const { return m_newInline; }
    QAbstractButton *pinnedNewTab() const { return m_newPinned; }
    bool overflowing() const { return m_overflowing; }
    // The x (bar coordinates) of the insertion marker; none while no drop hovers.
    std::optional<qreal> markerX() const { return m_markerX; }
    // The marker drawn above the tabs; null until a drop first hovers.
    QWidget *marker() const { return m_marker; }
    // Whether the separator after tab index is drawn.
    bool separatorShown(qsizetype index) const;

    // The drag in progress, none while idle.
    const std::optional<TabStrip::Drag> &drag() const { return m_drag; }
    // The merge another strip's drag announced for this pane; none while this bar drags itself.
    std::optional<workspace::TabDropTarget> incomingDrop() const;
    // The incoming tab's stand-in while incomingDrop() is present; null otherwise.
    TabBarItem *placeholder() const { return m_placeholder; }
    const TabGhost &ghost() const { return m_ghost; }
    // Ends a drag without moving anything: both workspace targets cleared, ghost hidden.
    void cancelDrag();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Press {
        QUuid id;
        qsizetype index = 0;
        QPointF global;
    };

    void pressTab(const QUuid &id, qsizetype index, const QPointF &global);
    void dragMoved(const QPointF &global);
    void finishDrag();
    // What a drag showed and announced, gone: ghost, scroll lock, both workspace targets.
    void clearDragState();
    void updateGhost(const QPointF &global);
    void refreshIncoming();
    // Puts every tab at its place plus its drag offset; neighbours slide when the drag's
    // destination, its tearing or the incoming slot changed since the last call.
    void placeItems();
    std::optional<QString> titleOf(const QUuid &id) const;
    // A tab's width plus the separator after it.
    qreal pitch() const;
    void layoutRow();
    // Scrolls the row so the active tab lies whole in view, clear of the pinned new-tab button.
    void revealActiveTab();
    void reportGeometry();
    void refreshHistory();
    void setMarker(std::optional<qreal> x);
    void watchAncestors();

    workspace::Workspace *m_workspace = nullptr;
    workspace::PaneId m_pane;
    workspace::WindowId m_window;
    Callbacks m_callbacks;
    QWidget *m_leading = nullptr;
    QAbstractButton *m_back = nullptr;
    QAbstractButton *m_forward = nullptr;
    TabStrip *m_strip = nullptr;
    QWidget *m_row = nullptr;
    QAbstractButton *m_newInline = nullptr;
    QAbstractButton *m_newPinned = nullptr;
    QList<TabBarItem *> m_items;
    std::optional<qsizetype> m_activeIndex;
    bool m_overflowing = false;
    // Every tab's width: the ideal one unless the strip is too narrow for it (layoutRow).
    qreal m_tabWidth = tabstrip::idealTabWidth;
    std::optional<qreal> m_markerX;
    QWidget *m_marker = nullptr;
    QList<QPointer<QWidget>> m_ancestors;
    QList<workspace::AppTab> m_tabs;
    std::optional<Press> m_press;
    std::optional<TabStrip::Drag> m_drag;
    TabGhost m_ghost;
    TabBarItem *m_placeholder = nullptr;
    // What the last placeItems() laid out for: (destination, tearing) of the drag, incoming slot.
    std::optional<std::pair<qsizetype, bool>> m_placedDrag;
    std::optional<qsizetype> m_placedIncoming;
};

} // namespace quorlin::ui::window
