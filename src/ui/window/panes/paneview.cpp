#include "ui/window/panes/paneview.h"

#include "app/appstate.h"
#include "app/notefolderstore.h"
#include "capture/composerdrafts.h"
#include "platform/appcommands.h"
#include "platform/storedchanges.h"
#include "ui/capture/memocomposermodel.h"
#include "ui/design/theme/apptheme.h"
#include "ui/window/panes/panefindhost.h"
#include "ui/window/panes/panestripactions.h"
#include "ui/window/screens/recordingstubscreen.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/window/panes/splitdropzone.h"
#include "ui/window/tabs/tabbar.h"
#include "workspace/apptab.h"
#include "workspace/deletedroutes.h"
#include "workspace/foldertabfollow.h"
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

const QString PaneView::discardTitle = QStringLiteral("작성 중인 메모를 버릴까요?");
const QString PaneView::discardButtonText = QStringLiteral("버리기");
const QString PaneView::keepWritingButtonText = QStringLiteral("계속 쓰기");

PaneView::PaneView(workspace::WindowTabs *tabs, workspace::Workspace *space,
                   const workspace::WindowId &windowId, const workspace::PaneId &pane,
                   QWidget *parent, PaneServices services)
    : QWidget(parent), m_tabs(tabs), m_space(space), m_windowId(windowId), m_pane(pane),
      m_services(std::move(services))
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

    PaneStripActions::Setup strip;
    strip.workspace = m_space;
    strip.windowId = m_windowId;
    strip.pane = m_pane;
    strip.appState = m_services.appState;
    strip.lookups = m_services.lookups;
    strip.hostWindow = [this] { return window(); };
    strip.openWindow = m_services.openWindow;
    m_actions = std::make_unique<PaneStripActions>(std::move(strip));

    RoutedContent::Setup content;
    content.tabs = m_tabs;
    content.workspace = m_space;
    content.windowId = m_windowId;
    content.pane = m_pane;
    content.appState = m_services.appState;
    content.handOver = m_services.handOver;
    content.screens = m_services.screens;
    content.showToast = m_services.showToast;
    content.requestClose = [this](const QUuid &tab) { requestClose(tab); };
    content.routes = m_services.routes;
    m_content = new RoutedContent(std::move(content), this);
    column->addWidget(m_content, 1);
    m_content->installEventFilter(this);
    // The find commands reach only the active pane of the active window, never under the
    // settings page (which disables the panes).
    m_findHost = new PaneFindHost(this, m_content, [this] {
        return isEnabled() && isActiveWindow() && m_tabs && m_tabs->activePane() == m_pane;
    });

    if (workspace::PaneTabs *paneTabs = m_tabs ? m_tabs->paneTabs(m_pane) : nullptr) {
        connect(paneTabs, &workspace::PaneTabs::groupChanged, this, &PaneView::refreshTabBar);
        // Library tabs on a folder follow its renames and moves, and show all memos once it is
        // gone; every pane of every window follows its own tabs.
        if (app::AppState *state = m_services.appState) {
            QPointer<app::NoteFolderStore> folders = &state->noteFolders();
            new workspace::FolderTabFollow(
                *paneTabs, [folders] { return folders ? folders->folders() : QStringList(); }, this);
        }
    }
    if (m_tabs) {
        // Only the window's first pane carries the back and forward buttons.
        connect(m_tabs, &workspace::WindowTabs::treeChanged, this, &PaneView::mountTabBar);
        connect(m_tabs, &workspace::WindowTabs::panesChanged, this, &PaneView::refreshTabBar);
    }
    m_dropZone = new SplitDropZone(this);
    m_dropZone->hide();
    if (m_space)
        connect(m_space, &workspace::Workspace::splitTargetChanged, this, &PaneView::placeDropZone);
    // Every pane of every window moves its own tabs off deleted memos and conversations.
    platform::StoredChanges &changes = platform::StoredChanges::instance();
    connect(&changes, &platform::StoredChanges::sourcesDeleted, this, [this](const QStringList &ids) {
        if (workspace::PaneTabs *paneTabs = m_tabs ? m_tabs->paneTabs(m_pane) : nullptr)
            workspace::rewriteDeletedSources(*paneTabs, QVariant(ids));
    });
    connect(&changes, &platform::StoredChanges::conversationsDeleted, this, [this](const QStringList &ids) {
        if (workspace::PaneTabs *paneTabs = m_tabs ? m_tabs->paneTabs(m_pane) : nullptr)
            workspace::rewriteDeletedConversations(*paneTabs, QVariant(ids));
    });
    connect(&platform::AppCommands::instance(), &platform::AppCommands::closeTabRequested, this,
            &PaneView::closeActiveTabIfReceiving);
    if (m_tabs)
        connect(m_tabs, &workspace::WindowTabs::activePaneChanged, this,
                qOverload<>(&QWidget::update));
    mountTabBar();
}

