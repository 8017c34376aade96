/*
 * Lays out a pane's tabs and turns mouse input on them into callbacks; the bar itself never
 * changes the order or the set of tabs. setTabs() rebuilds the items, layoutRow() derives widths
 * and overflow, placeItems() positions the tabs and reportGeometry() tells the workspace where
 * they are. A press grabs the mouse for the bar, moves go through dragMoved(), and finishDrag() or
 * cancelDrag() ends the gesture. Bars learn of each other's drags through the workspace's drop
 * target, which refreshIncoming() shows as a gap with a placeholder.
 */
#include "ui/window/tabs/tabbar.h"

#include "app/shortcutcatalogue.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/window/tabs/dropmarker.h"
#include "ui/window/tabs/tabstriprules.h"
#include "workspace/windowtabs.h"
#include "workspace/workspace.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace quorlin::ui::window {

using design::AppTheme;
using workspace::NavigationHistory;

// The workspace is kept as a plain pointer and may be null, which leaves the bar without history
// buttons, drop slots and reported geometry. When given, it must outlive the bar.
TabBar::TabBar(workspace::Workspace *workspace, const workspace::PaneId &pane,
               const workspace::WindowId &window, bool showsNavigation, Callbacks callbacks,
               QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_pane(pane), m_window(window),
      m_callbacks(std::move(callbacks))
{
    setAcceptDrops(true);
    setFixedHeight(int(tabstrip::barHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(int(tabstrip::leadingInset), 0, 0, 0);
    row->setSpacing(0);

    workspace::WindowTabs *tabs = m_workspace ? m_workspace->window(m_window) : nullptr;
    if (showsNavigation) {
        // Made even when the workspace does not know the window, so setSidebarToggle() still has a
        // place to put the toggle.
        m_leading = new QWidget(this);
        auto *leading = new QHBoxLayout(m_leading);
        leading->setContentsMargins(0, 0, 0, 0);
        leading->setSpacing(0);
        row->addWidget(m_leading);
    }
    if (showsNavigation && tabs) {
        auto *history = new QWidget(m_leading);
        auto *buttons = new QHBoxLayout(history);
        buttons->setContentsMargins(0, 0, 4, 0);
        buttons->setSpacing(0);
        m_leading->layout()->addWidget(history);
        using app::ShortcutCatalogue;
        m_back = new design::QuorlinIconButton(
            QStringLiteral("chevron.left"), QStringLiteral("뒤로"), design::IconButtonSize::small,
            design::IconButtonTint::secondary, false,
            ShortcutCatalogue::hint(QStringLiteral("뒤로"), ShortcutCatalogue::goBack()),
            history);
        m_forward = new design::QuorlinIconButton(
            QStringLiteral("chevron.right"), QStringLiteral("앞으로"),
            design::IconButtonSize::small, design::IconButtonTint::secondary, false,
            ShortcutCatalogue::hint(QStringLiteral("앞으로"), ShortcutCatalogue::goForward()),
            history);
        buttons->addWidget(m_back);
        buttons->addWidget(m_forward);
        // The window is looked up at each click rather than captured, so a click does nothing once
        // the workspace no longer has it.
        connect(m_back, &QAbstractButton::clicked, this, [this] {
            if (auto *w = m_workspace->window(m_window))
                w->goBack();
        });
        connect(m_forward, &QAbstractButton::clicked, this, [this] {
            if (auto *w = m_workspace->window(m_window))
                w->goForward();
        });
        connect(tabs, &workspace::WindowTabs::historyChanged, this, &TabBar::refreshHistory);
        refreshHistory();
    }

    m_strip = new TabStrip(this);
    m_row = new QWidget;
    m_row->installEventFilter(this);
    m_strip->setWidget(m_row);
    row->addWidget(m_strip, 1);
    // Scrolling shifts the row inside its window, so the tab positions the workspace holds go
    // stale unless they are reported again.
    connect(m_strip->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TabBar::reportGeometry);

    const QString newHelp = app::ShortcutCatalogue::hint(QStringLiteral("새 탭"),
                                                         app::ShortcutCatalogue::newTab());
    const auto makeNew = [&](QWidget *host) {
        auto *button = new design::QuorlinIconButton(
            QStringLiteral("plus"), QStringLiteral("새 탭"), design::IconButtonSize::regular,
            design::IconButtonTint::secondary, false, newHelp, host);
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_callbacks.onNew)
                m_callbacks.onNew();
        });
        return button;
    };
    m_newInline = makeNew(m_row);
    auto *pin = new QWidget(this);
    pin->setObjectName(QStringLiteral("pinnedNewTab"));
    // Installed before m_newPinned is set. That works because eventFilter() reads m_newPinned for
    // paint events only, and none arrives during construction.
    pin->installEventFilter(this);
    // One less than the bar's height, so the border line along the bottom stays uncovered.
    pin->resize(int(tabstrip::newTabWidth), int(tabstrip::barHeight) - 1);
    m_newPinned = makeNew(pin);
    m_newPinned->move((pin->width() - m_newPinned->sizeHint().width()) / 2,
                      (pin->height() - m_newPinned->sizeHint().height()) / 2);
    pin->hide();
    if (m_workspace)
        connect(m_workspace, &workspace::Workspace::dropTargetChanged, this,
                &TabBar::refreshIncoming);
    // Comes last because it uses the strip, the row and both new-tab buttons.
    layoutRow();
}

