// The pane tree view offscreen over a real window model and workspace: panes and dividers where
// the fractions put them, divider drags that resize the tree, clicks that focus a pane, and the
// content rectangles the panes report.
#include "capture/composerdrafts.h"
#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "support/eventpolls.h"
#include "ui/capture/memocomposermodel.h"
#include "ui/chat/homeview.h"
#include "ui/design/theme/apptheme.h"
#include "ui/window/panes/panearea.h"
#include "ui/window/panes/paneview.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/window/tabs/tabbar.h"
#include "ui/window/windowfixture.h"
#include "workspace/apptab.h"
#include "workspace/panedroptarget.h"
#include "workspace/panetabs.h"
#include "workspace/tabgroup.h"
#include "workspace/tabtitle.h"
#include "workspace/windowtabs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace quorlin::ui::window {
namespace {

using workspace::AppRoute;
using workspace::PaneId;
using workspace::SplitEdge;

class PaneTreeViewTest : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        workspace::AppTab tab(AppRoute::home());
        m_id = workspace::WindowId::create();
        space().adoptWindow(std::make_unique<workspace::WindowTabs>(
                                workspace::TabGroup({tab}, tab.id), locations().notesDirectory()),
                            m_id);
        m_tabs = space().window(m_id);
        m_host = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(m_host.get());
        column->setContentsMargins(margin, margin, 0, 0);
        m_view = new PaneTreeView(m_tabs, &space(), m_id, m_host.get());
        column->addWidget(m_view);
    }
    void TearDown() override
    {
        m_host.reset();
        WindowFixture::TearDown();
    }

    void show(int width, int height)
    {
        m_host->resize(width + margin, height + margin);
        m_host->show();
        QCoreApplication::processEvents();
    }
    PaneId split(const PaneId &pane, SplitEdge edge, const AppRoute &route = AppRoute::convos())
    {
        workspace::AppTab tab(route);
        return *m_tabs->split(pane, edge, workspace::TabGroup({tab}, tab.id));
    }
    QRect geometryOf(const PaneId &pane) const
    {
        PaneView *view = m_view->paneView(pane);
        return view ? view->geometry() : QRect();
    }
    static void press(QWidget *widget, QPoint at, QEvent::Type type)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }

    static constexpr int margin = 20;
    workspace::WindowId m_id;
    workspace::WindowTabs *m_tabs = nullptr;
    std::unique_ptr<QWidget> m_host;
    PaneTreeView *m_view = nullptr;
};

TEST_F(PaneTreeViewTest, PlacesPanesAndDividerBandsByTheFractions)
{
    // a | b | c with 0.5 / 0.25 / 0.25, then c split vertically: c over d.
    const PaneId a = m_tabs->activePane();
    const PaneId b = split(a, SplitEdge::trailing);
    const PaneId c = split(b, SplitEdge::trailing);
    show(1002, 601);
    struct Case {
        PaneId pane;
        QRect geometry;
    };
    const QList<Case> before = {{a, QRect(0, 0, 500, 601)},
                                {b, QRect(501, 0, 250, 601)},
                                {c, QRect(752, 0, 250, 601)}};
    for (const Case &expected : before)
        EXPECT_EQ(geometryOf(expected.pane), expected.geometry);

    const PaneId d = split(c, SplitEdge::bottom);
    const QList<Case> after = {{a, QRect(0, 0, 500, 601)},
                               {b, QRect(501, 0, 250, 601)},
                               {c, QRect(752, 0, 250, 300)},
                               {d, QRect(752, 301, 250, 300)}};
    for (const Case &expected : after)
        EXPECT_EQ(geometryOf(expected.pane), expected.geometry);

    // Each divider's 9 px band is centred on its 1 px line and lies above the panes.
    const QList<PaneDivider *> dividers = m_view->dividers();
    ASSERT_EQ(dividers.size(), 3);
    EXPECT_EQ(dividers.at(0)->geometry(), QRect(496, 0, 9, 601));
    EXPECT_EQ(dividers.at(0)->cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(dividers.at(1)->geometry(), QRect(747, 0, 9, 601));
    EXPECT_EQ(dividers.at(2)->geometry(), QRect(752, 296, 250, 9));
    EXPECT_EQ(dividers.at(2)->cursor().shape(), Qt::SplitVCursor);
    EXPECT_EQ(m_view->childAt(500, 300), dividers.at(0));

    // A dragged tab over c's bottom edge shows the lower half of c as the drop zone, nowhere else.
    space().setSplitTarget(workspace::PaneDropTarget{c, SplitEdge::bottom});
    EXPECT_TRUE(m_view->paneView(c)->splitDropZone()->isVisible());
    EXPECT_EQ(m_view->paneView(c)->splitDropZone()->geometry(), QRect(0, 150, 250, 150));
    EXPECT_FALSE(m_view->paneView(d)->splitDropZone()->isVisible());
    space().setSplitTarget(workspace::PaneDropTarget{c, std::nullopt});
    EXPECT_FALSE(m_view->paneView(c)->splitDropZone()->isVisible());

    // Every pane shows its route's placeholder and a slot for its tab bar at the top.
    PaneView *first = m_view->paneView(a);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->placeholder()->text(), workspace::tabTitle(AppRoute::home()));
    EXPECT_EQ(m_view->paneView(d)->placeholder()->text(), workspace::tabTitle(AppRoute::convos()));
    EXPECT_EQ(first->tabBarSlot()->geometry().top(), 0);
}

