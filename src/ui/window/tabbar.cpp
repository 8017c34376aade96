/*
 * Builds and draws one pane's tab bar, and turns clicks, drops and scrolling into callbacks and
 * workspace calls. setTabs replaces all items, then layoutRow places them, chooses between the
 * inline and the pinned new-tab button, and ends in reportGeometry. That tells the workspace where
 * the bar and its tabs lie, which it needs to answer questions about insertion slots and empty
 * space, so scrolling, moving and resizing report again. The bar does not edit the tab list
 * itself: a selection or close goes out by id, and the result comes back through setTabs.
 */
#include "ui/window/tabbar.h"

#include "app/shortcutcatalogue.h"
#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"
#include "ui/design/quorliniconbutton.h"
#include "ui/window/tabstriprules.h"
#include "workspace/windowtabs.h"
#include "workspace/workspace.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace quorlin::ui::window {

using design::AppTheme;
using workspace::NavigationHistory;

namespace {

// Distance between the left edges of neighbouring tabs: tab i starts at pitch × i. Layout,
// separators and the reported geometry share it and must agree.
constexpr qreal pitch = tabstrip::idealTabWidth + tabstrip::separatorWidth;
constexpr int closeSize = 16;
constexpr int titleLeading = 18;  // 12 + 6
constexpr int closeTrailing = 12; // 6 + 6
constexpr int titleGap = 12;      // spacing 6, spacer at least 6

// The tab's close button: an "xmark" 10 points wide in a 16 × 16 slot with a hover fill.
class TabCloseButton : public QAbstractButton {
public:
    explicit TabCloseButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(closeSize, closeSize);
        setCursor(Qt::PointingHandCursor);
        // Without a focus policy of its own, a click here leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        setToolTip(app::ShortcutCatalogue::hint(QStringLiteral("탭 닫기"),
                                                app::ShortcutCatalogue::closeTab()));
        setAccessibleName(QStringLiteral("탭 닫기"));
        // Makes Qt repaint the button on enter and leave; the fill in paintEvent depends on that,
        // since it reads underMouse() only while painting.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::hoverFill.current());
            painter.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        QPen pen(AppTheme::textSecondary.current(), 1.4);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Leaves a 7 × 7 square, from 4.5 to 11.5 on both axes, whose diagonals form the cross.
        const QRectF mark = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
        painter.drawLine(mark.topLeft(), mark.bottomRight());
        painter.drawLine(mark.topRight(), mark.bottomLeft());
    }
};

// The drop insertion marker: a 3 × 24 accent capsule above the tabs, taking no mouse events.
class DropMarker : public QWidget {
public:
    explicit DropMarker(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(3, 24);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::accent().toColor());
        painter.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
    }
};

} // namespace

TabBarItem::TabBarItem(const QString &title, bool isActive, bool canClose, QWidget *parent)
    : QWidget(parent), m_title(title), m_active(isActive), m_canClose(canClose)
{
    setAttribute(Qt::WA_Hover);
    // Set before the close button is placed, because its position is worked out from width().
    setFixedSize(sizeHint());
    setAccessibleName(title);
    m_close = new TabCloseButton(this);
    m_close->move(width() - closeTrailing - closeSize,
                  int(tabstrip::itemTopPadding) + (int(tabstrip::itemHeight) - closeSize) / 2);
    connect(m_close, &QAbstractButton::clicked, this, &TabBarItem::closeRequested);
    refreshClose();
}

QSize TabBarItem::sizeHint() const
{
    return {int(tabstrip::tabWidth()), int(tabstrip::barHeight)};
}

QRect TabBarItem::titleRect() const
{
    // The button's room is kept even while the button is hidden, so the title does not shift on
    // hover. In an item 200 wide the button starts at 172 and the title runs from 18 to 160.
    const int right = width() - closeTrailing - closeSize - titleGap;
    return {titleLeading, int(tabstrip::itemTopPadding), right - titleLeading,
            int(tabstrip::itemHeight)};
}

QFont TabBarItem::titleFont() const
{
    return design::designFont(13, m_active ? AppTheme::emphasisWeight : AppTheme::bodyWeight);
}

QColor TabBarItem::titleColor() const
{
    return m_active ? AppTheme::textPrimary.current() : AppTheme::textSecondary.current();
}

void TabBarItem::refreshClose()
{
    // The active tab shows its button without hover; a tab that cannot close does not show it at
    // all.
    m_close->setVisible(m_canClose && (m_hovering || m_active));
}

void TabBarItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face(0, tabstrip::itemTopPadding, width(), tabstrip::itemHeight);
    // Active wins over hovering, so the active tab looks the same under the pointer.
    if (m_active) {
        painter.fillPath(tabstrip::tabShape(face.size()).translated(face.topLeft()),
                         AppTheme::surface.current());
    } else if (m_hovering) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::selectedFill.current());
        painter.drawRoundedRect(face.adjusted(6, 0, -6, -3), 7, 7);
    }
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(titleColor());
    const QRect text = titleRect();
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(m_title, Qt::ElideRight, text.width()));
}

void TabBarItem::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    refreshClose();
    update();
    QWidget::enterEvent(event);
}

void TabBarItem::leaveEvent(QEvent *event)
{
    m_hovering = false;
    refreshClose();
    update();
    QWidget::leaveEvent(event);
}

void TabBarItem::mousePressEvent(QMouseEvent *event)
{
    // Selection happens on the press, not the release. The handler may rebuild the tabs through
    // setTabs, which defers deleting this item, so the event can still be accepted afterwards.
    // Accepting every button keeps the press from reaching the bar.
    if (event->button() == Qt::LeftButton)
        Q_EMIT selected();
    event->accept();
}

void TabBarItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on a tab is a second press on it, never the bar's maximize.
    event->accept();
}

TabStrip::TabStrip(QWidget *parent) : QScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // The row keeps the width layoutRow gives it; a resizable widget would be stretched to the
    // viewport instead.
    setWidgetResizable(false);
    setFixedHeight(int(tabstrip::barHeight));
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

void TabStrip::wheelEvent(QWheelEvent *event)
{
    // Without scrollbars the wheel is the only way along the row: either axis moves it sideways.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 4
                                                      : event->pixelDelta();
    // The horizontal axis wins when both moved. One ordinary wheel notch of 120 becomes 30 pixels;
    // turned towards the user it is -30, which raises the scroll value by 30. The scroll bar
    // clamps at its ends, and the event is accepted there too.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
    event->accept();
}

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

    // Without a workspace or a matching window the bar still works, but gets no history buttons.
    workspace::WindowTabs *tabs = m_workspace ? m_workspace->window(m_window) : nullptr;
    // Created even when there are no history buttons, so that setSidebarToggle has a place to
    // insert into.
    if (showsNavigation) {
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
        // The window is looked up again by id at each click, so a window that has gone since is
        // simply skipped.
        connect(m_back, &QAbstractButton::clicked, this, [this] {
            if (auto *w = m_workspace->window(m_window))
                w->goBack();
        });
        connect(m_forward, &QAbstractButton::clicked, this, [this] {
            if (auto *w = m_workspace->window(m_window))
                w->goForward();
        });
        connect(tabs, &workspace::WindowTabs::historyChanged, this, &TabBar::refreshHistory);
        // Sets the first enabled state; later ones follow historyChanged.
        refreshHistory();
    }

    m_strip = new TabStrip(this);
    m_row = new QWidget;
    m_row->installEventFilter(this);
    m_strip->setWidget(m_row);
    row->addWidget(m_strip, 1);
    // Scrolling moves the tabs within the window without moving the bar, so the workspace must be
    // told the new origin.
    connect(m_strip->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TabBar::reportGeometry);

    const QString newHelp = app::ShortcutCatalogue::hint(QStringLiteral("새 탭"),
                                                         app::ShortcutCatalogue::newTab());
    // Makes one button for the row and one for the pin, so layoutRow only switches visibility and
    // never reparents. The helper captures by reference and is used only inside this constructor;
    // the click handlers capture just this.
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
    pin->installEventFilter(this);
    // One less than the bar's height leaves the bottom pixel row, where the border is drawn,
    // uncovered.
    pin->resize(int(tabstrip::newTabWidth), int(tabstrip::barHeight) - 1);
    m_newPinned = makeNew(pin);
    m_newPinned->move((pin->width() - m_newPinned->sizeHint().width()) / 2,
                      (pin->height() - m_newPinned->sizeHint().height()) / 2);
    pin->hide();
    // Comes last because it uses the strip, the row and both new-tab buttons.
    layoutRow();
}

void TabBar::setSidebarToggle(QWidget *toggle)
{
    // Without the leading area the call does nothing and the toggle keeps its parent. Otherwise
    // the slot's layout takes it as a child of the slot.
    if (!m_leading || !toggle)
        return;
    // 4 of room after the toggle, as after the history buttons.
    auto *slot = new QWidget(m_leading);
    auto *padding = new QHBoxLayout(slot);
    padding->setContentsMargins(0, 0, 4, 0);
    padding->addWidget(toggle);
    static_cast<QHBoxLayout *>(m_leading->layout())->insertWidget(0, slot);
    // Applies the new leading width now, since layoutRow reads the strip's width straight away.
    layout()->activate();
    layoutRow();
}