TabBar::~TabBar()
{
    // Withdraws the targets a running drag announced and gives up the mouse. The child widgets
    // still exist here, which clearDragState() needs for the strip, the row and the tabs.
    cancelDrag();
}

void TabBar::setSidebarToggle(QWidget *toggle)
{
    if (!m_leading || !toggle)
        return;
    // 4 of room after the toggle, as after the history buttons.
    auto *slot = new QWidget(m_leading);
    auto *padding = new QHBoxLayout(slot);
    padding->setContentsMargins(0, 0, 4, 0);
    padding->addWidget(toggle);
    static_cast<QHBoxLayout *>(m_leading->layout())->insertWidget(0, slot);
    // Applies the new leading width at once; otherwise layoutRow() would read the strip's width
    // from before the toggle was added.
    layout()->activate();
    layoutRow();
}

void TabBar::refreshHistory()
{
    workspace::WindowTabs *tabs = m_workspace ? m_workspace->window(m_window) : nullptr;
    if (!tabs || !m_back)
        return;
    // The buttons follow the open tabs alone: resolving an entry's route reads its record on
    // this thread, and the buttons change with every step, often while the database is busy with
    // a long read. The step itself skips what no longer resolves.
    const NavigationHistory::Predicate open = [tabs](const auto &entry) {
        return tabs->paneContaining(entry.tab).has_value();
    };
    m_back->setEnabled(tabs->history().canGoBack(open));
    m_forward->setEnabled(tabs->history().canGoForward(open));
}

// Replaces every item, even for tabs that stay, so an item's captured index always matches its
// place in m_tabs. A drag outlives the rebuild because it is kept in the bar by tab id, not in the
// item. When activeId matches no tab, no tab is active.
void TabBar::setTabs(const QList<workspace::AppTab> &tabs, const QUuid &activeId,
                     bool canCloseLastTab)
{
    // Later: the new tabs usually come from a click on one of the old ones, still on the stack.
    for (TabBarItem *old : std::as_const(m_items)) {
        // Deletion waits for the event loop, so until then the old item is hidden and cut off from
        // the bar and can neither show nor report anything.
        old->hide();
        old->disconnect(this);
        old->deleteLater();
    }
    m_items.clear();
    // Must be read before m_tabs is replaced, since m_activeIndex counts into the old list.
    const std::optional<QUuid> activeBefore =
        m_activeIndex ? std::optional<QUuid>(m_tabs[*m_activeIndex].id) : std::nullopt;
    m_activeIndex.reset();
    QSet<QUuid> shownBefore;
    for (const workspace::AppTab &tab : std::as_const(m_tabs))
        shownBefore.insert(tab.id);
    m_tabs = tabs;
    const bool closable = tabstrip::canClose(tabs.size(), canCloseLastTab);
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        const workspace::AppTab &tab = tabs[i];
        const bool active = tab.id == activeId;
        if (active)
            m_activeIndex = i;
        auto *item = new TabBarItem(tab.title, active, closable, m_row);
        const QUuid id = tab.id;
        // The press carries the index as well as the id: the index becomes the drag's source for
        // reordering, while the id names the tab to the other callbacks.
        connect(item, &TabBarItem::pressed, this, [this, id, i](const QPointF &global) {
            pressTab(id, i, global);
        });
        connect(item, &TabBarItem::selected, this, [this, id] {
            if (m_callbacks.onSelect)
                m_callbacks.onSelect(id);
        });
        connect(item, &TabBarItem::closeRequested, this, [this, id] {
            if (m_callbacks.onClose)
                m_callbacks.onClose(id);
        });
        item->show();
        m_items.append(item);
    }
    // The dragged tab was closed or moved away under the drag.
    if (m_drag && !titleOf(m_drag->id))
        cancelDrag();
    layoutRow();
    // A tab that just joined the row, or that became active by any other way than a press on it
    // (keys, history, the palette), is brought into view. One chosen by a press waits for the
    // release (finishDrag), so a press that starts a drag does not move the tab under it.
    if (!m_activeIndex)
        return;
    const QUuid active = tabs[*m_activeIndex].id;
    if (!shownBefore.contains(active) || (activeBefore != active && !m_press))
        revealActiveTab();
}

