// The memo library as the panes of real windows show it: tabs on a folder follow the folder's
// rename and deletion in every window, the sidebar filter's search reaches the library and stays
// with its pane (a folder just made opens without it), and a deletion the library holds for its
// undo is hidden from the sidebar and the palette as well.
#include "app/notefolderstore.h"
#include "app/undoabledeletion.h"
#include "platform/workpool.h"
#include "storage/databasequeue.h"
#include "storage/notefolders.h"
#include "storage/sqlconnection.h"
#include "support/eventpolls.h"
#include "support/screenshots.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/containers/quorlinpageheader.h"
#include "ui/design/controls/quorlinsearchfield.h"
#include "ui/library/librarymodel.h"
#include "ui/library/memoriesview.h"
#include "ui/palette/paletteindexstore.h"
#include "ui/sidebar/sidebarframe.h"
#include "ui/sidebar/sidebarmemorow.h"
#include "ui/sidebar/sidebarmemotree.h"
#include "ui/sidebar/sidebartreecontext.h"
#include "ui/window/routing/areaservices.h"
#include "ui/window/panes/paneview.h"
#include "ui/window/panes/panearea.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/window/tabs/tabbar.h"
#include "ui/window/windowfixture.h"
#include "workspace/panetabs.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace quorlin::ui::window {
namespace {

using workspace::AppRoute;
using workspace::AppTab;
using workspace::LibraryItem;
using workspace::WindowId;

class LibraryPanesTest : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        signIn();
    }
    void TearDown() override
    {
        platform::workPool().waitForDone();
        WindowFixture::TearDown();
    }

    storage::Source storeMemo(const QString &id, const QString &title)
    {
        storage::Source memo;
        memo.id = id;
        memo.type = storage::SourceType::note;
        memo.title = title;
        memo.processingStatus = storage::ProcessingStatus::completed;
        memo.capturedAt = memo.createdAt = QDateTime::currentDateTimeUtc();
        EXPECT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) { memo.save(db); }).ok());
        return memo;
    }

    static PaneView *activePane(MainWindow &window, workspace::WindowTabs &tabs)
    {
        return window.paneTree()->paneView(tabs.activePane());
    }
    static library::MemoriesView *libraryIn(PaneView &pane)
    {
        return qobject_cast<library::MemoriesView *>(pane.routedContent()->screen());
    }
};

