/*
 * Shows one pane as a tab bar slot above a caption with the active tab's title, and ties it to the
 * shared workspace. Group changes refresh the caption, while bus events either ask to close the
 * active tab or move tabs off deleted sources. Closing runs through requestClose, which goes
 * straight to the workspace or first opens a confirmation whose answer leads to discardAndClose.
 * Show, move, resize and reparent events feed reportRect, which sends the pane's rectangle in
 * window coordinates to the workspace; the split target coming back from there places the drop
 * zone.
 */
#include "ui/window/paneview.h"

#include "capture/composerdrafts.h"
#include "capture/memocomposermodel.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"
#include "workspace/apptab.h"
#include "workspace/deletedroutes.h"
#include "workspace/panetabs.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorlin::ui::window {
namespace {

// An accent fill with an outline; takes no clicks, so the drop still reaches the pane.
class SplitDropZone : public QWidget {
public:
    explicit SplitDropZone(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("splitDropZone"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(design::AppTheme::accentOutline().current(), 1));
        painter.setBrush(design::AppTheme::accentSoftFill().current());
        // A 1-pixel pen centred on 4.5 fills exactly the pixel from 4 to 5, so antialiasing
        // doesn't smear the outline over two.
        painter.drawRoundedRect(QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5), 8, 8);
    }
};

} // namespace

const QString PaneView::discardTitle = QStringLiteral("작성 중인 메모를 버릴까요?");
const QString PaneView::discardButtonText = QStringLiteral("버리기");
const QString PaneView::keepWritingButtonText = QStringLiteral("계속 쓰기");

// Both tabs and space may be null: the connections that need them are skipped, and the later
// handlers check again before using them.
PaneView::PaneView(workspace::WindowTabs *tabs, workspace::Workspace *space,
                   const workspace::WindowId &windowId, const workspace::PaneId &pane,
                   QWidget *parent)
    : QWidget(parent), m_tabs(tabs), m_space(space), m_windowId(windowId), m_pane(pane)
{
    setObjectName(QStringLiteral("paneView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabBarSlot = new QWidget(this);
    m_tabBarSlot->setObjectName(QStringLiteral("tabBarSlot"));
    auto *slotColumn = new QVBoxLayout(m_tabBarSlot);
    slotColumn->setContentsMargins(0, 0, 0, 0);
    slotColumn->setSpacing(0);
    column->addWidget(m_tabBarSlot);
    m_placeholder = new QLabel(this);
    m_placeholder->setObjectName(QStringLiteral("routePlaceholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setWordWrap(true);
    m_placeholder->setFont(design::designFont(15));
    column->addWidget(m_placeholder, 1);

    // Only groupChanged keeps the caption current, so the constructor ends with a refresh of its
    // own for the tabs already in the group.
    if (workspace::PaneTabs *paneTabs = m_tabs ? m_tabs->paneTabs(m_pane) : nullptr)
        connect(paneTabs, &workspace::PaneTabs::groupChanged, this, &PaneView::refreshContent);
    m_dropZone = new SplitDropZone(this);
    m_dropZone->hide();
    if (m_space)
        connect(m_space, &workspace::Workspace::splitTargetChanged, this, &PaneView::placeDropZone);
    // The bus is shared by all panes, so posted sorts out by event name and pane state what
    // concerns this one.
    connect(&platform::EventBus::instance(), &platform::EventBus::posted, this, &PaneView::posted);
    if (m_tabs)
        connect(m_tabs, &workspace::WindowTabs::activePaneChanged, this,
                qOverload<>(&QWidget::update));
    refreshContent();
}

// Without a group or an active tab the caption becomes empty, so no title of a closed tab stays
// behind.
void PaneView::refreshContent()
{
    workspace::PaneTabs *paneTabs = m_tabs ? m_tabs->paneTabs(m_pane) : nullptr;
    const auto tab = paneTabs ? paneTabs->group().activeTab() : std::nullopt;
    m_placeholder->setText(tab ? tab->title : QString());
    m_placeholder->setAccessibleName(m_placeholder->text());
}

void PaneView::posted(const QString &name, const QVariantMap &, const QVariant &object)
{
    // Every pane of every window moves its own tabs off deleted memos and conversations.
    workspace::PaneTabs *paneTabs = m_tabs ? m_tabs->paneTabs(m_pane) : nullptr;
    if (!paneTabs)
        return;
    if (name == events::closeTab) {
        // Only the active pane of the active window, and never under the settings page (which
        // disables the panes).
        if (!isEnabled() || !isActiveWindow() || m_tabs->activePane() != m_pane)
            return;
        // With no active tab a fresh id stands in; it matches no tab, so requestClose finds no
        // draft to ask about.
        const std::optional<QUuid> active = paneTabs->group().activeId;
        requestClose(active.value_or(QUuid::createUuid()));
    } else if (name == events::sourceDeleted)
        workspace::rewriteDeletedSources(*paneTabs, object);
    else if (name == events::conversationDeleted)
        workspace::rewriteDeletedConversations(*paneTabs, object);
}

void PaneView::requestClose(const QUuid &tab)
{
    workspace::PaneTabs *paneTabs = m_tabs ? m_tabs->paneTabs(m_pane) : nullptr;
    if (!paneTabs || !m_space)
        return;
    // A tab that isn't in this group gives a negative index and takes the home route, which is not
    // a compose route, so no question is asked.
    const qsizetype index = paneTabs->group().indexOf(tab);
    const workspace::AppRoute route =
        index >= 0 ? paneTabs->group().tabs.at(index).route : workspace::AppRoute::home();
    const bool unsaved = route.kind() == workspace::AppRoute::Kind::compose
                         && m_space->composerDrafts().hasContent(route.text());
    if (!unsaved) {
        closeTab(tab);
        return;
    }
    // Set before the check for an open box: a second request while the question is up doesn't
    // stack another box but makes its answer apply to the newer tab.
    m_pendingClose = tab;
    if (m_confirm)
        return;
    m_confirm = new QMessageBox(QMessageBox::Warning, discardTitle, discardTitle,
                                QMessageBox::NoButton, this);
    m_confirm->setInformativeText(capture::MemoComposerModel::discardMessage);
    // Closing the box deletes it, and m_confirm then reads null, which lets the next request build
    // a new one.
    m_confirm->setAttribute(Qt::WA_DeleteOnClose);
    m_confirm->setWindowModality(Qt::WindowModal);
    QPushButton *discard = m_confirm->addButton(discardButtonText, QMessageBox::DestructiveRole);
    m_confirm->addButton(keepWritingButtonText, QMessageBox::RejectRole);
    connect(m_confirm, &QMessageBox::buttonClicked, this, [this, discard](QAbstractButton *button) {
        if (button == discard)
            discardAndClose();
    });
    // Any other way out keeps the tab.
    connect(m_confirm, &QObject::destroyed, this, [this] { m_pendingClose.reset(); });
    // open() returns at once, so the answer arrives later through buttonClicked; the tab stays
    // open until then.
    m_confirm->open();
}

QMessageBox *PaneView::closeConfirmation() const { return m_confirm.data(); }

void PaneView::discardAndClose()
{
    // Taking the id out while clearing it means one answer can close at most one tab.
    const std::optional<QUuid> tab = std::exchange(m_pendingClose, std::nullopt);
    workspace::PaneTabs *paneTabs = m_tabs ? m_tabs->paneTabs(m_pane) : nullptr;
    if (!tab || !paneTabs || !m_space)
        return;
    // The draft goes first, so that nothing can save it again for a tab that is closing.
    const qsizetype index = paneTabs->group().indexOf(*tab);
    // The tab is looked up again because the group may have changed while the box was open; a
    // draft is removed only if the tab is still here and still on a compose route.
    if (index >= 0) {
        const workspace::AppRoute &route = paneTabs->group().tabs.at(index).route;
        if (route.kind() == workspace::AppRoute::Kind::compose)
            m_space->composerDrafts().removeDraft(route.text());
    }
    closeTab(*tab);
}

// Relies on its callers for the null check: requestClose and discardAndClose both return early
// without a workspace.
void PaneView::closeTab(const QUuid &tab)
{
    m_space->closeTab(tab, m_windowId, m_pane);
}

// Runs on each change of the split target and on resize, since the half is computed from the
// current size. A target in another pane, or one without an edge, hides the zone.
void PaneView::placeDropZone()
{
    const auto target = m_space ? m_space->splitTarget() : std::nullopt;
    if (!target || target->pane != m_pane || !target->edge) {
        m_dropZone->hide();
        return;
    }
    const QRect whole = rect();
    QRect half = whole;
    // Integer halves keep both sides equal: at width 101 leading covers x 0 to 49 and trailing 51
    // to 100, leaving the middle column free.
    switch (*target->edge) {
    case workspace::SplitEdge::leading: half.setWidth(whole.width() / 2); break;
    case workspace::SplitEdge::trailing: half.setLeft(whole.width() - whole.width() / 2); break;
    case workspace::SplitEdge::top: half.setHeight(whole.height() / 2); break;
    case workspace::SplitEdge::bottom: half.setTop(whole.height() - whole.height() / 2); break;
    }
    m_dropZone->setGeometry(half);
    // Raised on each placement so that sibling widgets of the pane can't cover the mark.
    m_dropZone->raise();
    m_dropZone->show();
}

void PaneView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), design::AppTheme::surface.current());
}

void PaneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeDropZone();
    reportRect();
}