void TabBar::revealActiveTab()
{
    // Nothing to bring into view while the whole row fits (or the bar is not laid out yet).
    if (!m_activeIndex || m_drag || !m_overflowing || !isVisible())
        return;
    // Where placeItems() puts the tab, to the pixel: a tab as wide as the room must fit it exactly.
    const int left = int(std::lround(pitch() * qreal(*m_activeIndex)));
    // Drops the fraction just as layoutRow() does when it sets the item's width.
    const int right = left + int(m_tabWidth);
    const int pinned = m_overflowing ? m_newPinned->parentWidget()->width() : 0;
    const int visible = m_strip->viewport()->width() - pinned;
    QScrollBar *bar = m_strip->horizontalScrollBar();
    // The left edge wins when the tab is wider than the room. Otherwise the row scrolls just far
    // enough: at value 100 with 400 visible, a tab from 600 to 780 sets the bar to 380, so its
    // right edge ends where the pinned button begins.
    if (left < bar->value() || visible < right - left)
        bar->setValue(left);
    else if (right > bar->value() + visible)
        bar->setValue(right - visible);
}

bool TabBar::separatorShown(qsizetype index) const
{
    return tabstrip::separatorVisible(index, m_items.size(), m_activeIndex, m_drag.has_value());
}

qreal TabBar::pitch() const
{
    return m_tabWidth + tabstrip::separatorWidth;
}

// Recomputes everything that depends on the strip's width or the number of tabs. The order
// matters: overflow and tab width first, then the positions built on them, and the report to the
// workspace last.
void TabBar::layoutRow()
{
    // An incoming tab's gap widens the row by one tab.
    const qsizetype slots = m_items.size() + (incomingDrop() ? 1 : 0);
    const int visible = m_strip->viewport()->width();
    // Whether the row overflows is judged at the ideal width; a strip that cannot show one whole
    // ideal tab beside the pinned button narrows every tab, so the active one and its close
    // button are never cut by the button.
    m_overflowing = tabstrip::overflows(
        (tabstrip::idealTabWidth + tabstrip::separatorWidth) * qreal(slots) + tabstrip::newTabWidth,
        visible);
    m_tabWidth = tabstrip::fittedTabWidth(visible);
    for (TabBarItem *item : std::as_const(m_items))
        item->setFixedWidth(int(m_tabWidth));
    if (m_placeholder)
        m_placeholder->setFixedWidth(int(std::lround(pitch())));
    // Needs the new m_tabWidth, because pitch() and the drag offsets derive from it.
    placeItems();
    const qreal tabsWidth = pitch() * qreal(slots);
    const qreal content = tabsWidth + tabstrip::newTabWidth;
    // Inline the button follows the last tab; pinned, the row keeps 40 of room under it.
    m_newInline->setVisible(!m_overflowing);
    const QSize hint = m_newInline->sizeHint();
    // Centres the button in its slot after the last tab: a button 24 wide in a slot of 40 starts 8
    // in.
    m_newInline->move(int(std::lround(tabsWidth)) + (int(tabstrip::newTabWidth) - hint.width()) / 2,
                      (int(tabstrip::barHeight) - hint.height()) / 2);
    // Rounded up so that a fractional width does not cut the end of the row.
    m_row->resize(int(std::ceil(content)), int(tabstrip::barHeight));
    QWidget *pin = m_newPinned->parentWidget();
    pin->setVisible(m_overflowing);
    if (m_overflowing) {
        const QRect strip = m_strip->geometry();
        // QRect::right() is the last pixel inside the rectangle, so the edge lies one further;
        // subtracting the pin's width then aligns both right edges.
        pin->move(strip.right() + 1 - pin->width(), strip.top());
        pin->raise();
    }
    m_row->update();
    reportGeometry();
}