TEST_F(PaneTreeViewTest, PanesKeepTheirWidgetsWhenSiblingsComeAndGo)
{
    const PaneId a = m_tabs->activePane();
    const PaneId b = split(a, SplitEdge::trailing);
    show(801, 400);
    QPointer<PaneView> kept = m_view->paneView(a);
    QPointer<PaneView> closed = m_view->paneView(b);
    ASSERT_TRUE(kept && closed);

    const PaneId c = split(a, SplitEdge::bottom);
    EXPECT_EQ(m_view->paneView(a), kept.data());
    EXPECT_EQ(geometryOf(a), QRect(0, 0, 400, 200));
    EXPECT_EQ(geometryOf(c), QRect(0, 201, 400, 199));

    ASSERT_TRUE(m_tabs->closePane(b));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_view->paneView(a), kept.data());
    EXPECT_FALSE(closed);
    EXPECT_FALSE(m_view->paneView(b));
    EXPECT_EQ(geometryOf(a), QRect(0, 0, 801, 200));
    EXPECT_EQ(m_view->dividers().size(), 1);
}

TEST_F(PaneTreeViewTest, DraggingADividerResizesTheSplitAndFollowsThePointer)
{
    const PaneId a = m_tabs->activePane();
    const PaneId b = split(a, SplitEdge::trailing);
    show(1001, 400);
    PaneDivider *divider = m_view->dividers().value(0);
    ASSERT_TRUE(divider);
    const auto fractions = [this] {
        return m_tabs->tree().nodes().value(m_tabs->tree().root()).split->fractions;
    };

    QEnterEvent enter(QPointF(4, 10), QPointF(4, 10), QPointF(divider->mapToGlobal(QPoint(4, 10))));
    QCoreApplication::sendEvent(divider, &enter);
    EXPECT_TRUE(divider->isHovering());

    const QPoint grab(4, 10);
    const QPoint globalTarget = divider->mapToGlobal(grab + QPoint(100, 0));
    press(divider, grab, QEvent::MouseButtonPress);
    press(divider, grab + QPoint(100, 0), QEvent::MouseMove);
    EXPECT_NEAR(fractions().at(0), 0.6, 1e-9);
    EXPECT_NEAR(fractions().at(1), 0.4, 1e-9);
    EXPECT_EQ(geometryOf(a).width(), 600);
    EXPECT_EQ(geometryOf(b), QRect(601, 0, 400, 400));
    // The divider is the same widget and sits under the pointer again: the same point moves
    // nothing more.
    ASSERT_EQ(m_view->dividers().value(0), divider);
    press(divider, divider->mapFromGlobal(globalTarget), QEvent::MouseMove);
    EXPECT_NEAR(fractions().at(0), 0.6, 1e-9);

    // Far to the left stops at the limit.
    press(divider, divider->mapFromGlobal(globalTarget) - QPoint(900, 0), QEvent::MouseMove);
    EXPECT_NEAR(fractions().at(0), 0.15, 1e-9);
    press(divider, divider->mapFromGlobal(globalTarget), QEvent::MouseButtonRelease);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(divider, &leave);
    EXPECT_FALSE(divider->isHovering());
}

