#include "ui/window/tabs/tabbar.h"

#include "support/screenshots.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/window/tabs/tabstriprules.h"
#include "workspace/windowtabs.h"
#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

namespace quorlin::ui::window {
namespace {

using capture::NoteDrag;
using workspace::AppRoute;
using workspace::AppTab;
using workspace::WindowId;

// A real workspace over a temp folder and a bar for the main window's active pane, inside a
// plain top-level window so its geometry maps to window coordinates.
class TabBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        design::AccentColorStore::shared().reload();
        design::Appearance::shared().setPlatformProbe([] { return design::ColorScheme::light; });
        design::Appearance::shared().apply(design::AppearanceMode::light);
        m_space = std::make_unique<workspace::Workspace>(m_dir.path());
        for (const QString &title :
             {QStringLiteral("첫째"), QStringLiteral("둘째"), QStringLiteral("셋째")})
            m_tabs.append(AppTab(QUuid::createUuid(), AppRoute::home(), title, {}));
    }
    void TearDown() override
    {
        m_host.reset();
        m_space.reset();
        design::Appearance::shared().setPlatformProbe({});
    }

    workspace::PaneId pane() const { return m_space->window(WindowId::main())->activePane(); }

    TabBar *makeBar(bool navigation = false, const WindowId &window = WindowId::main(),
                    int width = 800)
    {
        m_host = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(m_host.get());
        column->setContentsMargins(0, 10, 0, 0);
        TabBar::Callbacks callbacks;
        callbacks.onSelect = [this](const QUuid &id) { m_selected.append(id); };
        callbacks.onClose = [this](const QUuid &id) { m_closed.append(id); };
        callbacks.onNew = [this] { ++m_new; };
        callbacks.onOpenDropped = [this](const QList<NoteDrag::Payload> &payloads,
                                         std::optional<qsizetype> index) {
            m_dropped.append({payloads, index});
        };
        auto *bar = new TabBar(m_space.get(), pane(), window, navigation, callbacks);
        // A frame between the window and the bar, as a pane view is.
        auto *frame = new QWidget;
        auto *frameColumn = new QVBoxLayout(frame);
        frameColumn->setContentsMargins(0, 0, 0, 0);
        frameColumn->addWidget(bar);
        column->addWidget(frame);
        column->addStretch();
        m_host->resize(width, 200);
        m_host->show();
        QCoreApplication::processEvents();
        return bar;
    }

    void sendDrop(TabBar *bar, const QString &text, QPoint at)
    {
        QMimeData mime;
        mime.setText(text);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &drop);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<workspace::Workspace> m_space;
    std::unique_ptr<QWidget> m_host;
    QList<AppTab> m_tabs;
    QList<QUuid> m_selected;
    QList<QUuid> m_closed;
    int m_new = 0;
    QList<std::pair<QList<NoteDrag::Payload>, std::optional<qsizetype>>> m_dropped;
};

TEST_F(TabBarTest, ShowsTabsSeparatorsAndCloseButtonsAndActsOnClicks)
{
    TabBar *bar = makeBar();
    bar->setTabs(m_tabs, m_tabs[1].id, false);
    ASSERT_EQ(bar->items().size(), 3);
    EXPECT_EQ(bar->height(), 38);
    for (qsizetype i = 0; i < 3; ++i) {
        TabBarItem *item = bar->items()[i];
        EXPECT_EQ(item->title(), m_tabs[i].title);
        EXPECT_EQ(item->size(), QSize(180, 38));
        EXPECT_EQ(item->isActive(), i == 1);
        EXPECT_EQ(item->closeButton()->isVisible(), i == 1);
        EXPECT_EQ(item->titleFont().weight(), i == 1 ? QFont::DemiBold : QFont::Normal);
        EXPECT_EQ(item->titleColor(), i == 1 ? design::AppTheme::textPrimary.current()
                                             : design::AppTheme::textSecondary.current());
        EXPECT_FALSE(bar->separatorShown(i)); // beside the middle tab, or after the last
        if (i > 0) { // no overlap between neighbours
            EXPECT_GE(item->geometry().left(), bar->items()[i - 1]->geometry().right());
        }
    }
    EXPECT_EQ(bar->items()[1]->closeButton()->toolTip(), QStringLiteral("탭 닫기 (Ctrl+W)"));
    EXPECT_EQ(bar->items()[1]->closeButton()->accessibleName(), QStringLiteral("탭 닫기"));
    EXPECT_EQ(bar->inlineNewTab()->toolTip(), QStringLiteral("새 탭 (Ctrl+T)"));

    // Hovering an inactive tab shows its close button; the title stays where it was.
    TabBarItem *first = bar->items()[0];
    const QRect title = first->titleRect();
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(first, &enter);
    EXPECT_TRUE(first->isHovering());
    EXPECT_TRUE(first->closeButton()->isVisible());
    EXPECT_EQ(first->titleRect(), title);
    EXPECT_FALSE(first->closeButton()->geometry().intersects(title));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(first, &leave);
    EXPECT_FALSE(first->closeButton()->isVisible());

    QTest::mouseClick(bar->items()[2], Qt::LeftButton, {}, QPoint(40, 20));
    QTest::mouseClick(bar->items()[1]->closeButton(), Qt::LeftButton);
    QTest::mouseClick(bar->inlineNewTab(), Qt::LeftButton);
    EXPECT_EQ(m_selected, QList<QUuid>{m_tabs[2].id});
    EXPECT_EQ(m_closed, QList<QUuid>{m_tabs[1].id});
    EXPECT_EQ(m_new, 1);

    // With the last of four tabs active the first separators show.
    m_tabs.append(AppTab(QUuid::createUuid(), AppRoute::home(), QStringLiteral("넷째"), {}));
    bar->setTabs(m_tabs, m_tabs[3].id, false);
    EXPECT_TRUE(bar->separatorShown(0));
    EXPECT_TRUE(bar->separatorShown(1));
    EXPECT_FALSE(bar->separatorShown(2));
}

