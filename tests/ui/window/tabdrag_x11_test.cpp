// The tab drag against a real X server: two windows of one workspace, the pointer moved and the
// button pressed through XTest, so the bars see the moves exactly as from a mouse.
#include "platform/settings.h"
#include "support/eventpolls.h"
#include "support/screenshots.h"
#include "support/x11roundtrip.h"
#include "support/x11testclient.h"
#include "ui/design/theme/appearance.h"
#include "ui/window/panes/paneview.h"
#include "ui/window/tabs/tabbar.h"
#include "ui/window/windowfixture.h"
#include "ui/window/shell/windowmanager.h"
#include "workspace/windowtabs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTest>

namespace quorlin::ui::window {
namespace {

using workspace::PaneId;
using workspace::WindowId;

class TabDragX11Test : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        signIn();
        m_windows = std::make_unique<WindowManager>(managerSetup());
        m_windows->showMainWindow();
        MainWindow *main = m_windows->mainWindow();
        main->setGeometry(0, 40, 780, 560);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        main->activateWindow(); // the windows rank by activation
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        // Three tabs in the main window.
        space().newTab(WindowId::main());
        space().newTab(WindowId::main());
        settle();
    }
    void TearDown() override
    {
        m_windows.reset();
        WindowFixture::TearDown();
    }

    // Every step below waits for its effect, never for a time: the server has carried out what
    // the test and the windows asked, and the windows have handled what came back.
    static void settle() { EXPECT_TRUE(quorlin::test::x11RoundTrip()); }

    // The visible bar of pane.
    TabBar *bar(const PaneId &pane) const
    {
        for (MainWindow *window : m_windows->windows())
            for (TabBar *each : window->findChildren<TabBar *>())
                if (each->isVisible() && paneOf(each) == pane)
                    return each;
        return nullptr;
    }
    static std::optional<PaneId> paneOf(TabBar *bar)
    {
        for (QWidget *up = bar; up; up = up->parentWidget())
            if (auto *view = qobject_cast<PaneView *>(up))
                return view->pane();
        return std::nullopt;
    }
    PaneId mainPane() { return space().window(WindowId::main())->activePane(); }
    QList<QUuid> tabIds(const PaneId &pane)
    {
        QList<QUuid> ids;
        for (const auto *window : space().windows())
            if (const auto *tabs = window->paneTabs(pane))
                for (const auto &tab : tabs->group().tabs)
                    ids.append(tab.id);
        return ids;
    }
    // Where the hand grabs a tab: the row scrolled first so the tab is in view (the bar keeps its
    // newest, active tab in view, which may push the first ones out of a narrow row).
    static QPoint tabCentre(TabBar *bar, qsizetype index)
    {
        TabBarItem *item = bar->items().at(index);
        bar->strip()->ensureWidgetVisible(item, 0, 0);
        return item->mapToGlobal(QPoint(item->width() / 2, 20));
    }