// Gives the workspace the bar and the tabs in window coordinates. It has to run after anything
// that moves either of them: layout, scrolling, or a move of the bar or a widget around it.
void TabBar::reportGeometry()
{
    if (!m_workspace)
        return;
    QWidget *top = window();
    m_workspace->setBarRect(QRectF(mapTo(top, QPoint(0, 0)), QSizeF(size())), m_pane);
    const QPointF tabsOrigin = m_row->mapTo(top, QPoint(0, 0));
    // Counts the bar's own tabs only: the gap for an incoming tab and the new-tab button are not
    // part of the reported strip.
    m_workspace->updateStrip(m_pane,
                             QRectF(tabsOrigin, QSizeF(pitch() * qreal(m_items.size()),
                                                       tabstrip::barHeight)),
                             m_tabWidth, m_items.size());
}

QSize TabBar::sizeHint() const
{
    return {400, int(tabstrip::barHeight)};
}

QSize TabBar::minimumSizeHint() const
{
    return {int(tabstrip::newTabWidth * 2), int(tabstrip::barHeight)};
}

void TabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::chrome.current());
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), AppTheme::border.current());
}

// Serves three kinds of watched widgets: ancestors, whose moves and resizes are only observed, and
// the row and the pinned button's holder, which are plain widgets painted from here.
bool TabBar::eventFilter(QObject *watched, QEvent *event)
{
    // The widget check comes before the cast, and returning false lets the ancestor handle its own
    // event as usual.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        watched != m_row && watched->isWidgetType() &&
        m_ancestors.contains(static_cast<QWidget *>(watched))) {
        reportGeometry();
        return false;
    }
    if (event->type() == QEvent::Paint && watched == m_row) {
        QPainter painter(m_row);
        // A separator fills the gap right after its tab. With tabs 160 wide and a separator of 1,
        // the one after index 2 starts at 161 * 2 + 160 = 482.
        for (qsizetype i = 0; i < m_items.size(); ++i)
            if (separatorShown(i))
                painter.fillRect(QRectF(pitch() * qreal(i) + m_tabWidth,
                                        (tabstrip::barHeight - tabstrip::separatorHeight) / 2,
                                        tabstrip::separatorWidth, tabstrip::separatorHeight),
                                 AppTheme::border.current());
        return true;
    }
    if (event->type() == QEvent::Paint && watched == m_newPinned->parentWidget()) {
        // Filled with the bar's colour so that tabs scrolled beneath the button do not show
        // through around it.
        QPainter(m_newPinned->parentWidget())
            .fillRect(m_newPinned->parentWidget()->rect(), AppTheme::chrome.current());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Settles the strip's geometry first, because layoutRow() reads the viewport's width.
    layout()->activate();
    layoutRow();
}

void TabBar::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    reportGeometry();
}

void TabBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A new parent further up sends the bar no ParentChange event, so the chain is rebuilt on each
    // show too.
    watchAncestors();
    layoutRow();
}

void TabBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        watchAncestors();
}

// The bar's place in its window also changes when a widget around it moves or resizes (the
// sidebar's width moves the panes), which the bar itself hears nothing of.
void TabBar::watchAncestors()
{
    // An ancestor may have been destroyed in the meantime, which its QPointer then shows as null.
    for (const QPointer<QWidget> &old : std::as_const(m_ancestors))
        if (old)
            old->removeEventFilter(this);
    m_ancestors.clear();
    // Stops below the window itself: positions are reported relative to it, so moving the whole
    // window changes none of them.
    for (QWidget *above = parentWidget(); above && !above->isWindow();
         above = above->parentWidget()) {
        above->installEventFilter(this);
        m_ancestors.append(above);
    }
}