TEST_F(TabBarTest, TheOnlyTabClosesOnlyWhenAllowed)
{
    TabBar *bar = makeBar();
    bar->setTabs({m_tabs[0]}, m_tabs[0].id, false);
    EXPECT_FALSE(bar->items()[0]->closeButton()->isVisible());
    bar->setTabs({m_tabs[0]}, m_tabs[0].id, true);
    EXPECT_TRUE(bar->items()[0]->closeButton()->isVisible());
}

TEST_F(TabBarTest, ReportsItsGeometryAndPinsTheNewTabButtonWhenTheRowOverflows)
{
    TabBar *bar = makeBar();
    bar->setTabs(m_tabs, m_tabs[0].id, false);
    const workspace::StripGeometry geometry = m_space->strips().value(pane());
    EXPECT_EQ(geometry.barInWindow, QRectF(0, 10, bar->width(), 38));
    EXPECT_EQ(geometry.tabsInWindow.left(), 8); // the leading inset
    EXPECT_EQ(geometry.tabWidth, 180);
    EXPECT_EQ(geometry.count, 3);
    EXPECT_FALSE(bar->overflowing());
    EXPECT_TRUE(bar->inlineNewTab()->isVisible());

    // Moving the frame around the bar moves the bar in its window: the workspace hears of it.
    auto *column = static_cast<QVBoxLayout *>(m_host->layout());
    column->setContentsMargins(0, 30, 0, 0);
    column->activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_space->strips().value(pane()).barInWindow.top(), 30);

    // 3 × 180.5 + 40 no longer fits in 400: the button is pinned at the trailing edge.
    m_host->resize(400, 200);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->overflowing());
    EXPECT_FALSE(bar->inlineNewTab()->isVisible());
    ASSERT_TRUE(bar->pinnedNewTab()->isVisible());
    const QRect pinned(bar->pinnedNewTab()->parentWidget()->geometry());
    EXPECT_EQ(pinned.right(), bar->rect().right());
    EXPECT_EQ(bar->strip()->horizontalScrollBar()->isVisible(), false);
    // The wheel moves the row sideways, and the strip reports where its tabs now are.
    QWheelEvent wheel(QPointF(50, 19), bar->strip()->mapToGlobal(QPointF(50, 19)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar->strip()->viewport(), &wheel);
    const int scrolled = bar->strip()->horizontalScrollBar()->value();
    EXPECT_GT(scrolled, 0);
    EXPECT_EQ(m_space->strips().value(pane()).tabsInWindow.left(), 8 - scrolled);

    m_host->resize(900, 200);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->overflowing());
    EXPECT_TRUE(bar->inlineNewTab()->isVisible());
    EXPECT_FALSE(bar->pinnedNewTab()->isVisible());
}