    // A second window, beside the main one, holding the main window's last tab.
    MainWindow *secondWindow()
    {
        const QList<QUuid> ids = tabIds(mainPane());
        const auto id = space().tearOutTab(ids.last(), mainPane(), std::nullopt);
        EXPECT_TRUE(id);
        MainWindow *second = m_windows->openWindow(*id);
        second->setGeometry(790, 40, 480, 560);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(second));
        second->activateWindow();
        EXPECT_TRUE(quorlin::test::processEventsUntil([second] { return second->isActiveWindow(); }));
        settle();
        return second;
    }

    void press(const QPoint &at)
    {
        m_x.movePointer(at);
        settle();
        m_x.pressButton();
        settle();
    }
    // Moves in small steps, as a hand does, each handled before the next, so every stage is seen.
    void moveTo(const QPoint &from, const QPoint &to)
    {
        for (int step = 1; step <= 8; ++step) {
            m_x.movePointer(from + (to - from) * step / 8);
            settle();
        }
    }
    // Handled, also when no bar holds the mouse any more: then the release reaches whatever lies
    // under the pointer, which must move nothing. The tabs then slide to their places, where the
    // next press aims.
    void release()
    {
        m_x.releaseButton();
        settle();
        EXPECT_TRUE(quorlin::test::processEventsUntil([this] { return atRest(); }));
    }
    // Every tab of bar is at its place: none runs its slide.
    static bool slid(TabBar *bar)
    {
        for (TabBarItem *item : bar->items())
            for (const QPropertyAnimation *animation : item->findChildren<QPropertyAnimation *>())
                if (animation->state() == QAbstractAnimation::Running)
                    return false;
        return true;
    }
    bool atRest() const
    {
        for (MainWindow *window : m_windows->windows())
            for (TabBar *each : window->findChildren<TabBar *>())
                if (!slid(each))
                    return false;
        return true;
    }

    // Mid-drag, by design: the dragged tab follows the pointer over its neighbours and out of
    // the strip, the split zone lies over the pane it would split, and the pinned "+" over the
    // end of a full strip.
    void shoot(QWidget *window, const QString &name)
    {
        const quorlin::test::LayoutAllowances midDrag =
            windowtest::mainWindowAllowances()
            + quorlin::test::LayoutAllowances{.mayOverlap = {QStringLiteral("TabBarItem"), QStringLiteral("splitDropZone"),
                                                             QStringLiteral("pinnedNewTab")},
                                              .mayLeaveParent = {QStringLiteral("TabBarItem")}};
        window->repaint();
        quorlin::test::checkAndSaveShot(*window, name, QStringLiteral("light"), midDrag);
        design::Appearance::shared().apply(design::AppearanceMode::dark);
        EXPECT_TRUE(quorlin::test::drainPostedEvents()); // the palette change reaches every widget
        window->repaint();
        quorlin::test::checkAndSaveShot(*window, name, QStringLiteral("dark"), midDrag);
        design::Appearance::shared().apply(design::AppearanceMode::light);
        EXPECT_TRUE(quorlin::test::drainPostedEvents());
    }

    void expectNoTargets(const char *when)
    {
        SCOPED_TRACE(when);
        EXPECT_FALSE(space().dropTarget());
        EXPECT_FALSE(space().splitTarget());
        for (MainWindow *window : m_windows->windows())
            for (TabBar *each : window->findChildren<TabBar *>()) {
                EXPECT_FALSE(each->placeholder());
                EXPECT_FALSE(each->ghost().panel());
                EXPECT_FALSE(each->drag());
            }
    }

    quorlin::test::X11TestClient m_x;
    std::unique_ptr<WindowManager> m_windows;
};

TEST_F(TabDragX11Test, DraggingAlongTheStripReordersByRoundedTabWidths)
{
    TabBar *strip = bar(mainPane());
    ASSERT_TRUE(strip);
    const QList<QUuid> before = tabIds(mainPane());
    ASSERT_EQ(before.size(), 3);

    // 0.49 of a tab: no reorder on release.
    const QPoint first = tabCentre(strip, 0);
    press(first);
    moveTo(first, first + QPoint(88, 0));
    ASSERT_TRUE(strip->drag());
    EXPECT_EQ(strip->drag()->destination, 0);
    EXPECT_FALSE(strip->separatorShown(1)); // separators hide during a drag
    release();
    EXPECT_EQ(tabIds(mainPane()), before);
    expectNoTargets("after a drag that moved too little");

    // 1.5 tabs to the right: two places; the passed tabs slide back by one tab mid-drag.
    strip = bar(mainPane());
    press(tabCentre(strip, 0));
    moveTo(tabCentre(strip, 0), tabCentre(strip, 0) + QPoint(270, 0));
    ASSERT_TRUE(strip->drag());
    EXPECT_EQ(strip->drag()->destination, 2);
    EXPECT_FALSE(strip->drag()->tearing);
    EXPECT_EQ(strip->drag()->id, before[0]);
    ASSERT_TRUE(quorlin::test::processEventsUntil([strip] { return slid(strip); }));
    EXPECT_EQ(strip->items()[1]->x(), 1); // 180.5 − 180
    EXPECT_EQ(strip->items()[2]->x(), 181);
    shoot(m_windows->mainWindow(), QStringLiteral("tabdrag-reorder"));
    release();
    EXPECT_EQ(tabIds(mainPane()), (QList<QUuid>{before[1], before[2], before[0]}));
    expectNoTargets("after a reorder");
}