TEST_F(PaneTreeViewTest, AClickFocusesThePaneAndPanesReportTheirRectangleWhenItChanges)
{
    const PaneId a = m_tabs->activePane();
    const PaneId b = split(a, SplitEdge::trailing);
    show(801, 400);
    m_tabs->focus(b);
    QTest::mouseClick(m_view->paneView(a), Qt::LeftButton, {}, QPoint(50, 200));
    EXPECT_EQ(m_tabs->activePane(), a);
    // Also through a widget that takes the press itself, such as a tab bar in the slot.
    auto *inSlot = new QPushButton(QStringLiteral("탭"), m_view->paneView(b)->tabBarSlot());
    m_view->paneView(b)->tabBarSlot()->layout()->addWidget(inSlot);
    QCoreApplication::processEvents();
    QTest::mouseClick(inSlot, Qt::LeftButton);
    EXPECT_EQ(m_tabs->activePane(), b);
    m_view->paneView(b)->tabBarSlot()->layout()->removeWidget(inSlot);
    delete inSlot;
    // The slot shrinks back in one layout pass, the content below it moves up in the next.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    // In the window's coordinates: the host's margin included, the 38 of tab bar left out (a tab
    // dragged along its own bar must not find its pane's top edge).
    const int bar = 38;
    EXPECT_EQ(space().contents().value(a), QRectF(margin, margin + bar, 400, 400 - bar));
    EXPECT_EQ(space().contents().value(b), QRectF(margin + 401, margin + bar, 400, 400 - bar));

    QSignalSpy reported(&space(), &workspace::Workspace::contentsChanged);
    m_view->paneView(a)->reportRect();
    EXPECT_EQ(reported.count(), 0);
    m_host->resize(margin + 1001, margin + 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(space().contents().value(b), QRectF(margin + 501, margin + bar, 500, 400 - bar));

    // A closed window's panes report nothing while hidden, and all afresh when it comes back,
    // even the one whose rectangle stayed.
    m_host->close();
    QCoreApplication::processEvents();
    const int count = reported.count();
    m_host->resize(margin + 1001, margin + 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(reported.count(), count);
    space().setContentRect(QRectF(), a);
    m_host->resize(margin + 1001, margin + 400);
    m_host->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(space().contents().value(a), QRectF(margin, margin + bar, 500, 400 - bar));
}

TEST_F(PaneTreeViewTest, EveryPaneMovesItsTabsOffDeletedConversations)
{
    const PaneId a = m_tabs->activePane();
    const PaneId b = split(a, SplitEdge::trailing, AppRoute::chat(QStringLiteral("c1")));
    const PaneId c = split(a, SplitEdge::bottom, AppRoute::chat(QStringLiteral("c2")));
    show(801, 400);
    QSignalSpy writes(m_tabs->paneTabs(b), &workspace::PaneTabs::groupChanged);

    platform::EventBus::instance().post(events::conversationDeleted, {},
                                        QVariant(QStringList{QStringLiteral("c1")}));
    EXPECT_TRUE(quorlin::test::drainPostedEvents());
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(m_tabs->paneTabs(b)->group().tabs.at(0).route, AppRoute::home());
    EXPECT_EQ(m_view->paneView(b)->placeholder()->text(), QStringLiteral("새 대화"));
    EXPECT_EQ(m_tabs->paneTabs(c)->group().tabs.at(0).route, AppRoute::chat(QStringLiteral("c2")))
        << "only the deleted conversation's tab moves";

    // The undo path's empty list moves nothing.
    platform::EventBus::instance().post(events::sourceDeleted, {}, QVariant(QStringList{}));
    EXPECT_TRUE(quorlin::test::drainPostedEvents());
    EXPECT_EQ(writes.count(), 1);
}

TEST_F(PaneTreeViewTest, ClosingADraftWithContentAsksFirstAndDiscardsBeforeClosing)
{
    capture::ComposerDrafts drafts;
    space().setComposerDrafts(drafts);
    const PaneId a = m_tabs->activePane();
    const PaneId b = split(a, SplitEdge::trailing, AppRoute::compose(QStringLiteral("k1")));
    show(801, 400);
    drafts.setText(QStringLiteral("k1"), QStringLiteral("쓰던 메모"));
    PaneView *view = m_view->paneView(b);
    const QUuid tab = *m_tabs->paneTabs(b)->group().activeId;

    const auto buttonOf = [](QMessageBox *box, const QString &text) -> QAbstractButton * {
        for (QAbstractButton *button : box->buttons())
            if (button->text() == text)
                return button;
        return nullptr;
    };
    // "계속 쓰기" keeps the tab and its draft.
    view->requestClose(tab);
    QPointer<QMessageBox> box = view->closeConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("작성 중인 메모를 버릴까요?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("저장하지 않고 닫으면 되돌릴 수 없어요."));
    QAbstractButton *keep = buttonOf(box, QStringLiteral("계속 쓰기"));
    ASSERT_TRUE(keep && buttonOf(box, QStringLiteral("버리기")));
    keep->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box);
    EXPECT_TRUE(m_tabs->tree().isLeaf(b));
    EXPECT_TRUE(drafts.hasContent(QStringLiteral("k1")));

    // "버리기" removes the draft, then closes the tab (and with it the pane), in one write.
    view->requestClose(tab);
    box = view->closeConfirmation();
    ASSERT_TRUE(box);
    QSignalSpy writes(m_tabs->paneTabs(b), &workspace::PaneTabs::groupChanged);
    buttonOf(box, QStringLiteral("버리기"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(drafts.hasContent(QStringLiteral("k1")));
    EXPECT_EQ(drafts.draft(QStringLiteral("k1")), capture::ComposerDrafts::Draft());
    EXPECT_FALSE(m_tabs->tree().isLeaf(b));
    EXPECT_LE(writes.count(), 1);

    // A blank draft closes at once.
    const PaneId c = split(a, SplitEdge::trailing, AppRoute::compose(QStringLiteral("k2")));
    drafts.setText(QStringLiteral("k2"), QStringLiteral("  \n "));
    m_view->paneView(c)->requestClose(*m_tabs->paneTabs(c)->group().activeId);
    EXPECT_FALSE(m_view->paneView(c) && m_view->paneView(c)->closeConfirmation());
    EXPECT_FALSE(m_tabs->tree().isLeaf(c));
}

// A draft whose save failed and is kept (its composer hands it to the program's store as it goes)
// closes without asking: nothing is lost.
TEST_F(PaneTreeViewTest, ClosingADraftWhoseSaveIsKeptAsksNothing)
{
    capture::ComposerDrafts drafts;
    space().setComposerDrafts(drafts);
    const PaneId a = m_tabs->activePane();
    const PaneId b = split(a, SplitEdge::trailing, AppRoute::compose(QStringLiteral("k1")));
    show(801, 400);
    drafts.setText(QStringLiteral("k1"), QStringLiteral("잠긴 동안 저장을 누른 메모"));
    drafts.setSaveKept(QStringLiteral("k1"), true);
    m_view->paneView(b)->requestClose(*m_tabs->paneTabs(b)->group().activeId);
    EXPECT_FALSE(m_view->paneView(b) && m_view->paneView(b)->closeConfirmation());
    EXPECT_FALSE(m_tabs->tree().isLeaf(b));
}

TEST_F(PaneTreeViewTest, TheCloseTabCommandClosesTheActiveTabOfTheActivePaneUnlessCovered)
{
    const PaneId a = m_tabs->activePane();
    const PaneId b = split(a, SplitEdge::trailing);
    show(801, 400);
    QApplication::setActiveWindow(m_host.get());
    m_tabs->focus(a);

    m_view->setEnabled(false); // what the settings page does to the panes
    platform::AppCommands::instance().closeTab();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_tabs->tree().isLeaf(a));

    m_view->setEnabled(true);
    platform::AppCommands::instance().closeTab();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_tabs->tree().isLeaf(a));
    EXPECT_TRUE(m_tabs->tree().isLeaf(b));
}

TEST_F(PaneTreeViewTest, TheMainWindowDrawsItsPanesThroughTheTreeView)
{
    signIn();
    auto window = shown();
    PaneTreeView *tree = window->paneTree();
    ASSERT_TRUE(tree);
    workspace::WindowTabs *tabs = space().window(workspace::WindowId::main());
    ASSERT_TRUE(tabs);
    PaneView *pane = tree->paneView(tabs->activePane());
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->isVisible());
    // The home route shows the ask page, not a stub.
    EXPECT_EQ(pane->placeholder(), nullptr);
    EXPECT_TRUE(qobject_cast<chat::HomeView *>(pane->routedContent()->screen()));
    // The panes fill the pane area; each carries its own tab bar.
    const QRect area = window->panes()->geometry();
    const QRect drawn(tree->mapTo(window.get(), QPoint(0, 0)), tree->size());
    ASSERT_TRUE(window->tabBar());
    EXPECT_EQ(window->tabBar(), pane->tabBar());
    EXPECT_EQ(drawn.top(), area.top());
    EXPECT_EQ(drawn.left(), area.left());
    EXPECT_EQ(drawn.right(), area.right());
    EXPECT_EQ(drawn.bottom(), area.bottom());
    // The content rectangle starts below the tab bar.
    EXPECT_EQ(space().contents().value(tabs->activePane()), QRectF(drawn.adjusted(0, 38, 0, 0)));
}

} // namespace
} // namespace quorlin::ui::window