PaneView::~PaneView()
{
    // The find host goes before the content it filters and reads: ~QWidget deletes the content
    // first, and the content's own teardown sends it events once its RoutedContent part is gone.
    delete m_findHost;
    m_findHost = nullptr;
}

QLabel *PaneView::placeholder() const
{
    auto *stub = qobject_cast<RecordingStubScreen *>(m_content->screen());
    return stub ? stub->caption() : nullptr;
}

void PaneView::mountTabBar()
{
    if (!m_space || !m_tabs)
        return;
    const QList<workspace::PaneId> leaves = m_tabs->tree().leaves();
    const bool navigation = !leaves.isEmpty() && leaves.first() == m_pane;
    if (m_tabBar && navigation == m_barShowsNavigation)
        return;
    if (m_tabBar) {
        // Later: the change may come from a click inside the old bar.
        m_tabBar->hide();
        std::exchange(m_tabBar, nullptr)->deleteLater();
    }
    TabBar::Callbacks callbacks;
    PaneStripActions *actions = m_actions.get();
    callbacks.onSelect = [actions](const QUuid &tab) { actions->select(tab); };
    callbacks.onClose = [this](const QUuid &tab) { requestClose(tab); };
    callbacks.onNew = [actions] { actions->newTab(); };
    callbacks.onReorder = [actions](qsizetype from, qsizetype to) { actions->reorder(from, to); };
    callbacks.onTearOut = [actions](const QUuid &tab) { actions->tearOut(tab); };
    callbacks.onMerge = [actions](const QUuid &tab, const workspace::PaneId &target, qsizetype index) {
        actions->merge(tab, target, index);
    };
    callbacks.onSplit = [actions](const QUuid &tab, const workspace::PaneDropTarget &target) {
        actions->splitTab(tab, target);
    };
    callbacks.onOpenDropped = [actions](const QList<capture::NoteDrag::Payload> &payloads,
                                        std::optional<qsizetype> index) {
        actions->openDropped(payloads, index);
    };
    m_tabBar = new TabBar(m_space, m_pane, m_windowId, navigation, std::move(callbacks), m_tabBarSlot);
    if (navigation && m_services.makeSidebarToggle)
        m_tabBar->setSidebarToggle(m_services.makeSidebarToggle());
    m_barShowsNavigation = navigation;
    m_tabBarSlot->layout()->addWidget(m_tabBar);
    refreshTabBar();
}

void PaneView::refreshTabBar()
{
    workspace::PaneTabs *paneTabs = m_tabs ? m_tabs->paneTabs(m_pane) : nullptr;
    if (!m_tabBar || !paneTabs)
        return;
    // A freshly made id names no tab when the group has none.
    m_tabBar->setTabs(paneTabs->group().tabs, paneTabs->group().activeId.value_or(QUuid::createUuid()),
                      m_tabs->panes().size() > 1);
}

void PaneView::closeActiveTabIfReceiving()
{
    // Only the active pane of the active window, and never under the settings page (which
    // disables the panes).
    workspace::PaneTabs *paneTabs = m_tabs ? m_tabs->paneTabs(m_pane) : nullptr;
    if (!paneTabs || !isEnabled() || !isActiveWindow() || m_tabs->activePane() != m_pane)
        return;
    const std::optional<QUuid> active = paneTabs->group().activeId;
    requestClose(active.value_or(QUuid::createUuid()));
}