TEST_F(TabDragX11Test, PulledOffVerticallyBeyond38ItTearsOutWithAGhost)
{
    TabBar *strip = bar(mainPane());
    const QList<QUuid> before = tabIds(mainPane());
    const QPoint start = tabCentre(strip, 1);
    press(start);
    // Upwards, off the window where no strip and no pane is: 38 keeps reordering.
    moveTo(start, start - QPoint(0, 38));
    ASSERT_TRUE(strip->drag());
    EXPECT_FALSE(strip->drag()->tearing);
    EXPECT_FALSE(strip->ghost().panel());
    moveTo(start - QPoint(0, 38), start - QPoint(-20, 39));
    EXPECT_TRUE(strip->drag()->tearing);
    ASSERT_TRUE(strip->ghost().panel());
    EXPECT_TRUE(strip->ghost().panel()->isVisible());
    shoot(strip->ghost().panel(), QStringLiteral("tabdrag-ghost"));
    release();
    EXPECT_EQ(space().windows().size(), 2);
    EXPECT_FALSE(tabIds(mainPane()).contains(before[1]));
    expectNoTargets("after a tear-out");
}

TEST_F(TabDragX11Test, OverAnotherWindowsStripItMergesAtTheSlotWithAPlaceholder)
{
    MainWindow *second = secondWindow();
    const PaneId target = second->findChild<PaneView *>()->pane();
    TabBar *source = bar(mainPane());
    TabBar *into = bar(target);
    ASSERT_TRUE(source && into);
    const QUuid dragged = tabIds(mainPane())[0];
    const QUuid already = tabIds(target)[0];

    const QPoint start = tabCentre(source, 0);
    const QPoint over = into->items()[0]->mapToGlobal(QPoint(150, 20)); // past half: slot 1
    press(start);
    moveTo(start, start + QPoint(0, 60));
    moveTo(start + QPoint(0, 60), over);
    ASSERT_TRUE(source->drag());
    ASSERT_TRUE(source->drag()->merge);
    EXPECT_EQ(source->drag()->merge->pane, target);
    EXPECT_EQ(source->drag()->merge->index, 1);
    EXPECT_FALSE(space().splitTarget());
    EXPECT_FALSE(source->ghost().panel()); // the target's placeholder instead
    ASSERT_TRUE(into->placeholder());
    EXPECT_TRUE(into->placeholder()->isVisible());
    EXPECT_EQ(into->placeholder()->x(), 150 - 90);
    shoot(second, QStringLiteral("tabdrag-placeholder"));
    release();
    EXPECT_EQ(tabIds(target), (QList<QUuid>{already, dragged}));
    EXPECT_FALSE(tabIds(mainPane()).contains(dragged));
    expectNoTargets("after a merge");
}

TEST_F(TabDragX11Test, OverAPaneEdgeItSplitsAndOverItsOwnMiddleNothingMoves)
{
    MainWindow *main = m_windows->mainWindow();
    TabBar *strip = bar(mainPane());
    const QList<QUuid> before = tabIds(mainPane());
    PaneView *view = main->findChild<PaneView *>();

    // The middle of its own pane: a split target without an edge, and nothing moves.
    const QPoint start = tabCentre(strip, 0);
    const QPoint middle = view->mapToGlobal(view->rect().center());
    press(start);
    moveTo(start, middle);
    ASSERT_TRUE(space().splitTarget());
    EXPECT_FALSE(space().splitTarget()->edge);
    EXPECT_TRUE(strip->drag()->tearing);
    release();
    EXPECT_EQ(tabIds(mainPane()), before);
    EXPECT_EQ(main->findChildren<PaneView *>().size(), 1);

    // The trailing edge: the preview, then a new pane holding the tab.
    strip = bar(mainPane());
    const QPoint edge = view->mapToGlobal(QPoint(view->width() - 20, view->height() / 2));
    press(tabCentre(strip, 1));
    moveTo(tabCentre(strip, 1), edge);
    ASSERT_TRUE(space().splitTarget());
    EXPECT_EQ(space().splitTarget()->edge, workspace::SplitEdge::trailing);
    EXPECT_TRUE(view->splitDropZone()->isVisible());
    ASSERT_TRUE(strip->ghost().panel());
    shoot(main, QStringLiteral("tabdrag-split"));
    release();
    EXPECT_EQ(space().window(WindowId::main())->tree().leaves().size(), 2);
    EXPECT_FALSE(tabIds(view->pane()).contains(before[1]));
    EXPECT_FALSE(view->splitDropZone()->isVisible());
    expectNoTargets("after a split");
}

