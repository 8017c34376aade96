/*
 * Keeps one PaneView for each leaf of the window's pane tree that has tabs, and one PaneDivider
 * for each line between split children, all laid out over this widget's rectangle. Changes in the
 * tree or the panes reach rebuild, which settles the set of views and then calls relayout for the
 * geometry; a resize needs only relayout. Input runs the other way: presses and divider drags
 * change the window model, and the layout follows from the model's signals.
 */
#include "ui/window/panes/panearea.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/themecolor.h"
#include "ui/window/panes/panedivider.h"
#include "ui/window/panes/paneview.h"
#include "workspace/splitlayout.h"
#include "workspace/windowtabs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quorlin::ui::window {

using workspace::SplitAxis;

PaneTreeView::PaneTreeView(workspace::WindowTabs *tabs, workspace::Workspace *space,
                           const workspace::WindowId &windowId, QWidget *parent,
                           PaneServices services)
    : QWidget(parent), m_tabs(tabs), m_space(space), m_windowId(windowId),
      m_services(std::move(services))
{
    setObjectName(QStringLiteral("paneTree"));
    if (m_tabs) {
        connect(m_tabs, &workspace::WindowTabs::treeChanged, this, &PaneTreeView::rebuild);
        connect(m_tabs, &workspace::WindowTabs::panesChanged, this, &PaneTreeView::rebuild);
    }
    // Installed on the application because Qt delivers a press to the innermost widget, which may
    // accept it before it gets here.
    qApp->installEventFilter(this);
    rebuild();
}

bool PaneTreeView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        for (auto *widget = static_cast<QWidget *>(watched); widget && widget != this;
             widget = widget->parentWidget()) {
            auto *view = qobject_cast<PaneView *>(widget);
            // The lookup must give back this very view, so a PaneView of another tree, or one
            // already taken out of m_views and waiting for deletion, does not move the focus.
            if (view && m_views.value(view->pane()) == view) {
                m_tabs->focus(view->pane());
                break;
            }
        }
    }
    // The base returns false, so the press still reaches the widget it was meant for.
    return QWidget::eventFilter(watched, event);
}

QList<PaneDivider *> PaneTreeView::dividers() const
{
    QList<PaneDivider *> widgets;
    for (const DividerSlot &slot : m_dividers)
        widgets.append(slot.widget);
    return widgets;
}

void PaneTreeView::rebuild()
{
    // Views of panes that left the tree go; those that stay keep their widgets.
    const QList<workspace::PaneId> leaves = m_tabs ? m_tabs->tree().leaves()
                                                   : QList<workspace::PaneId>();
    for (auto it = m_views.begin(); it != m_views.end();) {
        // Without m_tabs the list of leaves is empty, so the first test already holds and m_tabs
        // is not dereferenced.
        if (!leaves.contains(it.key()) || !m_tabs->paneTabs(it.key())) {
            it.value()->hide();
            // Deleted later because the change that removed the pane may have started in one of
            // this view's own event handlers.
            it.value()->deleteLater();
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    for (const workspace::PaneId &leaf : leaves) {
        if (m_views.contains(leaf) || !m_tabs->paneTabs(leaf))
            continue;
        auto *view = new PaneView(m_tabs, m_space, m_windowId, leaf, this, m_services);
        m_views.insert(leaf, view);
        view->setVisible(true);
    }
    relayout();
}

void PaneTreeView::relayout()
{
    const workspace::PaneLayout layout =
        m_tabs ? workspace::layoutPanes(m_tabs->tree(), rect()) : workspace::PaneLayout();
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it)
        it.value()->setGeometry(layout.panes.value(it.key()));

    // A divider is reused when split, index and axis all match, so the widget that holds the mouse
    // during a drag lives through the layouts that the drag causes.
    QList<DividerSlot> kept;
    for (const workspace::PaneLayout::Divider &line : layout.dividers) {
        PaneDivider *widget = nullptr;
        for (DividerSlot &slot : m_dividers)
            if (slot.widget && slot.split == line.split && slot.index == line.index
                && slot.widget->axis() == line.axis) {
                // Emptying the slot marks the widget as taken: no other line can claim it, and the
                // clean-up below removes only what is left.
                widget = std::exchange(slot.widget, nullptr);
                break;
            }
        if (!widget) {
            widget = new PaneDivider(line.axis, this);
            widget->setVisible(true);
        }
        const workspace::PaneId split = line.split;
        const qsizetype index = line.index;
        const int available = line.available;
        widget->onDrag = [this, split, index, available](int offset) {
            m_tabs->resize(split, index, workspace::dividerDelta(offset, available));
        };
        // With a band of 9, half is 4: a 1 px line at x = 100 gives a widget from 96 to 104.
        const int half = PaneDivider::band / 2;
        widget->setGeometry(line.axis == SplitAxis::horizontal
                                ? line.line.adjusted(-half, 0, half, 0)
                                : line.line.adjusted(0, -half, 0, half));
        // The band overlaps the panes on both sides, so it must lie above them to get the pointer
        // there.
        widget->raise();
        kept.append({split, index, available, widget});
    }
    for (const DividerSlot &slot : std::as_const(m_dividers))
        if (slot.widget) {
            slot.widget->hide();
            slot.widget->deleteLater();
        }
    m_dividers = kept;
    for (PaneView *view : std::as_const(m_views))
        view->reportRect();
}

void PaneTreeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void PaneTreeView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The panes keep their place within this widget when it moves, so Qt sends them no move event
    // and they have to be told.
    for (PaneView *view : std::as_const(m_views))
        view->reportRect();
}

} // namespace quorlin::ui::window
