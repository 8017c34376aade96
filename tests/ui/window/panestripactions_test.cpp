// A pane's tab strip actions over a real application state, workspace (two windows) and
// database: drops of memos, folders, conversations and wiki pages, reordering, merging, splitting,
// appending over a pane's middle and tearing a tab off.
#include "app/appstate.h"
#include "app/notefolderstore.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"
#include "ui/window/panes/panestripactions.h"
#include "ui/window/windowfixture.h"
#include "workspace/panetabs.h"
#include "workspace/routefixtures.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

namespace quorlin::ui::window {
namespace {

using capture::NoteDrag;
using workspace::AppRoute;
using workspace::AppTab;
using workspace::LibraryItem;
using workspace::PaneId;
using workspace::TabGroup;
using workspace::WindowId;
using quorlin::test::memoRecord;
using quorlin::test::wikiRecord;

// Each test starts with one pane in the main window holding A (conversations, active) and B
// (wiki), and with memos m1 to m3 in the database. A test calls an action and then reads the
// pane's group back from the workspace.
class PaneStripActionsTest : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        // Must come first: the lines below already use the workspace and the database.
        WindowFixture::SetUp();
        m_a = AppTab(AppRoute::convos());
        m_b = AppTab(AppRoute::wiki());
        tabs()->setActiveGroup(TabGroup({m_a, m_b}, m_a.id));
        // The title is the id behind a fixed prefix. memoRoute() builds the same pair, so expected
        // routes match the ones opened from these rows.
        for (const QString &id : {QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3")})
            store(memoRecord(id, QStringLiteral("메모 ") + id));
    }

    workspace::WindowTabs *tabs(const WindowId &id = WindowId::main()) { return space().window(id); }
    PaneId pane(const WindowId &id = WindowId::main()) { return tabs(id)->activePane(); }
    // Returns a copy of the group as it stands, so ask again after every action.
    TabGroup group(const PaneId &of, const WindowId &id = WindowId::main()) { return tabs(id)->paneTabs(of)->group(); }
    QList<AppRoute> routes(const PaneId &of, const WindowId &id = WindowId::main())
    {
        QList<AppRoute> found;
        for (const AppTab &tab : group(of, id).tabs)
            found.append(tab.route);
        return found;
    }
    // Builds the actions for one pane of one window. Titles are looked up in the same database
    // that store() writes to. The openWindow callback only notes the id, so a torn off tab is
    // checked through m_opened and the workspace, with no window shown.
    PaneStripActions actions(const PaneId &of, const WindowId &id = WindowId::main())
    {
        PaneStripActions::Setup setup;
        setup.workspace = &space();
        setup.windowId = id;
        setup.pane = of;
        setup.appState = &state();
        setup.lookups = workspace::databaseTitleLookups(state().database().dbQueue());
        setup.openWindow = [this](const WindowId &opened) { m_opened.append(opened); };
        return PaneStripActions(std::move(setup));
    }
    void store(const storage::Source &memo)
    {
        // A failed ASSERT leaves only this helper, so the loop in SetUp() goes on to the next
        // memo. googletest then skips the test body, because SetUp() had a fatal failure.
        ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) { memo.save(db); }).ok());
    }
    AppRoute memoRoute(const QString &id) { return AppRoute::source(memoRecord(id, QStringLiteral("메모 ") + id)); }
    // Adds a window with one pane to the workspace, which takes ownership of its tabs. The first
    // tab becomes the active one, so the list must not be empty.
    WindowId secondWindow(const QList<AppTab> &tabsInOrder)
    {
        const WindowId id = WindowId::create();
        space().adoptWindow(std::make_unique<workspace::WindowTabs>(TabGroup(tabsInOrder, tabsInOrder[0].id),
                                                                    locations().notesDirectory()),
                            id);
        return id;
    }

    // Home is only a starting value. SetUp() replaces both tabs, and their ids then stay the same
    // for the whole test.
    AppTab m_a{AppRoute::home()};
    AppTab m_b{AppRoute::home()};
    QList<WindowId> m_opened;
};