void TabBar::refreshHistory()
{
    workspace::WindowTabs *tabs = m_workspace ? m_workspace->window(m_window) : nullptr;
    if (!tabs || !m_back)
        return;
    // Holds the raw tabs pointer, so it is used only within this call.
    const NavigationHistory::Predicate replayable = [tabs](const auto &entry) {
        return tabs->canReplay(entry);
    };
    m_back->setEnabled(tabs->history().canGoBack(replayable));
    m_forward->setEnabled(tabs->history().canGoForward(replayable));
}

void TabBar::setTabs(const QList<workspace::AppTab> &tabs, const QUuid &activeId,
                     bool canCloseLastTab)
{
    // Later: the new tabs usually come from a click on one of the old ones, still on the stack.
    for (TabBarItem *old : std::as_const(m_items)) {
        // Hidden at once, because deletion waits for the event loop and the old tabs would
        // otherwise stay on screen under the new ones. Disconnecting stops a late signal from
        // calling back for a replaced item.
        old->hide();
        old->disconnect(this);
        old->deleteLater();
    }
    m_items.clear();
    // Stays empty when no tab carries activeId.
    m_activeIndex.reset();
    const bool closable = tabstrip::canClose(tabs.size(), canCloseLastTab);
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        const workspace::AppTab &tab = tabs[i];
        const bool active = tab.id == activeId;
        if (active)
            m_activeIndex = i;
        auto *item = new TabBarItem(tab.title, active, closable, m_row);
        // The handlers capture the id, not the index, so they still name the right tab whatever
        // its position.
        const QUuid id = tab.id;
        connect(item, &TabBarItem::selected, this, [this, id] {
            if (m_callbacks.onSelect)
                m_callbacks.onSelect(id);
        });
        connect(item, &TabBarItem::closeRequested, this, [this, id] {
            if (m_callbacks.onClose)
                m_callbacks.onClose(id);
        });
        // A child added to a parent that is already visible stays hidden until it is shown.
        item->show();
        m_items.append(item);
    }
    layoutRow();
}

bool TabBar::separatorShown(qsizetype index) const
{
    return tabstrip::separatorVisible(index, m_items.size(), m_activeIndex, false);
}

void TabBar::layoutRow()
{
    const qsizetype count = m_items.size();
    // Each position is rounded from the product, so rounding errors do not add up: with a pitch of
    // 180.5 the tabs start at 0, 181 and 361, where adding a rounded pitch would give 362.
    for (qsizetype i = 0; i < count; ++i)
        m_items[i]->move(int(std::lround(pitch * qreal(i))), 0);
    const qreal tabsWidth = pitch * qreal(count);
    // The new-tab room counts in both states, so switching between inline and pinned does not
    // change the width that decided the switch.
    const qreal content = tabsWidth + tabstrip::newTabWidth;
    const int visible = m_strip->viewport()->width();
    m_overflowing = tabstrip::overflows(content, visible);
    // Inline the button follows the last tab; pinned, the row keeps 40 of room under it.
    m_newInline->setVisible(!m_overflowing);
    const QSize hint = m_newInline->sizeHint();
    m_newInline->move(int(std::lround(tabsWidth)) + (int(tabstrip::newTabWidth) - hint.width()) / 2,
                      (int(tabstrip::barHeight) - hint.height()) / 2);
    // Rounded up so that a fractional width does not cut off the end of the row.
    m_row->resize(int(std::ceil(content)), int(tabstrip::barHeight));
    QWidget *pin = m_newPinned->parentWidget();
    pin->setVisible(m_overflowing);
    if (m_overflowing) {
        const QRect strip = m_strip->geometry();
        // QRect::right() is the last pixel inside, hence the + 1. A strip at 100 and 300 wide has
        // right() 399, so a pin 40 wide starts at 360 and ends flush with the strip.
        pin->move(strip.right() + 1 - pin->width(), strip.top());
        pin->raise();
    }
    // The separators depend on the tab count and the active index, which can change while the row
    // keeps its size and so gets no repaint of its own.
    m_row->update();
    reportGeometry();
}