void TabBar::setMarker(std::optional<qreal> x)
{
    // Drag moves arrive in quick succession, mostly within one slot, so an unchanged x costs
    // nothing.
    if (m_markerX == x)
        return;
    m_markerX = x;
    if (!m_marker)
        m_marker = new DropMarker(this);
    m_marker->setVisible(x.has_value());
    if (x) {
        // Centred on the slot's x; whole pixels, so it may sit half a point to the right.
        m_marker->move(int(std::floor(*x - 1.5 + 0.5)), (height() - m_marker->height()) / 2);
        m_marker->raise();
    }
}

void TabBar::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const auto slot = m_workspace ? m_workspace->insertionPoint(m_pane, event->position().x())
                                  : std::nullopt;
    setMarker(slot ? std::optional<qreal>(slot->x) : std::nullopt);
}

void TabBar::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Answers with a copy whatever the source proposed, so a source that offered a move is not
    // told to remove its original.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const auto slot = m_workspace ? m_workspace->insertionPoint(m_pane, event->position().x())
                                  : std::nullopt;
    setMarker(slot ? std::optional<qreal>(slot->x) : std::nullopt);
}

void TabBar::dragLeaveEvent(QDragLeaveEvent *event)
{
    setMarker(std::nullopt);
    QWidget::dragLeaveEvent(event);
}

void TabBar::dropEvent(QDropEvent *event)
{
    // Comes before the checks, so the marker goes away even when the drop is refused.
    setMarker(std::nullopt);
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const auto slot = m_workspace ? m_workspace->insertionPoint(m_pane, event->position().x())
                                  : std::nullopt;
    // Several dragged items arrive as one text, one item a line.
    const QStringList texts = event->mimeData()->text().split(QLatin1Char('\n'));
    event->setDropAction(Qt::CopyAction);
    // Accepted before the text is parsed: a text that holds no payload is still taken by the bar
    // and simply opens nothing.
    event->accept();
    const auto payloads = tabstrip::droppedPayloads(texts);
    if (payloads.isEmpty() || !m_callbacks.onOpenDropped)
        return;
    // Without a slot the index is left empty and the receiver chooses the place.
    m_callbacks.onOpenDropped(payloads,
                              slot ? std::optional<qsizetype>(slot->index) : std::nullopt);
}

void TabBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Linux has no global double-click preference: the empty bar toggles maximized.
    if (event->button() == Qt::LeftButton && m_workspace &&
        m_workspace->isPastTabs(m_pane, mapTo(window(), event->position()).x())) {
        QWidget *top = window();
        top->isMaximized() ? top->showNormal() : top->showMaximized();
    }
    event->accept();
}

} // namespace quorlin::ui::window

namespace quorlin::ui::window {

std::optional<QString> TabBar::titleOf(const QUuid &id) const
{
    for (const workspace::AppTab &tab : m_tabs)
        if (tab.id == id)
            return tab.title;
    return std::nullopt;
}

std::optional<workspace::TabDropTarget> TabBar::incomingDrop() const
{
    if (m_drag || !m_workspace)
        return std::nullopt;
    const auto &target = m_workspace->dropTarget();
    if (target && target->pane == m_pane)
        return target;
    return std::nullopt;
}

// Only records the press and takes the mouse. Whether it becomes a click or a drag is decided by
// the later moves and the release.
void TabBar::pressTab(const QUuid &id, qsizetype index, const QPointF &global)
{
    if (m_drag)
        return;
    m_press = Press{id, index, global};
    // Moves without the button must reach the bar too: they tell it the release went elsewhere.
    setMouseTracking(true);
    // The pressed item is replaced when the press selects it, so the bar takes the mouse: every
    // move and the release come here, also from outside the window.
    grabMouse();
}

void TabBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_press) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    if (!(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere (the grab was lost): nothing may stay announced.
        cancelDrag();
        return;
    }
    dragMoved(event->globalPosition());
}

void TabBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_press || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    finishDrag();
}

void TabBar::hideEvent(QHideEvent *event)
{
    cancelDrag();
    QWidget::hideEvent(event);
}