const NoteDrag::Payload threeMemos = NoteDrag::Payload::memos({QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3")});

TEST_F(PaneStripActionsTest, DroppedMemosOpenInOrderAtTheSlotOrAfterTheActiveTab)
{
    struct Case {
        const char *name;
        std::optional<qsizetype> index;
        QList<int> order; // 0 = A, 1 = B, 2.. = m1..
    };
    // With A at 0 and B at 1, slot 1 puts the three memos between them. Without a slot they go
    // after the active A, which gives the same order. A slot below zero counts as the front and
    // one past the end as the back.
    const QList<Case> cases{
        {"slot 1", 1, {0, 2, 3, 4, 1}},
        {"no slot, A active", std::nullopt, {0, 2, 3, 4, 1}},
        {"negative slot", -3, {2, 3, 4, 0, 1}},
        {"past the end", 9, {0, 1, 2, 3, 4}},
    };
    // The positions here are the numbers used in Case::order, so the two must change together.
    const QList<AppRoute> known{m_a.route, m_b.route, memoRoute("m1"), memoRoute("m2"), memoRoute("m3")};
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Every case starts again from A and B, since the one before left five tabs. The spy is
        // created after this write so that it counts only the drop.
        tabs()->setActiveGroup(TabGroup({m_a, m_b}, m_a.id));
        QSignalSpy writes(tabs()->activePaneTabs(), &workspace::PaneTabs::groupChanged);
        // The actions object is a temporary that is gone before settleStorage() runs, so a lookup
        // still pending then must not need it.
        actions(pane()).openDropped({threeMemos}, each.index);
        settleStorage();
        QList<AppRoute> expected;
        for (int at : each.order)
            expected.append(known.at(at));
        EXPECT_EQ(routes(pane()), expected);
        // The last memo of the drop ends up active, with its title taken from the stored record.
        EXPECT_EQ(group(pane()).activeTab()->route, memoRoute("m3"));
        EXPECT_EQ(group(pane()).activeTab()->title, QStringLiteral("메모 m3"));
        // One write for each memo opened, not one for the whole drop.
        EXPECT_EQ(writes.count(), 3);
    }
}

TEST_F(PaneStripActionsTest, DroppedPlacesAlreadyOpenActivateTheirTabAndGoneRecordsAreSkipped)
{
    AppTab open(memoRoute("m2"));
    tabs()->setActiveGroup(TabGroup({m_a, open, m_b}, m_a.id));
    ASSERT_TRUE(state().database().dbQueue().write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("DELETE FROM source WHERE id = 'm3'"));
    }).ok());
    // Of the three places only m2 can open. It already has a tab, so that tab becomes active where
    // it is and slot 0 is not used. The deleted m3 and the unknown wiki page add no tab.
    actions(pane()).openDropped({NoteDrag::Payload::memos({QStringLiteral("m3"), QStringLiteral("m2")}),
                                 NoteDrag::Payload::wiki(QStringLiteral("gone"))},
                                0);
    settleStorage();
    EXPECT_EQ(routes(pane()), (QList<AppRoute>{m_a.route, memoRoute("m2"), m_b.route}));
    EXPECT_EQ(group(pane()).activeId, open.id);

    // A conversation is not looked up; a stored wiki page opens; the memo tab stays where it is.
    const storage::Wiki page = wikiRecord(QStringLiteral("w1"), QStringLiteral("위키 하나"));
    ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) { page.save(db); }).ok());
    // The m2 tab is active at index 1, so c7 goes to 2 and w1 to 3, which pushes B to 4. The m2
    // payload comes last and makes its existing tab active again.
    actions(pane()).openDropped({NoteDrag::Payload::conversation(QStringLiteral("c7")),
                                 NoteDrag::Payload::wiki(QStringLiteral("w1")),
                                 NoteDrag::Payload::memos({QStringLiteral("m2")})},
                                std::nullopt);
    settleStorage();
    EXPECT_EQ(routes(pane()), (QList<AppRoute>{m_a.route, memoRoute("m2"), AppRoute::chat(QStringLiteral("c7")),
                                               AppRoute::wikiDetail(page), m_b.route}));
    EXPECT_EQ(group(pane()).activeId, open.id);
}