void PaneView::requestClose(const QUuid &tab)
{
    workspace::PaneTabs *paneTabs = m_tabs ? m_tabs->paneTabs(m_pane) : nullptr;
    if (!paneTabs || !m_space)
        return;
    const qsizetype index = paneTabs->group().indexOf(tab);
    const workspace::AppRoute route =
        index >= 0 ? paneTabs->group().tabs.at(index).route : workspace::AppRoute::home();
    // A draft whose save failed and is kept is stored once it can: closing hands it over.
    const bool unsaved = route.kind() == workspace::AppRoute::Kind::compose
                         && m_space->composerDrafts().hasContent(route.text())
                         && !m_space->composerDrafts().isSaveKept(route.text());
    if (!unsaved) {
        closeTab(tab);
        return;
    }
    m_pendingClose = tab;
    if (m_confirm)
        return;
    m_confirm = new QMessageBox(QMessageBox::Warning, discardTitle, discardTitle,
                                QMessageBox::NoButton, this);
    m_confirm->setInformativeText(ui::captureui::MemoComposerModel::discardMessage);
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
    m_confirm->open();
}

QMessageBox *PaneView::closeConfirmation() const { return m_confirm.data(); }

void PaneView::discardAndClose()
{
    const std::optional<QUuid> tab = std::exchange(m_pendingClose, std::nullopt);
    workspace::PaneTabs *paneTabs = m_tabs ? m_tabs->paneTabs(m_pane) : nullptr;
    if (!tab || !paneTabs || !m_space)
        return;
    // The draft goes first, so that nothing can save it again for a tab that is closing.
    const qsizetype index = paneTabs->group().indexOf(*tab);
    if (index >= 0) {
        const workspace::AppRoute &route = paneTabs->group().tabs.at(index).route;
        if (route.kind() == workspace::AppRoute::Kind::compose)
            m_space->composerDrafts().removeDraft(route.text());
    }
    closeTab(*tab);
}

void PaneView::closeTab(const QUuid &tab)
{
    m_space->closeTab(tab, m_windowId, m_pane);
}

void PaneView::placeDropZone()
{
    const auto target = m_space ? m_space->splitTarget() : std::nullopt;
    if (!target || target->pane != m_pane || !target->edge) {
        m_dropZone->hide();
        return;
    }
    const QRect whole = rect();
    QRect half = whole;
    switch (*target->edge) {
    case workspace::SplitEdge::leading: half.setWidth(whole.width() / 2); break;
    case workspace::SplitEdge::trailing: half.setLeft(whole.width() - whole.width() / 2); break;
    case workspace::SplitEdge::top: half.setHeight(whole.height() / 2); break;
    case workspace::SplitEdge::bottom: half.setTop(whole.height() - whole.height() / 2); break;
    }
    m_dropZone->setGeometry(half);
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

void PaneView::watchWindow()
{
    // Learnt once per window: again only when the pane moved to another top-level window.
    QWidget *top = window();
    if (top == m_window || top == this)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = top;
    m_reported = QRect();
    m_window->installEventFilter(this);
}

bool PaneView::eventFilter(QObject *watched, QEvent *event)
{
    // The workspace forgets a closed window's panes; should the window come back (the main
    // window is only hidden), its panes report afresh even where nothing moved.
    if (watched == m_window && event->type() == QEvent::Close)
        m_reported = QRect();
    if (watched == m_content && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        reportRect();
    return QWidget::eventFilter(watched, event);
}

void PaneView::reportRect()
{
    if (!m_space || !isVisible() || window() == this)
        return;
    // The content below the tab bar: a tab dragged along its own bar reorders rather than
    // finding its own pane's top edge.
    const QRect content = m_content->geometry();
    const QRect inWindow(mapTo(window(), content.topLeft()), content.size());
    if (inWindow == m_reported)
        return;
    m_reported = inWindow;
    m_space->setContentRect(QRectF(inWindow), m_pane);
}

} // namespace quorlin::ui::window