// Needs m_press to be set, which mouseMoveEvent() checks. The first call past the start distance
// selects the tab and opens the drag; every call then works out the targets afresh from the
// pointer.
void TabBar::dragMoved(const QPointF &global)
{
    const QPointF translation = global - m_press->global;
    if (!m_drag) {
        // Measured as a straight line: with a start distance of 4, a move of (3, 2) is about 3.6
        // and still a click, while (3, 3) is about 4.2 and starts a drag.
        if (std::hypot(translation.x(), translation.y()) < tabstrip::dragStartDistance)
            return;
        // Copied because the selection callback can hide the bar, and hideEvent() then clears
        // m_press through cancelDrag().
        const Press press = *m_press;
        if (m_callbacks.onSelect)
            m_callbacks.onSelect(press.id);
        if (!m_press)
            return; // the selection took the bar away
        m_drag = TabStrip::Drag{press.id, press.index, {}, press.index, false, {}, {}};
        m_strip->setScrollLocked(true);
        m_row->update(); // separators hide
    }
    TabStrip::Drag &drag = *m_drag;
    const qsizetype count = m_items.size();
    drag.translation = translation;
    drag.merge.reset();
    drag.split.reset();
    if (m_workspace) {
        // A strip takes precedence: panes are tested for a split only when no strip is under the
        // pointer, so at most one of the two targets is set.
        drag.merge = workspace::stripDropTarget(m_workspace->stripsByWindowOrder(m_pane), global);
        // The title travels with the target so that the receiving bar can label its placeholder.
        if (drag.merge)
            drag.merge->title = titleOf(drag.id).value_or(QString());
        // Set on every move, also when empty, so a strip the pointer has left closes its gap
        // again.
        m_workspace->setDropTarget(drag.merge);
        if (!drag.merge)
            drag.split = workspace::PaneDropTarget::hitTest(m_workspace->panesByWindowOrder(),
                                                            global);
        m_workspace->setSplitTarget(drag.split);
    }
    drag.tearing = tabstrip::dragTears(count, translation.y(), drag.merge || drag.split);
    updateGhost(global);
    drag.destination =
        tabstrip::dragDestination(drag.source, translation.x(), m_tabWidth, count);
    placeItems();
}

void TabBar::updateGhost(const QPointF &global)
{
    const auto title = m_drag ? titleOf(m_drag->id) : std::nullopt;
    // Over another strip the ghost stays hidden, as that strip already shows a placeholder for the
    // tab.
    if (m_drag && m_drag->tearing && !m_drag->merge && title)
        m_ghost.show(*title, int(std::max(tabstrip::idealTabWidth, tabstrip::ghostMinWidth)),
                     global.toPoint());
    else
        m_ghost.hide();
}

void TabBar::finishDrag()
{
    releaseMouse();
    setMouseTracking(false);
    m_press.reset();
    if (!m_drag) {
        // A click: the tab it chose is shown whole now that nothing can be dragged.
        revealActiveTab();
        return;
    }
    // Takes the drag out of the bar before the cleanup, which must find none, and keeps its result
    // for the callbacks below.
    const TabStrip::Drag drag = *std::exchange(m_drag, std::nullopt);
    clearDragState();
    // Last: a move may take this bar (and its pane) away.
    const Callbacks callbacks = m_callbacks;
    // Runs from the copied callbacks, and nothing after the switch touches a member, so a bar
    // deleted by its own callback is not used again.
    switch (tabstrip::dragRelease(drag)) {
    case tabstrip::DragRelease::merge:
        if (callbacks.onMerge)
            callbacks.onMerge(drag.id, drag.merge->pane, drag.merge->index);
        break;
    case tabstrip::DragRelease::split:
        if (callbacks.onSplit)
            callbacks.onSplit(drag.id, *drag.split);
        break;
    case tabstrip::DragRelease::tearOut:
        if (callbacks.onTearOut)
            callbacks.onTearOut(drag.id);
        break;
    case tabstrip::DragRelease::reorder:
        if (callbacks.onReorder)
            callbacks.onReorder(drag.source, drag.destination);
        break;
    case tabstrip::DragRelease::nothing:
        break;
    }
}