// A folder payload is any program's text: only the store's own folders open; anything else opens
// all memos, and nothing is looked for on disk.
TEST_F(PaneStripActionsTest, DroppedFolderPathsOutsideTheStoresFoldersOpenAllMemos)
{
    ASSERT_TRUE(QDir().mkpath(locations().notesDirectory() + QStringLiteral("/일/회의")));
    ASSERT_TRUE(QDir().mkpath(locations().dataRoot() + QStringLiteral("/outside")));
    state().noteFolders().reload(false);
    // The folder list has to hold the nested folder first, or the cases that open a folder would
    // fail for another reason.
    ASSERT_TRUE(state().noteFolders().folders().contains(QStringLiteral("일/회의")));
    struct Case {
        QString path;
        LibraryItem opened;
    };
    // A path must equal a listed folder as text. A doubled slash, a "." step or the absolute path
    // can lead to the same directory on disk, yet each opens all memos.
    const QList<Case> cases{
        {QStringLiteral("일/회의"), LibraryItem::folder(QStringLiteral("일/회의"))},
        {QStringLiteral("일"), LibraryItem::folder(QStringLiteral("일"))},
        {QStringLiteral("."), LibraryItem::all()},
        {QStringLiteral(".."), LibraryItem::all()},
        {QStringLiteral("../outside"), LibraryItem::all()},
        {QStringLiteral("일//회의"), LibraryItem::all()},
        {QStringLiteral("일/./회의"), LibraryItem::all()},
        {locations().notesDirectory() + QStringLiteral("/일"), LibraryItem::all()},
        {QStringLiteral("/etc"), LibraryItem::all()},
        {QStringLiteral("없는 폴더"), LibraryItem::all()},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.path.toStdString());
        // Starting from A alone means a tab left by an earlier case cannot pass for this one's
        // result. If nothing opened, the active route would still be A's and the check would fail.
        tabs()->setActiveGroup(TabGroup({m_a}, m_a.id));
        actions(pane()).openDropped({NoteDrag::Payload::folder(each.path)}, std::nullopt);
        settleStorage();
        EXPECT_EQ(group(pane()).activeTab()->route, AppRoute::memories(each.opened));
    }
}

TEST_F(PaneStripActionsTest, SelectNewAndReorderWriteThePanesGroupOnce)
{
    QSignalSpy writes(tabs()->activePaneTabs(), &workspace::PaneTabs::groupChanged);
    PaneStripActions strip = actions(pane());
    strip.select(m_b.id);
    EXPECT_EQ(group(pane()).activeId, m_b.id);
    strip.select(QUuid::createUuid());
    EXPECT_EQ(group(pane()).activeId, m_b.id);
    strip.reorder(1, 0);
    EXPECT_EQ(routes(pane()), (QList<AppRoute>{m_b.route, m_a.route}));
    strip.newTab();
    // B stayed active when it moved to the front, so the new tab goes right after it, at index 1.
    EXPECT_EQ(routes(pane()), (QList<AppRoute>{m_b.route, AppRoute::home(), m_a.route}));
    EXPECT_EQ(group(pane()).activeTab()->title, QStringLiteral("새 대화"));
    // The total is for the four calls above, among them the select with an unknown id, which left
    // B active.
    EXPECT_EQ(writes.count(), 4);
}