void TabBar::reportGeometry()
{
    if (!m_workspace)
        return;
    QWidget *top = window();
    // Both rectangles are in window coordinates. The first is the whole bar; the second covers the
    // tabs alone, without the new-tab button.
    m_workspace->setBarRect(QRectF(mapTo(top, QPoint(0, 0)), QSizeF(size())), m_pane);
    // Includes the scroll offset: a row that starts at 60 lies at -40 after scrolling by 100.
    const QPointF tabsOrigin = m_row->mapTo(top, QPoint(0, 0));
    m_workspace->updateStrip(m_pane,
                             QRectF(tabsOrigin, QSizeF(pitch * qreal(m_items.size()),
                                                       tabstrip::barHeight)),
                             tabstrip::idealTabWidth, m_items.size());
}

QSize TabBar::sizeHint() const
{
    // Independent of the number of tabs, so opening one does not make the surrounding layout grow.
    return {400, int(tabstrip::barHeight)};
}

QSize TabBar::minimumSizeHint() const
{
    // Lets the bar shrink well below the width of its tabs, which then scroll.
    return {int(tabstrip::newTabWidth * 2), int(tabstrip::barHeight)};
}

void TabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::chrome.current());
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), AppTheme::border.current());
}

bool TabBar::eventFilter(QObject *watched, QEvent *event)
{
    // The ancestors are only observed: returning false lets them handle their own move or resize.
    // The row is excluded because layoutRow resizes it and reports by itself.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        watched != m_row && watched->isWidgetType() &&
        m_ancestors.contains(static_cast<QWidget *>(watched))) {
        reportGeometry();
        return false;
    }
    if (event->type() == QEvent::Paint && watched == m_row) {
        QPainter painter(m_row);
        // Separator i starts where tab i ends. The items are children of the row and paint after
        // it, so they lie above the separators.
        for (qsizetype i = 0; i < m_items.size(); ++i)
            if (separatorShown(i))
                painter.fillRect(QRectF(pitch * qreal(i) + tabstrip::idealTabWidth,
                                        (tabstrip::barHeight - tabstrip::separatorHeight) / 2,
                                        tabstrip::separatorWidth, tabstrip::separatorHeight),
                                 AppTheme::border.current());
        return true;
    }
    if (event->type() == QEvent::Paint && watched == m_newPinned->parentWidget()) {
        // The fill hides the tabs that scroll beneath the pinned button. Returning true replaces
        // the widget's own painting, as for the row.
        QPainter(m_newPinned->parentWidget())
            .fillRect(m_newPinned->parentWidget()->rect(), AppTheme::chrome.current());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The strip gets its new width only when the layout runs; without this, layoutRow would judge
    // overflow by the old one.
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
    // The chain above may have changed since construction. A ParentChange event tells only of the
    // bar's own parent, so the watch list is rebuilt on each show.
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
    // An ancestor may have been destroyed since it was added; its QPointer is then null and there
    // is nothing to remove.
    for (const QPointer<QWidget> &old : std::as_const(m_ancestors))
        if (old)
            old->removeEventFilter(this);
    m_ancestors.clear();
    // Stops below the window itself: the reported rectangles are relative to it, so its own
    // movement does not change them.
    for (QWidget *above = parentWidget(); above && !above->isWindow();
         above = above->parentWidget()) {
        above->installEventFilter(this);
        m_ancestors.append(above);
    }
}

void TabBar::setMarker(std::optional<qreal> x)
{
    // Drag moves arrive far more often than the slot changes, so an unchanged x costs nothing.
    if (m_markerX == x)
        return;
    m_markerX = x;
    // Created on the first call that changes the position, as many bars never see a drag.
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
    // Without a slot the drag stays accepted and only the marker is hidden.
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
    // Set on each move whatever the source proposes, so the source sees a copy and not a move.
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
    // Comes before the early returns because no leave event follows a drop, and the marker would
    // otherwise stay.
    setMarker(std::nullopt);
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Read before the callback runs, since opening the items may rebuild the tabs and shift the
    // slots.
    const auto slot = m_workspace ? m_workspace->insertionPoint(m_pane, event->position().x())
                                  : std::nullopt;
    // Several dragged items arrive as one text, one item a line.
    const QStringList texts = event->mimeData()->text().split(QLatin1Char('\n'));
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const auto payloads = tabstrip::droppedPayloads(texts);
    // A text without any usable payload opens nothing, though the drop has already been accepted.
    if (payloads.isEmpty() || !m_callbacks.onOpenDropped)
        return;
    // An empty index leaves the choice of position to the callback.
    m_callbacks.onOpenDropped(payloads,
                              slot ? std::optional<qsizetype>(slot->index) : std::nullopt);
}

// Tabs accept their own double clicks, so this sees only clicks elsewhere. The x is mapped to
// window coordinates to match what reportGeometry sent, and isPastTabs rules out the area before
// the end of the tabs.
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