// Call it only with m_drag already empty, as both callers do. Otherwise placeItems() would keep
// the tabs at their drag offsets and the separators would stay hidden.
void TabBar::clearDragState()
{
    m_ghost.hide();
    m_strip->setScrollLocked(false);
    if (m_workspace) {
        m_workspace->setDropTarget(std::nullopt);
        m_workspace->setSplitTarget(std::nullopt);
    }
    placeItems();
    m_row->update();
}

// May be called at any time: with neither press nor drag it changes nothing. It runs none of the
// callbacks.
void TabBar::cancelDrag()
{
    // The grab may have passed to another widget by now, and only the bar's own is released.
    if (m_press && QWidget::mouseGrabber() == this)
        releaseMouse();
    if (m_press)
        setMouseTracking(false);
    m_press.reset();
    if (!m_drag)
        return;
    m_drag.reset();
    clearDragState();
}

void TabBar::refreshIncoming()
{
    const auto incoming = incomingDrop();
    if (incoming) {
        // An item gets its title on construction, so a different title means a new placeholder;
        // otherwise the same one is moved along.
        if (m_placeholder && m_placeholder->title() != incoming->title) {
            delete m_placeholder;
            m_placeholder = nullptr;
        }
        if (!m_placeholder) {
            m_placeholder = new TabBarItem(incoming->title, true, false, m_row);
            m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_placeholder->setFixedSize(int(std::lround(pitch())), int(tabstrip::barHeight));
        }
        // The placeholder follows the pointer through localX, while the gap that opens among the
        // tabs follows the target's index.
        m_placeholder->move(
            int(std::lround(tabstrip::placeholderShift(incoming->localX, m_tabWidth))),
            0);
        m_placeholder->show();
        m_placeholder->raise();
    } else if (m_placeholder) {
        delete m_placeholder;
        m_placeholder = nullptr;
    }
    // Needed on both paths, since the row grows by one tab when a target arrives and shrinks again
    // when it leaves.
    layoutRow();
}

void TabBar::placeItems()
{
    const auto incoming = incomingDrop();
    const std::optional<qsizetype> incomingIndex =
        incoming ? std::optional<qsizetype>(incoming->index) : std::nullopt;
    const auto dragKey = m_drag ? std::optional(std::pair(m_drag->destination, m_drag->tearing))
                                : std::nullopt;
    // Tabs slide only when the drag or incoming slot changed. Moves within one slot keep the key,
    // for example (2, false), and a plain resize or rebuild puts the tabs in place at once.
    const bool slide = dragKey != m_placedDrag || incomingIndex != m_placedIncoming;
    m_placedDrag = dragKey;
    m_placedIncoming = incomingIndex;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        TabBarItem *item = m_items[i];
        const QPointF offset = tabstrip::dragOffset(i, m_drag, incomingIndex, m_tabWidth);
        // Each position is rounded from the full product, so errors do not add up along the row:
        // at a pitch of 160.5, index 3 lands at lround(481.5) = 482.
        const QPoint target(int(std::lround(pitch() * qreal(i) + offset.x())),
                            int(std::lround(offset.y())));
        // The slide is a child of its item and deletes itself when it ends, so this finds the one
        // still running or null.
        auto *running = item->findChild<QPropertyAnimation *>();
        const bool dragged = m_drag && i == m_drag->source;
        if (dragged) {
            // The dragged tab follows the pointer at once, above its neighbours.
            delete running;
            item->move(target);
            item->raise();
            continue;
        }
        // A slide already heading for this target runs on; starting it again at every pointer move
        // would keep it from arriving.
        if (running && running->endValue().toPoint() == target)
            continue;
        // A slide towards an old target must go first, or it would keep overwriting the position
        // set below.
        delete running;
        if (!slide || !item->isVisible() || item->pos() == target) {
            item->move(target);
            continue;
        }
        auto *animation = new QPropertyAnimation(item, "pos", item);
        animation->setDuration(tabstrip::dragAnimationMs);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        // No start value is set, so the slide begins wherever the tab is now, also when it was
        // interrupted halfway.
        animation->setEndValue(target);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Raising the dragged tab or adding new items can cover the placeholder, so it is put back on
    // top.
    if (m_placeholder)
        m_placeholder->raise();
}

} // namespace quorlin::ui::window