TEST_F(TabBarTest, DropsOpenTheParsedPayloadsAtTheSlotOnce)
{
    TabBar *bar = makeBar();
    bar->setTabs(m_tabs, m_tabs[0].id, false);
    const auto memo = NoteDrag::Payload::memos({QStringLiteral("m1")});
    const auto wiki = NoteDrag::Payload::wiki(QStringLiteral("w1"));

    // Hovering shows the marker at the slot the workspace names.
    QMimeData mime;
    mime.setText(memo.dragString());
    QDragEnterEvent enter(QPoint(30, 19), Qt::CopyAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(bar, &enter);
    ASSERT_TRUE(bar->markerX());
    EXPECT_EQ(*bar->markerX(), 8);
    QDragMoveEvent move(QPoint(200, 19), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    ASSERT_TRUE(bar->markerX());
    EXPECT_EQ(*bar->markerX(), 8 + 180.5);
    ASSERT_TRUE(bar->marker()->isVisible());
    EXPECT_EQ(bar->marker()->geometry(), QRect(187, 7, 3, 24));
    QDragLeaveEvent leave;
    QApplication::sendEvent(bar, &leave);
    EXPECT_FALSE(bar->markerX());
    EXPECT_FALSE(bar->marker()->isVisible());

    sendDrop(bar, memo.dragString() + "\nnot a payload\n" + wiki.dragString(), QPoint(200, 19));
    EXPECT_FALSE(bar->markerX());
    ASSERT_EQ(m_dropped.size(), 1);
    EXPECT_EQ(m_dropped[0].first, (QList<NoteDrag::Payload>{memo, wiki}));
    EXPECT_EQ(m_dropped[0].second, std::optional<qsizetype>(1));

    // Nothing parses: accepted, but nothing opens.
    sendDrop(bar, QStringLiteral("words"), QPoint(200, 19));
    EXPECT_EQ(m_dropped.size(), 1);
}

TEST_F(TabBarTest, WithoutUsableGeometryADropShowsNoMarkerAndPassesNoIndex)
{
    TabBar *bar = makeBar();
    bar->setTabs({}, QUuid::createUuid(), false); // no tabs: an empty tabs rectangle
    const auto memo = NoteDrag::Payload::memos({QStringLiteral("m1")});
    QMimeData mime;
    mime.setText(memo.dragString());
    QDragEnterEvent enter(QPoint(30, 19), Qt::CopyAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(bar, &enter);
    EXPECT_FALSE(bar->markerX());
    sendDrop(bar, memo.dragString(), QPoint(30, 19));
    ASSERT_EQ(m_dropped.size(), 1);
    EXPECT_EQ(m_dropped[0].second, std::nullopt);
}

TEST_F(TabBarTest, DoubleClickPastTheTabsTogglesMaximizedAndNowhereElse)
{
    TabBar *bar = makeBar();
    bar->setTabs(m_tabs, m_tabs[0].id, false);
    const Qt::WindowStates before = m_host->windowState();
    QTest::mouseDClick(bar->items()[1], Qt::LeftButton, {}, QPoint(40, 20));
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(100, 20)); // on a tab's area
    EXPECT_EQ(m_host->windowState(), before);
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 10, 20));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_host->windowState() & Qt::WindowMaximized);
}

TEST_F(TabBarTest, BackAndForwardFollowTheWindowsHistory)
{
    TabBar *bar = makeBar(true);
    ASSERT_TRUE(bar->backButton());
    EXPECT_EQ(bar->backButton()->toolTip(), QStringLiteral("뒤로 (Ctrl+[)"));
    EXPECT_EQ(bar->forwardButton()->toolTip(), QStringLiteral("앞으로 (Ctrl+])"));
    EXPECT_FALSE(bar->backButton()->isEnabled());
    EXPECT_FALSE(bar->forwardButton()->isEnabled());

    // A second tab with its own place: the history can step back to the first.
    m_space->newTab(WindowId::main());
    workspace::WindowTabs *tabs = m_space->window(WindowId::main());
    tabs->activePaneTabs()->changeGroup([](workspace::TabGroup &group) {
        group.tabs.last().resetRoute(AppRoute::compose(QStringLiteral("draft")));
    });
    tabs->recordHistory();
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->backButton()->isEnabled());
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    EXPECT_TRUE(bar->forwardButton()->isEnabled());
    QTest::mouseClick(bar->forwardButton(), Qt::LeftButton);
    EXPECT_FALSE(bar->forwardButton()->isEnabled());

    // The sidebar toggle comes first, then the history buttons.
    auto *toggle = new QWidget;
    toggle->setFixedSize(24, 24);
    bar->setSidebarToggle(toggle);
    QCoreApplication::processEvents();
    EXPECT_LT(toggle->mapTo(bar, QPoint(0, 0)).x(), bar->backButton()->mapTo(bar, QPoint(0, 0)).x());
    EXPECT_EQ(toggle->mapTo(bar, QPoint(0, 0)).x(), 8);

    // A window the workspace does not know shows the toggle alone; a bar asked to show no
    // leading controls shows none.
    TabBar *unknown = makeBar(true, WindowId(QUuid::createUuid()));
    EXPECT_FALSE(unknown->backButton());
    auto *alone = new QWidget;
    alone->setFixedSize(24, 24);
    unknown->setSidebarToggle(alone);
    EXPECT_EQ(alone->parentWidget() != nullptr, true);
    TabBar *plain = makeBar(false);
    EXPECT_FALSE(plain->backButton());
    auto *unused = new QWidget;
    plain->setSidebarToggle(unused);
    EXPECT_FALSE(unused->parentWidget());
    delete unused;
}