TEST_F(PaneStripActionsTest, ATabReleasedOverAPaneJoinsItOrSplitsItAtTheEdge)
{
    const PaneId main = pane();
    AppTab other(AppRoute::home());
    AppTab more(AppRoute::convos());
    const WindowId second = secondWindow({other, more});
    const PaneId far = pane(second);

    // Over the middle of its own pane: nothing changes.
    actions(main).splitTab(m_b.id, {main, std::nullopt});
    EXPECT_EQ(routes(main), (QList<AppRoute>{m_a.route, m_b.route}));

    // Over the middle of a pane of another window: after that pane's last tab.
    actions(main).splitTab(m_b.id, {far, std::nullopt});
    EXPECT_EQ(routes(far, second), (QList<AppRoute>{other.route, more.route, m_b.route}));
    EXPECT_EQ(routes(main), QList<AppRoute>{m_a.route});

    // Merged back at an index, then split off onto the trailing edge.
    actions(far, second).merge(m_b.id, main, 0);
    EXPECT_EQ(routes(main), (QList<AppRoute>{m_b.route, m_a.route}));
    actions(main).splitTab(m_b.id, {main, workspace::SplitEdge::trailing});
    const QList<PaneId> leaves = tabs()->tree().leaves();
    ASSERT_EQ(leaves.size(), 2);
    EXPECT_EQ(routes(leaves.at(1)), QList<AppRoute>{m_b.route});
}

TEST_F(PaneStripActionsTest, ATornOffTabOpensAWindowUnderThePointerInsideTheScreen)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect visible = screen->availableGeometry();
    // The pointer 10 from the right edge: 220 of the window stay on the screen.
    QCursor::setPos(visible.right() + 1 - 10, visible.top() + 100);
    QCoreApplication::processEvents();
    if (QCursor::pos() != QPoint(visible.right() + 1 - 10, visible.top() + 100))
        GTEST_SKIP() << "this platform does not move the pointer";
    actions(pane()).tearOut(m_b.id);
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(routes(pane(m_opened[0]), m_opened[0]), QList<AppRoute>{m_b.route});
    const QRectF frame = space().pendingFrames().value(m_opened[0]);
    // On a screen from 0 to 1920 the pointer is at 1910. The usual 86 to the left of it would give
    // 1824 and leave only 96 visible, so the frame moves back to 1700.
    EXPECT_DOUBLE_EQ(frame.left(), visible.right() + 1 - 220);
    EXPECT_DOUBLE_EQ(frame.top(), visible.top() + 100 - 19);
    EXPECT_EQ(frame.size(), QSizeF(std::min(1400, visible.width()), std::min(900, visible.height())));

    // A window's last tab in its only pane is not torn off: no window opens.
    actions(pane()).tearOut(m_a.id);
    EXPECT_EQ(m_opened.size(), 1);
}

// The frame clamps near every edge of the screen the pointer is on.
TEST_F(PaneStripActionsTest, TheTearOffFrameIsClampedToThePointersScreen)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRectF v = screen->availableGeometry();
    const QSizeF size(400, 300);
    struct Case {
        const char *name;
        QPointF mouse;
        QPointF topLeft;
    };
    // Unclamped, the frame starts 86 left of the pointer and 19 above it: 300 and 200 give 214 and
    // 181. At the left edge 5 gives -81, which stays, as 319 of the 400 are still visible. At the
    // top 2 would give -17 and is held at 0. The right and bottom edges keep 220 and 120 on the
    // screen.
    const QList<Case> cases{
        {"inside", v.topLeft() + QPointF(300, 200), v.topLeft() + QPointF(214, 181)},
        {"right edge", QPointF(v.right() - 5, v.top() + 200), QPointF(v.right() - 220, v.top() + 181)},
        {"left edge", QPointF(v.left() + 5, v.top() + 200), QPointF(v.left() - 81, v.top() + 181)},
        {"top edge", QPointF(v.left() + 300, v.top() + 2), QPointF(v.left() + 214, v.top())},
        {"bottom edge", QPointF(v.left() + 300, v.bottom()), QPointF(v.left() + 214, v.bottom() - 120)},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        const std::optional<QRectF> frame = PaneStripActions::tearOffFrame(each.mouse, size);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->size(), size);
        EXPECT_NEAR(frame->left(), each.topLeft.x(), 1);
        EXPECT_NEAR(frame->top(), each.topLeft.y(), 1);
    }
    // An empty size falls back to 1400 by 900, cut down to the screen's available area.
    EXPECT_EQ(PaneStripActions::tearOffFrame(v.center(), QSizeF())->size(),
              QSizeF(std::min(1400.0, v.width()), std::min(900.0, v.height())));
}

} // namespace
} // namespace quorlin::ui::window
