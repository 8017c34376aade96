#pragma once

#include "ui/design/containers/quorlintoast.h"
#include "workspace/approute.h"
#include "workspace/paneid.h"
#include "workspace/tabtitle.h"
#include "workspace/windowid.h"

#include <QPointer>
#include <QUuid>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMessageBox;
class QVBoxLayout;

namespace quorlin::workspace {
class PaneTabs;
class WindowTabs;
class Workspace;
} // namespace quorlin::workspace

namespace quorlin::app {
class AppState;
}

namespace quorlin::ui::window {

class PaneFindHost;
class PaneStripActions;
class RoutedContent;
class RouteOpener;
class ScreenFactory;
class TabBar;

// What the window lends its panes; every field may be empty (a pane alone in a test).
struct PaneServices {
    app::AppState *appState = nullptr;
    // The window's hand-over of routes to screens; null: the pane keeps its own.
    std::shared_ptr<workspace::RouteHandOver> handOver;
    const ScreenFactory *screens = nullptr; // null: every route shows its stub
    workspace::TitleLookups lookups;
    std::function<void(const QString &, design::QuorlinToast::Kind)> showToast;
    // Shows the window a tab was torn off into.
    std::function<void(const workspace::WindowId &)> openWindow;
    // Makes the sidebar's toggle for the bar of the window's first pane (the bar takes it).
    std::function<QWidget *()> makeSidebarToggle;
    // The window's navigator, for what the pane's screens open outside their own tab; null: that
    // does nothing.
    RouteOpener *routes = nullptr;
};

// One pane of a window: its tab bar at the top (with the back and forward buttons when it is
// the window's first pane), and below it the routed content of the active tab.
//
// A press anywhere in the pane makes it the window's active pane (PaneTreeView sees to that). The
// pane reports the rectangle
// it occupies in its top-level window's coordinates to the workspace as its content rectangle,
// whenever that rectangle changes while shown, so that tab drags can find it. Its tabs that
// showed a deleted memo or conversation move elsewhere; its library tabs on a folder follow the
// folder's rename or move, and show all memos once it is gone. The pane keeps one library search
// text for whichever memo library it shows (RoutedContent::librarySearch). GUI thread only.
class PaneView : public QWidget {
    Q_OBJECT

public:
    // space may be null (a window without a workspace reports nothing).
    PaneView(workspace::WindowTabs *tabs, workspace::Workspace *space,
             const workspace::WindowId &windowId, const workspace::PaneId &pane,
             QWidget *parent = nullptr, PaneServices services = {});
    ~PaneView() override;

    // "작성 중인 메모를 버릴까요?", with discardMessage below it, "버리기" and "계속 쓰기".
    static const QString discardTitle;
    static const QString discardButtonText;
    static const QString keepWritingButtonText;

    const workspace::PaneId &pane() const { return m_pane; }
    // Where the tab bar is mounted: an empty widget with a vertical layout and no margins.
    QWidget *tabBarSlot() const { return m_tabBarSlot; }
    // The pane's tab bar; null without a workspace.
    TabBar *tabBar() const { return m_tabBar; }
    RoutedContent *routedContent() const { return m_content; }
    PaneStripActions &stripActions() const { return *m_actions; }
    // Find in this pane: its find and its find bar.
    PaneFindHost &findHost() const { return *m_findHost; }
    // The caption of the stub screen shown; null while a registered screen is shown.
    QLabel *placeholder() const;
    // The rectangle last reported to the workspace, in window coordinates.
    const QRect &reportedRect() const { return m_reported; }

    // Closes tab through the workspace, first asking when it is a compose tab whose draft has
    // content that nothing keeps (a save kept for later closes at once and is stored then);
    // "버리기" removes the draft, then closes. Nothing for a tab of another pane.
    void requestClose(const QUuid &tab);
    // The open close confirmation; null when none is asked.
    QMessageBox *closeConfirmation() const;
    // The half of the pane a dragged tab would split off, shown while the workspace's split
    // target is an edge of this pane.
    QWidget *splitDropZone() const { return m_dropZone; }

    // Measures again and reports when the rectangle differs from the last one reported.
    void reportRect();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshTabBar();
    void mountTabBar();
    void closeTab(const QUuid &tab);
    void placeDropZone();
    void discardAndClose();
    // The close-tab command: the active tab of this pane, when it is the receiving pane.
    void closeActiveTabIfReceiving();
    void watchWindow();

    workspace::WindowTabs *m_tabs = nullptr;
    QPointer<workspace::Workspace> m_space;
    workspace::WindowId m_windowId;
    workspace::PaneId m_pane;
    QPointer<QMessageBox> m_confirm;
    std::optional<QUuid> m_pendingClose;
    QWidget *m_tabBarSlot = nullptr;
    PaneServices m_services;
    TabBar *m_tabBar = nullptr;
    bool m_barShowsNavigation = false;
    RoutedContent *m_content = nullptr;
    PaneFindHost *m_findHost = nullptr; // child
    std::unique_ptr<PaneStripActions> m_actions;
    QWidget *m_dropZone = nullptr;
    QPointer<QWidget> m_window;
    QRect m_reported;
};

} // namespace quorlin::ui::window