// The history buttons change with every step: they read no record (the database may be busy with
// a long read then); only a step resolves the entry it goes to.
TEST_F(TabBarTest, TheHistoryButtonsResolveNoRoute)
{
    TabBar *bar = makeBar(true);
    workspace::WindowTabs *tabs = m_space->window(WindowId::main());
    int resolved = 0;
    tabs->setResolveRoute([&resolved](const workspace::RouteRef &ref) {
        ++resolved;
        return ref.resolveWithoutRecords({});
    });
    m_space->newTab(WindowId::main());
    tabs->activePaneTabs()->changeGroup([](workspace::TabGroup &group) {
        group.tabs.last().resetRoute(AppRoute::compose(QStringLiteral("draft")));
    });
    tabs->recordHistory();
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->backButton()->isEnabled());
    EXPECT_EQ(resolved, 0);

    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    EXPECT_GT(resolved, 0);
    EXPECT_TRUE(bar->forwardButton()->isEnabled());
    tabs->setResolveRoute({});
}

// Tabs opened one after another in panes down to a narrow one: each new tab is active and shown
// whole in the strip, its close button clear of the pinned "+", in both schemes.
TEST_F(TabBarTest, ANewTabIsShownWholeBesideThePinnedButtonInANarrowPane)
{
    for (const QString &title : {QStringLiteral("넷째"), QStringLiteral("다섯째")})
        m_tabs.append(AppTab(QUuid::createUuid(), AppRoute::home(), title, {}));
    for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
        design::Appearance::shared().apply(mode);
        const QString scheme = mode == design::AppearanceMode::light ? QStringLiteral("light")
                                                                    : QStringLiteral("dark");
        for (const int width : {800, 420, 300, 240, 200}) {
            SCOPED_TRACE(width);
            TabBar *bar = makeBar(true, WindowId::main(), width);
            QList<AppTab> open;
            for (const AppTab &tab : std::as_const(m_tabs)) {
                SCOPED_TRACE(tab.title.toStdString());
                open.append(tab);
                bar->setTabs(open, tab.id, true);
                QCoreApplication::processEvents();
                ASSERT_EQ(bar->items().size(), open.size());
                TabBarItem *active = bar->items().last();
                ASSERT_TRUE(active->isActive());
                QWidget *viewport = bar->strip()->viewport();
                const QRect shown(viewport->mapTo(bar, QPoint(0, 0)), viewport->size());
                const QRect item(active->mapTo(bar, QPoint(0, 0)), active->size());
                QAbstractButton *close = active->closeButton();
                ASSERT_TRUE(close->isVisible());
                const QRect closeRect(close->mapTo(bar, QPoint(0, 0)), close->size());
                EXPECT_TRUE(shown.contains(item)) << item.x() << "+" << item.width();
                EXPECT_TRUE(item.contains(closeRect));
                EXPECT_FALSE(active->titleRect().isEmpty());
                if (bar->pinnedNewTab()->isVisible()) {
                    const QRect pinned = bar->pinnedNewTab()->parentWidget()->geometry();
                    EXPECT_FALSE(pinned.intersects(item)) << item.right() << " under " << pinned.left();
                }
                // Drops and the empty-bar double click reckon with the width the tabs have.
                EXPECT_EQ(m_space->strips().value(pane()).tabWidth, active->width());
            }
            if (width == 240)
                quorlin::test::checkAndSaveShot(*bar, bar->grab().toImage(),
                                                QStringLiteral("tabbar-narrow-new-tab"), scheme,
                                                {.mayOverlap = {QStringLiteral("pinnedNewTab")}});
        }
    }
}