// Alpha is open in a tab of the main window (reached from the chat list) and in a torn-off
// window; renamed to Gamma from the main window's sidebar, both tabs follow, and once Gamma is
// deleted both show all memos.
TEST_F(LibraryPanesTest, FolderTabsInEveryWindowFollowARenameAndFallBackWhenTheFolderGoes)
{
    ASSERT_TRUE(storage::NoteFolders::create(locations(), QStringLiteral("Alpha"), std::nullopt).ok());
    state().noteFolders().reload(true);
    const AppRoute alpha = AppRoute::memories(LibraryItem::folder(QStringLiteral("Alpha")));
    workspace::WindowTabs *mainTabs = space().window(WindowId::main());
    mainTabs->activePaneTabs()->changeGroup([&](workspace::TabGroup &group) {
        group.tabs[0].resetRoute(AppRoute::convos());
        group.tabs[0].pushRoute(alpha);
        group.tabs[0].title = QStringLiteral("Alpha");
    });
    const WindowId torn = tornWindow();
    workspace::WindowTabs *tornTabs = space().window(torn);
    AppTab tornFolder(alpha);
    tornFolder.title = QStringLiteral("Alpha");
    tornTabs->activePaneTabs()->changeGroup([&](workspace::TabGroup &group) { group.open(tornFolder); });
    auto mainWindow = shown();
    auto tornWindowShown = shown({}, torn);

    sidebar::SidebarMemoTree *tree = mainWindow->sidebar()->memoTree();
    tree->context().onRename(QStringLiteral("Alpha"));
    QInputDialog *prompt = tree->folderPrompt();
    ASSERT_TRUE(prompt);
    prompt->setTextValue(QStringLiteral("Gamma"));
    prompt->accept();

    const AppRoute gamma = AppRoute::memories(LibraryItem::folder(QStringLiteral("Gamma")));
    struct Shown {
        MainWindow *window;
        workspace::WindowTabs *tabs;
    };
    const Shown windows[] = {{mainWindow.get(), mainTabs}, {tornWindowShown.get(), tornTabs}};
    for (const Shown &each : windows) {
        ASSERT_TRUE(quorlin::test::processEventsUntil(
            [&] { return each.tabs->activePaneTabs()->group().activeTab()->route == gamma; }));
        const AppTab tab = *each.tabs->activePaneTabs()->group().activeTab();
        EXPECT_EQ(tab.title, QStringLiteral("Gamma"));
        PaneView *pane = activePane(*each.window, *each.tabs);
        ASSERT_TRUE(pane && pane->tabBar());
        const qsizetype at = each.tabs->activePaneTabs()->group().indexOf(tab.id);
        EXPECT_EQ(pane->tabBar()->items().value(at)->title(), QStringLiteral("Gamma"));
        // The pane shows the renamed folder's library, not a folder that is gone.
        library::MemoriesView *library = libraryIn(*pane);
        ASSERT_TRUE(library);
        EXPECT_EQ(library->model().state().item, LibraryItem::folder(QStringLiteral("Gamma")));
        EXPECT_EQ(library->header()->titleLabel()->text(), QStringLiteral("Gamma"));
    }
    // The way back is kept.
    EXPECT_EQ(mainTabs->activePaneTabs()->group().activeTab()->backStack, QList<AppRoute>{AppRoute::convos()});
    EXPECT_EQ(tornTabs->activePaneTabs()->group().tabs.first().route, AppRoute::convos());
    quorlin::test::saveShot(mainWindow->grab().toImage(), QStringLiteral("folder-tab-follow"),
                            QStringLiteral("light"));

    tree->context().onDelete(QStringLiteral("Gamma"));
    QMessageBox *confirm = nullptr;
    for (QMessageBox *box : mainWindow->findChildren<QMessageBox *>())
        if (box->text() == QStringLiteral("‘Gamma’ 폴더를 지울까요?"))
            confirm = box;
    ASSERT_TRUE(confirm);
    for (QAbstractButton *button : confirm->buttons())
        if (button->text() == QStringLiteral("폴더 지우기"))
            button->click();
    const AppRoute all = AppRoute::memories(LibraryItem::all());
    for (const Shown &each : windows) {
        ASSERT_TRUE(quorlin::test::processEventsUntil(
            [&] { return each.tabs->activePaneTabs()->group().activeTab()->route == all; }));
        EXPECT_EQ(each.tabs->activePaneTabs()->group().activeTab()->title, QStringLiteral("전체 메모"));
    }
    EXPECT_EQ(mainTabs->activePaneTabs()->group().activeTab()->backStack, QList<AppRoute>{AppRoute::convos()});
}