void PaneView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    reportRect();
}

// A hidden pane reports nothing, so showing it has to catch up; the window is learnt first because
// a new one clears the last reported rectangle.
void PaneView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
    reportRect();
}

bool PaneView::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        watchWindow();
        reportRect();
    }
    return QWidget::event(event);
}

// Does nothing while the pane is itself top-level, as there is no window around it to watch.
void PaneView::watchWindow()
{
    // Learnt once per window: again only when the pane moved to another top-level window.
    QWidget *top = window();
    if (top == m_window || top == this)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = top;
    // The old rectangle was measured in the previous window, so it is cleared; otherwise equal
    // coordinates in the new one would go unreported.
    m_reported = QRect();
    m_window->installEventFilter(this);
}

bool PaneView::eventFilter(QObject *watched, QEvent *event)
{
    // The workspace forgets a closed window's panes; should the window come back (the main
    // window is only hidden), its panes report afresh even where nothing moved.
    if (watched == m_window && event->type() == QEvent::Close)
        m_reported = QRect();
    // The filter only observes: the base implementation returns false, so the window still handles
    // its own events.
    return QWidget::eventFilter(watched, event);
}

void PaneView::reportRect()
{
    if (!m_space || !isVisible() || window() == this)
        return;
    // A pane of 600 × 400 placed at (200, 40) in its window yields that origin with that size,
    // however deeply it is nested.
    const QRect inWindow(mapTo(window(), QPoint(0, 0)), size());
    if (inWindow == m_reported)
        return;
    // Stored before the call, so a nested reportRect with unchanged geometry stops at the
    // comparison above.
    m_reported = inWindow;
    m_space->setContentRect(QRectF(inWindow), m_pane);
}

} // namespace quorlin::ui::window
