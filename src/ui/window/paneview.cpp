#include "ui/window/paneview.h"

#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "workspace/apptab.h"
#include "workspace/deletedroutes.h"
#include "workspace/panetabs.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quorlin::ui::window {

PaneView::PaneView(workspace::WindowTabs *tabs, workspace::Workspace *space,
                   const workspace::PaneId &pane, QWidget *parent)
    : QWidget(parent), m_tabs(tabs), m_space(space), m_pane(pane)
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

    if (workspace::PaneTabs *paneTabs = m_tabs ? m_tabs->paneTabs(m_pane) : nullptr)
        connect(paneTabs, &workspace::PaneTabs::groupChanged, this, &PaneView::refreshContent);
    connect(&platform::EventBus::instance(), &platform::EventBus::posted, this, &PaneView::posted);
    if (m_tabs)
        connect(m_tabs, &workspace::WindowTabs::activePaneChanged, this,
                qOverload<>(&QWidget::update));
    refreshContent();
}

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
    if (name == events::sourceDeleted)
        workspace::rewriteDeletedSources(*paneTabs, object);
    else if (name == events::conversationDeleted)
        workspace::rewriteDeletedConversations(*paneTabs, object);
}

void PaneView::mousePressEvent(QMouseEvent *event)
{
    if (m_tabs)
        m_tabs->focus(m_pane);
    QWidget::mousePressEvent(event);
}

void PaneView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), design::AppTheme::surface.current());
}

void PaneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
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
    return QWidget::eventFilter(watched, event);
}

void PaneView::reportRect()
{
    if (!m_space || !isVisible() || window() == this)
        return;
    const QRect inWindow(mapTo(window(), QPoint(0, 0)), size());
    if (inWindow == m_reported)
        return;
    m_reported = inWindow;
    m_space->setContentRect(QRectF(inWindow), m_pane);
}

} // namespace quorlin::ui::window