// Return in the sidebar's memo filter opens all memos with the text in the library's search
// field, filtering; the text stays with that pane when its tab goes to a chat list and back,
// while a library in another pane starts with its own empty text.
TEST_F(LibraryPanesTest, TheSidebarFiltersSearchOpensTheLibraryAndStaysWithItsPane)
{
    storeMemo(QStringLiteral("m1"), QStringLiteral("여행 계획"));
    storeMemo(QStringLiteral("m2"), QStringLiteral("장보기 목록"));
    workspace::WindowTabs *tabs = space().window(WindowId::main());
    auto window = shown();
    sidebar::SidebarFrame *frame = window->sidebar();
    frame->selectTab(platform::SidebarDestination::memories);
    frame->filterField()->lineEdit()->setFocus();
    frame->filterField()->lineEdit()->setText(QStringLiteral("여행"));
    QTest::keyClick(frame->filterField()->lineEdit(), Qt::Key_Return);

    PaneView *pane = activePane(*window, *tabs);
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return pane && libraryIn(*pane); }));
    library::MemoriesView *library = libraryIn(*pane);
    EXPECT_EQ(library->model().state().item, LibraryItem::all());
    EXPECT_EQ(library->searchField()->text(), QStringLiteral("여행"));
    EXPECT_FALSE(window->state().handOver->librarySearch);
    ASSERT_TRUE(quorlin::test::processEventsUntil(
        [&] { return library->model().visible().ids() == QStringList{QStringLiteral("m1")}; }));
    quorlin::test::saveShot(window->grab().toImage(), QStringLiteral("library-search-handover"),
                            QStringLiteral("light"));

    // Edited in the field, the text is the pane's: away to the chat list and back, it is there.
    library->searchField()->lineEdit()->setText(QStringLiteral("장보기"));
    const QUuid tab = *tabs->activePaneTabs()->group().activeId;
    tabs->activePaneTabs()->changeGroup([&](workspace::TabGroup &group) {
        group.tabs[group.indexOf(tab)].resetRoute(AppRoute::convos());
    });
    EXPECT_FALSE(libraryIn(*pane));
    tabs->activePaneTabs()->changeGroup([&](workspace::TabGroup &group) {
        group.tabs[group.indexOf(tab)].resetRoute(AppRoute::memories(LibraryItem::today()));
    });
    ASSERT_TRUE(libraryIn(*pane));
    EXPECT_EQ(libraryIn(*pane)->searchField()->text(), QStringLiteral("장보기"));

    // A search asked for while another pane, showing a chat list, is active turns that pane to a
    // library with the search; the first pane keeps its own.
    AppTab second(AppRoute::convos());
    const workspace::PaneId other =
        *tabs->split(tabs->activePane(), workspace::SplitEdge::trailing, workspace::TabGroup({second}, second.id));
    tabs->focus(other);
    QCoreApplication::processEvents();
    PaneView *otherPane = window->paneTree()->paneView(other);
    ASSERT_TRUE(otherPane);
    EXPECT_FALSE(libraryIn(*otherPane));
    frame->selectTab(platform::SidebarDestination::memories);
    frame->filterField()->lineEdit()->setFocus();
    frame->filterField()->lineEdit()->setText(QStringLiteral("목록"));
    QTest::keyClick(frame->filterField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return libraryIn(*otherPane) != nullptr; }));
    EXPECT_EQ(libraryIn(*otherPane)->searchField()->text(), QStringLiteral("목록"));
    EXPECT_FALSE(window->state().handOver->librarySearch);
    EXPECT_EQ(libraryIn(*pane)->searchField()->text(), QStringLiteral("장보기"));
}

// A folder made in the sidebar while the library searches opens empty and unfiltered: the pane's
// search used to come along, so the new folder said "결과가 없어요" for a search in it.
TEST_F(LibraryPanesTest, ANewFolderOpensWithoutThePanesSearch)
{
    storeMemo(QStringLiteral("m1"), QStringLiteral("여행 계획"));
    workspace::WindowTabs *tabs = space().window(WindowId::main());
    tabs->activePaneTabs()->changeGroup(
        [](workspace::TabGroup &group) { group.tabs[0].resetRoute(AppRoute::memories(LibraryItem::all())); });
    auto window = shown();
    PaneView *pane = activePane(*window, *tabs);
    ASSERT_TRUE(pane && libraryIn(*pane));
    QLineEdit *field = libraryIn(*pane)->searchField()->lineEdit();
    field->setText(QStringLiteral("여행"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(libraryIn(*pane)->model().state().appliedSearch, QStringLiteral("여행"));

    sidebar::SidebarMemoTree *tree = window->sidebar()->memoTree();
    tree->promptForNewFolder();
    ASSERT_TRUE(tree->folderPrompt());
    tree->folderPrompt()->setTextValue(QStringLiteral("기획"));
    tree->folderPrompt()->accept();

    ASSERT_TRUE(quorlin::test::processEventsUntil([&] {
        return libraryIn(*pane) && libraryIn(*pane)->model().state().item == LibraryItem::folder(QStringLiteral("기획"));
    }));
    library::MemoriesView *library = libraryIn(*pane);
    EXPECT_EQ(library->searchField()->text(), QString());
    EXPECT_EQ(library->model().searchText(), QString());
    EXPECT_EQ(library->model().state().appliedSearch, QString());
    EXPECT_FALSE(window->state().handOver->librarySearch);
    // Once loaded, the empty folder's own empty state: a new memo in it, not "전체 메모 보기".
    const QString newMemoHere = QStringLiteral("이 폴더에 새 메모");
    const QString showAll = QStringLiteral("전체 메모 보기");
    QStringList offered;
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] {
        offered.clear();
        if (QWidget *empty = library->list()->emptyState())
            for (QAbstractButton *button : empty->findChildren<QAbstractButton *>())
                offered.append(button->text());
        return offered.contains(newMemoHere) || offered.contains(showAll);
    })) << offered.join(u',').toStdString();
    EXPECT_TRUE(offered.contains(newMemoHere));
    EXPECT_FALSE(offered.contains(showAll));
}