TEST_F(TabDragX11Test, AnOnlyTabNeverTearsButStillMerges)
{
    MainWindow *second = secondWindow();
    const PaneId lone = second->findChild<PaneView *>()->pane();
    TabBar *strip = bar(lone);
    const QUuid dragged = tabIds(lone)[0];
    const QPoint start = tabCentre(strip, 0);
    // Far up off every window: never tears, and release does nothing.
    press(start);
    moveTo(start, start - QPoint(0, 30));
    ASSERT_TRUE(strip->drag());
    EXPECT_FALSE(strip->drag()->tearing);
    release();
    EXPECT_EQ(space().windows().size(), 2);
    EXPECT_EQ(tabIds(lone), QList<QUuid>{dragged});

    // Onto the main window's strip: it merges, and its emptied window goes.
    TabBar *mainStrip = bar(mainPane());
    const QPoint over = tabCentre(mainStrip, 0) - QPoint(60, 0); // before half of tab 0: slot 0
    press(start);
    moveTo(start, start + QPoint(0, 60));
    moveTo(start + QPoint(0, 60), over);
    ASSERT_TRUE(space().dropTarget());
    release();
    EXPECT_EQ(tabIds(mainPane()).value(0), dragged);
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return space().windows().size() == 1; }));
    expectNoTargets("after merging an only tab");
}

// A strip that goes away mid-drag (its tab closed, its window closed) used to leave the drop
// and split targets set, so another strip kept showing a placeholder.
TEST_F(TabDragX11Test, AStripThatGoesAwayMidDragClearsTheTargets)
{
    MainWindow *second = secondWindow();
    const PaneId target = second->findChild<PaneView *>()->pane();
    TabBar *source = bar(mainPane());
    TabBar *into = bar(target);
    const QList<QUuid> before = tabIds(mainPane());
    const QPoint start = tabCentre(source, 0);
    const QPoint over = tabCentre(into, 0);
    press(start);
    moveTo(start, start + QPoint(0, 60));
    moveTo(start + QPoint(0, 60), over);
    ASSERT_TRUE(space().dropTarget());
    ASSERT_TRUE(into->placeholder());

    // The dragged tab is closed under the drag (a shortcut, another window's command).
    space().closeTab(before[0], WindowId::main(), mainPane());
    settle();
    EXPECT_FALSE(space().dropTarget());
    EXPECT_FALSE(into->placeholder());
    release();
    EXPECT_EQ(tabIds(target).size(), 1);
    expectNoTargets("after the dragged tab closed");

    // Over a pane with the ghost out, the dragging window closes.
    second->raise();
    source = bar(target);
    const QPoint lone = tabCentre(source, 0);
    press(lone);
    MainWindow *main = m_windows->mainWindow();
    PaneView *mainView = main->findChild<PaneView *>();
    moveTo(lone, mainView->mapToGlobal(QPoint(20, mainView->height() / 2)));
    ASSERT_TRUE(space().splitTarget());
    ASSERT_TRUE(source->ghost().panel());
    second->close();
    settle();
    EXPECT_FALSE(space().splitTarget());
    EXPECT_FALSE(mainView->splitDropZone()->isVisible());
    release();
    EXPECT_EQ(space().window(WindowId::main())->tree().leaves().size(), 1);
    expectNoTargets("after the dragging window closed");
}

TEST_F(TabDragX11Test, ATargetGoneBeforeReleaseOrALostButtonMovesNothing)
{
    MainWindow *second = secondWindow();
    const PaneId target = second->findChild<PaneView *>()->pane();
    TabBar *source = bar(mainPane());
    const QList<QUuid> before = tabIds(mainPane());
    const QPoint start = tabCentre(source, 0);
    const QPoint over = tabCentre(bar(target), 0);

    // The target window closes under the drag: the release merges into nothing.
    press(start);
    moveTo(start, start + QPoint(0, 60));
    moveTo(start + QPoint(0, 60), over);
    ASSERT_TRUE(space().dropTarget());
    second->close();
    settle();
    release();
    EXPECT_EQ(tabIds(mainPane()), before);
    expectNoTargets("after the target went away");

    // A move that arrives without the button (its release went to another program): the drag
    // ends where it is and nothing moves.
    source = bar(mainPane());
    press(tabCentre(source, 0));
    const QPoint down = tabCentre(source, 0) + QPoint(0, 200);
    moveTo(tabCentre(source, 0), down);
    ASSERT_TRUE(space().splitTarget());
    QMouseEvent buttonless(QEvent::MouseMove, source->mapFromGlobal(QPointF(down)), QPointF(down),
                           Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(source, &buttonless);
    expectNoTargets("after a move without the button");
    EXPECT_FALSE(QWidget::mouseGrabber());
    release();
    EXPECT_EQ(tabIds(mainPane()), before);
}

} // namespace
} // namespace quorlin::ui::window