// In a pane about 248 wide with three tabs, a tab made active without a press on it (the keys
// that step to the next or previous tab, wrapping both ways) is scrolled into view whole; before,
// only a sliver of its close button showed. A click shows its tab whole once released.
TEST_F(TabBarTest, ATabChosenByKeysIsShownWholeInANarrowPane)
{
    TabBar *bar = makeBar(true, WindowId::main(), 248);
    bar->setTabs(m_tabs, m_tabs[0].id, true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->overflowing());
    const auto activeShownWhole = [bar]() -> ::testing::AssertionResult {
        const auto active = std::find_if(bar->items().begin(), bar->items().end(),
                                         [](TabBarItem *item) { return item->isActive(); });
        if (active == bar->items().end())
            return ::testing::AssertionFailure() << "no active tab";
        QWidget *viewport = bar->strip()->viewport();
        QRect shown(viewport->mapTo(bar, QPoint(0, 0)), viewport->size());
        if (bar->pinnedNewTab()->isVisible())
            shown.setRight(bar->pinnedNewTab()->parentWidget()->geometry().left() - 1);
        const QRect item((*active)->mapTo(bar, QPoint(0, 0)), (*active)->size());
        if (!shown.contains(item))
            return ::testing::AssertionFailure() << "tab " << item.left() << ".." << item.right()
                                                 << " in view " << shown.left() << ".." << shown.right();
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(activeShownWhole());
    const struct {
        const char *name;
        QList<int> steps; // the active tab's index after each key
    } cases[] = {
        {"next, wrapping to the first", {1, 2, 0}},
        {"previous, wrapping to the last", {2, 1, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const int index : c.steps) {
            SCOPED_TRACE(index);
            bar->setTabs(m_tabs, m_tabs[index].id, true);
            QCoreApplication::processEvents();
            EXPECT_TRUE(activeShownWhole());
        }
    }

    // A press selects at once but scrolls nothing until it is released without a drag.
    bar->strip()->horizontalScrollBar()->setValue(0);
    TabBarItem *second = bar->items().at(1);
    const QPoint inSecond = second->mapTo(bar, QPoint(4, second->height() / 2));
    ASSERT_TRUE(bar->strip()->viewport()->geometry().translated(bar->strip()->pos()).contains(inSecond));
    QTest::mousePress(second, Qt::LeftButton, Qt::NoModifier, QPoint(4, second->height() / 2));
    bar->setTabs(m_tabs, m_tabs[1].id, true); // as the workspace answers the selection
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->strip()->horizontalScrollBar()->value(), 0);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, inSecond);
    EXPECT_TRUE(activeShownWhole());
}

// For the eye, in both schemes: three tabs with the middle one active and the first hovered
// (its close button showing), the pinned "+" of an overflowing row, and the drop marker.
TEST_F(TabBarTest, ScreenshotsInBothSchemes)
{
    for (const auto mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
        design::Appearance::shared().apply(mode);
        const QString scheme = mode == design::AppearanceMode::light ? QStringLiteral("light")
                                                                    : QStringLiteral("dark");
        const auto render = [](QWidget *widget) {
            QImage picture(widget->size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            widget->render(&picture);
            return picture;
        };
        TabBar *bar = makeBar(true);
        bar->setTabs(m_tabs, m_tabs[1].id, false);
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(bar->items()[0], &enter);
        quorlin::test::checkAndSaveShot(*bar, render(bar), QStringLiteral("tabbar-three"), scheme);

        m_host->resize(420, 200);
        QCoreApplication::processEvents();
        ASSERT_TRUE(bar->overflowing());
        // The pinned "+" stands over the end of the overflowing row.
        quorlin::test::checkAndSaveShot(*bar, render(bar), QStringLiteral("tabbar-pinned"), scheme,
                                        {.mayOverlap = {QStringLiteral("pinnedNewTab")}});

        m_host->resize(800, 200);
        QCoreApplication::processEvents();
        QMimeData mime;
        mime.setText(NoteDrag::Payload::wiki(QStringLiteral("w1")).dragString());
        QDragEnterEvent drag(QPoint(200, 19), Qt::CopyAction, &mime, Qt::LeftButton,
                             Qt::NoModifier);
        QApplication::sendEvent(bar, &drag);
        ASSERT_TRUE(bar->markerX());
        // The drop marker is drawn over the tabs, between the two it falls between.
        quorlin::test::checkAndSaveShot(*bar, render(bar), QStringLiteral("tabbar-drop"), scheme,
                                        {.mayOverlap = {QStringLiteral("dropMarker")}});
    }
}

} // namespace
} // namespace quorlin::ui::window