// A memo deleted in the library, with its undo still offered, is gone from the sidebar's memo
// tree and the palette at once; undone, it comes back in both.
TEST_F(LibraryPanesTest, ALibrarysPendingDeletionIsHiddenFromTheSidebarAndThePalette)
{
    const storage::Source kept = storeMemo(QStringLiteral("m1"), QStringLiteral("남길 메모"));
    const storage::Source doomed = storeMemo(QStringLiteral("m2"), QStringLiteral("지울 메모"));
    workspace::WindowTabs *tabs = space().window(WindowId::main());
    tabs->activePaneTabs()->changeGroup([&](workspace::TabGroup &group) {
        group.tabs[0].resetRoute(AppRoute::memories(LibraryItem::all()));
    });
    auto window = shown();
    window->sidebar()->selectTab(platform::SidebarDestination::memories);
    sidebar::SidebarMemoTree *tree = window->sidebar()->memoTree();
    const auto treeIds = [tree] {
        QStringList ids;
        for (const storage::Source &memo : tree->rootMemos())
            ids.append(memo.id);
        ids.sort();
        return ids;
    };
    // The tree reads off the GUI thread.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return treeIds() == QStringList{kept.id, doomed.id}; }));
    palette::PaletteIndexStore palette(m_calls);
    palette.prepare(paletteReads(state()));
    const auto paletteIds = [&palette] {
        QStringList ids;
        for (const storage::PackedSource &memo :
             quorlin::test::besideTheWindows([&palette] { return palette.partialSnapshot(); }).sources)
            ids.append(memo.id);
        ids.sort();
        return ids;
    };
    ASSERT_EQ(paletteIds(), (QStringList{kept.id, doomed.id}));

    PaneView *pane = activePane(*window, *tabs);
    library::MemoriesView *library = libraryIn(*pane);
    ASSERT_TRUE(library);
    library->askDelete(doomed);
    ASSERT_TRUE(library->deleteDialog());
    for (QAbstractButton *button : library->deleteDialog()->buttons())
        if (button->text() == QStringLiteral("삭제"))
            button->click();
    ASSERT_EQ(library->model().pendingDeletion().size(), 1);
    // The bus, then its typed adapter, one turn each.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    m_calls.advance(sidebar::SidebarMemoTree::reloadDelay);
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return treeIds() == QStringList{kept.id}; }));
    EXPECT_EQ(paletteIds(), QStringList{kept.id});
    // Nothing is deleted yet: the shared undo notice knows nothing of it, the library's own does.
    EXPECT_FALSE(state().undoableDeletion().isPending());

    library->undoButton()->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    m_calls.advance(sidebar::SidebarMemoTree::reloadDelay);
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return treeIds() == QStringList{kept.id, doomed.id}; }));
    EXPECT_EQ(paletteIds(), (QStringList{kept.id, doomed.id}));
}

} // namespace
} // namespace quorlin::ui::window
