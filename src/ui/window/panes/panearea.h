#pragma once

#include "ui/window/panes/panedivider.h"
#include "ui/window/panes/paneview.h"
#include "workspace/paneid.h"
#include "workspace/panetree.h"
#include "workspace/windowid.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quorlin::workspace {
class WindowTabs;
class Workspace;
} // namespace quorlin::workspace

namespace quorlin::ui::window {

class PaneView;

// The panes of one window drawn by their tree: every split shares its length among its children
// by their fractions with 1 px dividers between them, and a divider drag resizes the split in the
// window model, which redraws this view. Pane views are kept by pane id, so a pane keeps its
// widgets when its siblings come or go; a leaf without tabs gets no view. GUI thread only.
class PaneTreeView : public QWidget {
    Q_OBJECT

public:
    // space may be null.
    // services go to every pane view it makes.
    PaneTreeView(workspace::WindowTabs *tabs, workspace::Workspace *space,
                 const workspace::WindowId &windowId, QWidget *parent = nullptr,
                 PaneServices services = {});

    PaneView *paneView(const workspace::PaneId &pane) const { return m_views.value(pane); }
    QList<PaneDivider *> dividers() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    // Sees every press in the application: one anywhere inside a pane, on whatever widget,
    // makes that pane the window's active pane.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void relayout();

    struct DividerSlot {
        workspace::PaneId split;
        qsizetype index = 0;
        int available = 0;
        PaneDivider *widget = nullptr;
    };

    workspace::WindowTabs *m_tabs = nullptr;
    workspace::Workspace *m_space = nullptr;
    workspace::WindowId m_windowId;
    PaneServices m_services;
    QHash<workspace::PaneId, PaneView *> m_views;
    QList<DividerSlot> m_dividers;
};

} // namespace quorlin::ui::window
