/*
 * Drives the whole memo screen through its widgets and checks the header, filter bar, dialogs,
 * undo banner and settings against what is stored. A test stores its rows first, then calls
 * makeView(), which hooks the screen up to the fixture's stores and a clock fixed at the noon
 * memo() uses. The screen reads and writes off the GUI thread, so a test calls settleView() or
 * polls before it looks at results that come from storage. Callbacks from the screen write into
 * members of the test class, and these are what the checks compare.
 */
#include "listfixture.h"
#include "platform/settings.h"
#include "support/eventpolls.h"
#include "support/heldqueue.h"
#include "support/logcapture.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlinpageheader.h"
#include "ui/design/controls/quorlinsearchfield.h"
#include "ui/library/calendarpopover.h"
#include "ui/library/libraryfilterbar.h"
#include "ui/library/memoriesview.h"
#include "ui/library/selectionbar.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::test {
namespace {

using ui::library::KindFilter;
using ui::library::MemoriesView;
using ui::library::WikiFilter;
using workspace::LibraryItem;

class MemoriesViewTest : public ListFixture {
protected:
    // The view goes first because its model holds plain pointers to the sources, wikis and calls
    // of the fixture, and the setup also points at the folders. They must still exist while the
    // view is taken down.
    void TearDown() override
    {
        view.reset();
        ListFixture::TearDown();
    }
    // With show set to false the view is built but neither shown nor waited for. Tests use that to
    // change the state before the first show, or to look at the screen while its read is still
    // held back.
    void makeView(const LibraryItem &item = LibraryItem::all(), bool show = true)
    {
        MemoriesView::Setup setup;
        setup.model.item = item;
        setup.model.sources = sources.get();
        setup.model.wikis = wikis.get();
        setup.model.calls = &calls;
        // The clock stands at the time of a memo made with minutesAgo 0. A memo stored with 10 was
        // therefore captured at 11:50 today, whatever day the test runs on.
        setup.model.now = [] { return memo("now").capturedAt; };
        setup.model.timeZone = QTimeZone("Asia/Seoul");
        setup.folders = folders.get();
        setup.services = services();
        // Reads the member at each call instead of copying it, so a test can change quickKeys
        // after the view has been built.
        setup.services.quickMemoryKeys = [this] { return quickKeys; };
        setup.navigate = [this](const LibraryItem &target) { navigated.append(target.id()); };
        // Hands the request out once: the old value is returned and the flag is cleared in the
        // same step, so a second call gets false.
        setup.takeSelectionRequest = [this] { return std::exchange(selectionRequested, false); };
        setup.calendar.now = [] { return memo("now").capturedAt; };
        setup.calendar.firstDayOfWeek = Qt::Sunday;
        view = std::make_unique<MemoriesView>(std::move(setup));
        view->resize(1000, 700);
        if (show) {
            view->show();
            QApplication::processEvents();
            settleView();
        }
    }
    ui::library::LibraryFilterBar &bar() const { return *view->filterBar(); }
    // Lets the screen's reads off the GUI thread arrive.
    void settleView()
    {
        EXPECT_TRUE(quorlin::test::processEventsUntil([this] { return !view->model().isLoading(); }));
    }

    std::unique_ptr<MemoriesView> view;
    QStringList navigated;
    QKeySequence quickKeys;
    bool selectionRequested = false;
};

TEST_F(MemoriesViewTest, headerButtonsFollowSelectionAndNameTheShortcut)
{
    storeMemo("M1", 10);
    makeView();
    EXPECT_EQ(view->header()->titleLabel()->text(), QStringLiteral("전체 메모"));
    EXPECT_EQ(view->header()->subtitleLabel()->text(), QStringLiteral("1개 · 오늘 1개 추가됨"));
    EXPECT_EQ(view->searchField()->lineEdit()->placeholderText(), QStringLiteral("메모 검색 (Ctrl+F)"));
    EXPECT_EQ(view->selectButton()->toolTip(), QStringLiteral("메모를 골라 위키로 정리하거나 한꺼번에 지워요"));
    EXPECT_EQ(view->newMemoButton()->toolTip(), QStringLiteral("메모를 쓰거나 파일을 끌어다 놓아 저장해요 (단축키 없음)"));
    EXPECT_FALSE(view->cancelSelectionButton()->isVisible());
    EXPECT_FALSE(view->selectionBar()->isVisible());

    QTest::mouseClick(view->selectButton(), Qt::LeftButton);
    EXPECT_TRUE(view->selection().isSelecting());
    EXPECT_FALSE(view->selectButton()->isVisible());
    EXPECT_FALSE(view->newMemoButton()->isVisible());
    EXPECT_TRUE(view->cancelSelectionButton()->isVisible());
    EXPECT_TRUE(view->selectionBar()->isVisible());
    // One memo is checked before cancelling, so that the empty id set below shows that cancelling
    // drops the choice and does not merely leave the mode.
    view->selection().toggleMemo("M1");
    QTest::mouseClick(view->cancelSelectionButton(), Qt::LeftButton);
    EXPECT_FALSE(view->selection().isSelecting());
    EXPECT_TRUE(view->selection().ids().isEmpty());

    // The keys change while the view is open. The load that follows is the occasion on which the
    // button's tooltip is expected to take them up.
    quickKeys = QKeySequence(QStringLiteral("Ctrl+Alt+M"));
    view->model().load();
    settleView();
    EXPECT_EQ(view->newMemoButton()->toolTip(), QStringLiteral("메모를 쓰거나 파일을 끌어다 놓아 저장해요 (Ctrl+Alt+M)"));
}

TEST_F(MemoriesViewTest, newMemoFilesIntoTheFolderItemOnly)
{
    makeFolder("a");
    makeFolder("b", QStringLiteral("a"));
    makeView(LibraryItem::folder("a/b"));
    view->newMemo();
    // Drops the first view before the second is built. Assigning in makeView() alone would have
    // both alive for a moment, since the new view is constructed before the old one is released.
    view.reset();
    makeView(LibraryItem::inbox());
    view->newMemo();
    EXPECT_EQ(newMemos, (QStringList{"a/b", "<none>"}));
}

TEST_F(MemoriesViewTest, filterBarShowsWhatTheItemAndStateAllow)
{
    makeFolder("a");
    storeMemo("N1", 10, QStringLiteral("a"));
    storage::Source voice = memo("V1", 20, QStringLiteral("a/b"), storage::SourceType::voice);
    store(voice);
    // The folder ab starts with the same letter as a but does not lie under it. Matching paths by
    // bare prefix would count this row too and give 3 in place of 2.
    store(memo("S1", 30, QStringLiteral("ab"), storage::SourceType::screenshot));
    store(memo("T1", 40, std::nullopt, storage::SourceType::selectedText));
    makeView(LibraryItem::folder("a"));
    // No wiki page: no segments; the kind menu counts a and a/b only.
    for (auto *segment : bar().wikiSegments())
        EXPECT_FALSE(segment->isVisible());
    EXPECT_EQ(bar().kindRows(), (QStringList{"모든 종류 · 2", "직접 쓴 메모 · 1", "음성 · 1"}));
    EXPECT_EQ(bar().kindChip()->text(), QStringLiteral("종류"));
    // A search does not narrow the kinds.
    view->searchField()->setText(QStringLiteral("없는 말"));
    view->model().submitSearch();
    settleView();
    // Still the three rows from before: all kinds, notes and voice. The search matches no memo, so
    // counting only its results would have left fewer.
    EXPECT_EQ(bar().kindRows().size(), 3);
    bar().chooseKind(KindFilter::voice);
    EXPECT_EQ(bar().kindChip()->text(), QStringLiteral("음성"));
    EXPECT_TRUE(bar().kindChip()->isActive());

    // Linking a single memo to a wiki page is enough to bring the segments up, but only once the
    // membership has been read again. Selection mode then hides them while the date chip stays.
    storeWikiWith("W", "위키", {"N1"});
    view->model().loadWikiMembership();
    settleView();
    for (auto *segment : bar().wikiSegments())
        EXPECT_TRUE(segment->isVisible());
    view->selection().begin();
    for (auto *segment : bar().wikiSegments())
        EXPECT_FALSE(segment->isVisible());
    EXPECT_TRUE(bar().dateChip()->isVisible());

    view.reset();
    makeView(LibraryItem::today());
    EXPECT_FALSE(bar().dateChip()->isVisible());
}

TEST_F(MemoriesViewTest, anEmptyLibraryListsOnlyAllKinds)
{
    makeView();
    EXPECT_EQ(bar().kindRows(), QStringList{"모든 종류 · 0"});
    EXPECT_EQ(view->list()->content().mode, ui::library::MemoListContent::Mode::firstRun);
}

// Until a read of the memos is back the screen says nothing about them: no "0개" and no
// first-run state, also while the database is busy and after a read that failed.
TEST_F(MemoriesViewTest, theEmptyStateWaitsForAReadWithNoRows)
{
    using Mode = ui::library::MemoListContent::Mode;
    // Each row prepares a database, may hold it busy, and names the list mode and subtitle
    // expected. An empty subtitle means no count may be shown, which is different from a count of
    // zero.
    const struct {
        const char *name;
        std::function<void()> prepare;
        bool held; // the database stays busy while the screen is looked at
        Mode mode;
        QString subtitle;
        bool emptyState;
    } cases[] = {
        {"before the first read", [] {}, true, Mode::loading, QString(), false},
        {"a read with no rows", [] {}, false, Mode::firstRun, QStringLiteral("0개"), true},
        {"a failed read",
         [this] {
             // With the table renamed, a later read of the memos fails. The screen has to stay in
             // the loading mode then, because a failure must not pass for an empty library.
             ASSERT_TRUE(besideTheWindows([&] { return queue->write([](storage::SqlConnection &db) {
                                  db.execute(QStringLiteral("ALTER TABLE source RENAME TO source_moved"), {});
                              }); }).ok());
         },
         false, Mode::loading, QString(), false},
        {"a read with rows", [this] { storeMemo(QStringLiteral("A"), 1); }, false, Mode::list,
         QStringLiteral("1개 · 오늘 1개 추가됨"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the view and the work still running let go of the old stores first.
        // The folder store follows because it was built on the source repository, which is
        // replaced below.
        view.reset();
        // The last case's work ends before its database goes, waited for beside the windows.
        besideTheWindows([] { platform::SerialStore::waitForDetached(); });
        platform::workPool().waitForDone();
        folders.reset();
        // A directory per case gives each one a fresh database, so the table renamed in one case
        // cannot spoil the next.
        const QString folder = tempPath() + QStringLiteral("/") + QString::fromUtf8(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        queue = besideTheWindows([&] { return openMigratedTestDatabase(folder); });
        ASSERT_NE(queue, nullptr);
        sources = std::make_unique<storage::SourceRepository>(*queue, locations());
        wikis = std::make_unique<storage::WikiRepository>(*queue, locations());
        folders = std::make_unique<app::NoteFolderStore>(*sources);
        // Runs only after the new queue and repositories are in place, because the preparations
        // write through them.
        c.prepare();
        LogCapture log;
        // Taken before the view is built, so that the view's first read has to wait behind it.
        std::optional<HeldDatabaseQueue> busy;
        if (c.held)
            busy.emplace(*queue);
        makeView(LibraryItem::all(), false);
        view->show();
        // A held case must not settle here: the read cannot finish before the release, so the wait
        // would run out and fail.
        if (!c.held)
            settleView();
        QApplication::processEvents();
        EXPECT_EQ(view->list()->content().mode, c.mode);
        EXPECT_EQ(view->header()->subtitleLabel()->text(), c.subtitle);
        bool emptyShown = false;
        for (const auto *state : view->findChildren<ui::design::QuorlinEmptyState *>())
            emptyShown = emptyShown || state->isVisible();
        EXPECT_EQ(emptyShown, c.emptyState);
        // The same view goes on after the release. Its read now comes back with no rows, and the
        // screen moves from loading to the first-run state. The limit check makes sure that the
        // hold did not end by itself while the checks above were running.
        if (busy) {
            EXPECT_TRUE(view->model().isLoading());
            busy->release();
            EXPECT_FALSE(busy->outlastedTheLimit());
            settleView();
            QApplication::processEvents();
            EXPECT_EQ(view->list()->content().mode, Mode::firstRun);
        }
    }
}

TEST_F(MemoriesViewTest, dateChipAndSortMenu)
{
    storeMemo("M1", 10);
    // An order name that the program does not know. The view is expected to fall back to newest
    // capture first, as the tooltip below shows.
    platform::Settings::setValue(QStringLiteral("memoSortOrder"), QStringLiteral("sideways"));
    makeView();
    EXPECT_EQ(bar().sortButton()->toolTip(), QStringLiteral("정렬 · 보기 방식 (지금: 최근 저장순)"));
    EXPECT_EQ(bar().calendarButton()->text(), QStringLiteral("날짜"));
    EXPECT_FALSE(bar().clearDateButton()->isVisible());

    bar().toggleCalendar();
    ASSERT_NE(bar().calendar(), nullptr);
    bar().calendar()->select(memo("now").capturedAt.toTimeZone(QTimeZone("Asia/Seoul")).date());
    EXPECT_TRUE(view->model().state().dateFilter.has_value());
    EXPECT_TRUE(bar().calendarButton()->isActive());
    EXPECT_TRUE(bar().clearDateButton()->isVisible());
    EXPECT_EQ(bar().clearDateButton()->toolTip(), QStringLiteral("날짜 필터 해제"));
    // Clearing leaves the open calendar open.
    QTest::mouseClick(bar().clearDateButton(), Qt::LeftButton);
    EXPECT_FALSE(view->model().state().dateFilter.has_value());
    EXPECT_NE(bar().calendar(), nullptr);

    QMenu *menu = bar().sortMenu();
    QStringList titles;
    QAction *oldest = nullptr;
    for (QAction *action : menu->actions()) {
        // A separator that carries text is the menu's heading and is listed by its text. Only a
        // bare one becomes a dash, so the list shows 정렬 first and a dash before the compact
        // switch.
        titles.append(action->isSeparator() && action->text().isEmpty() ? QStringLiteral("-") : action->text());
        if (action->text() == QStringLiteral("오래된 순"))
            oldest = action;
    }
    EXPECT_EQ(titles, (QStringList{"정렬", "최근 저장순", "최근 수정순", "오래된 순", "제목순", "-", "촘촘하게 보기"}));
    ASSERT_NE(oldest, nullptr);
    oldest->trigger();
    EXPECT_EQ(platform::Settings::value(QStringLiteral("memoSortOrder")).toString(), QStringLiteral("oldest"));
    menu->actions().last()->trigger();
    EXPECT_TRUE(platform::Settings::value(QStringLiteral("memoCompactRows")).toBool());
    EXPECT_TRUE(view->list()->compactRows());
}

TEST_F(MemoriesViewTest, showingTakesTodayAndTheSelectionRequest)
{
    storeMemo("M1", 10);
    // 3000 minutes are 50 hours, so this memo dates from 30 May and falls outside today.
    storeMemo("OLD", 3000);
    storeWikiWith("W", "위키", {"OLD"});
    selectionRequested = true;
    makeView(LibraryItem::today(), false);
    // Clears the day filter before the first show. The filter found afterwards must have been set
    // by showing the today item.
    view->model().setDateFilter(std::nullopt);
    view->show();
    QApplication::processEvents();
    settleView();
    ASSERT_TRUE(view->model().state().dateFilter.has_value());
    EXPECT_EQ(view->model().visible().ids(), QStringList{"M1"});
    EXPECT_TRUE(view->selection().isSelecting());
    // A wiki page exists, so taking up the request also narrows the list to memos in no page. The
    // flag is false again afterwards because the request was handed out.
    EXPECT_EQ(view->model().state().wikiFilter, WikiFilter::unlinked);
    EXPECT_FALSE(selectionRequested);

    // A request with no wiki page leaves the wiki filter alone.
    view.reset();
    ASSERT_TRUE(besideTheWindows([&] { return queue->write([](storage::SqlConnection &db) { db.execute(QStringLiteral("DELETE FROM wiki"), {}); }); }).ok());
    selectionRequested = true;
    makeView(LibraryItem::all());
    EXPECT_TRUE(view->selection().isSelecting());
    EXPECT_EQ(view->model().state().wikiFilter, WikiFilter::all);
}

TEST_F(MemoriesViewTest, deleteDialogsAndTheUndoBanner)
{
    const storage::Source m1 = storeMemo("M1", 10);
    storeMemo("M2", 20);
    makeFolder("a");
    makeFolder("b", QStringLiteral("a"));
    makeView();

    // Escape deletes nothing.
    view->askDelete(m1);
    ASSERT_NE(view->deleteDialog(), nullptr);
    EXPECT_EQ(view->deleteDialog()->text(), QStringLiteral("이 메모를 삭제할까요?"));
    QTest::keyClick(view->deleteDialog(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(view->model().pendingDeletion().isEmpty());
    EXPECT_FALSE(view->undoBanner()->isVisible());

    // Confirming hides M1 at once and shows the banner, while the deletion itself is still
    // pending. That is why undo can bring the row back and the count returns to 2.
    view->askDelete(m1);
    for (QAbstractButton *button : view->deleteDialog()->buttons())
        if (button->text() == QStringLiteral("삭제"))
            button->click();
    EXPECT_EQ(view->model().visible().ids(), QStringList{"M2"});
    EXPECT_EQ(view->model().undoBannerMessage(), QStringLiteral("메모 1개를 삭제했어요"));
    EXPECT_TRUE(view->undoBanner()->isVisible());
    QTest::mouseClick(view->undoButton(), Qt::LeftButton);
    settleView();
    EXPECT_FALSE(view->undoBanner()->isVisible());
    EXPECT_EQ(view->model().visible().ids().size(), 2);

    view->askDeleteFolder(QStringLiteral("a/b"));
    ASSERT_NE(view->folderDialog(), nullptr);
    // The path is a/b, but the dialog names only the last part.
    EXPECT_EQ(view->folderDialog()->text(), QStringLiteral("‘b’ 폴더를 삭제할까요?"));
    QStringList buttons;
    for (QAbstractButton *button : view->folderDialog()->buttons())
        buttons.append(button->text());
    EXPECT_TRUE(buttons.contains(QStringLiteral("폴더 삭제")));
    view->folderDialog()->reject();
}

TEST_F(MemoriesViewTest, renameKeepsTheMemoForBlankUnchangedOrCancelled)
{
    const storage::Source m1 = storeMemo("M1", 10);
    makeView();
    const auto titleNow = [this] {
        auto read = besideTheWindows([&] { return queue->read([](storage::SqlConnection &db) {
            return db.queryOne(QStringLiteral("SELECT title FROM source WHERE id = 'M1'"));
        }); });
        // A failed read or a missing row gives an empty string. No case expects that title, so the
        // poll goes on until its time is up.
        return read.ok() && read.value() ? read.value()->value("title").toString() : QString();
    };
    // The renaming case comes last because it changes the stored title that the other three expect
    // to find untouched. It also shows that blanks around the new title are cut off.
    const struct {
        const char *name;
        QString text;
        bool accept;
        QString title;
    } cases[] = {
        {"cancelled", "다른 제목", false, "메모 M1"},
        {"blank", "   ", true, "메모 M1"},
        {"unchanged", "메모 M1", true, "메모 M1"},
        {"renamed", "  새 제목 ", true, "새 제목"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view->askRename(m1);
        QInputDialog *dialog = view->renameDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("이름 바꾸기"));
        EXPECT_EQ(dialog->labelText(), QStringLiteral("이름"));
        EXPECT_EQ(dialog->okButtonText(), QStringLiteral("바꾸기"));
        EXPECT_EQ(dialog->cancelButtonText(), QStringLiteral("취소"));
        dialog->setTextValue(c.text);
        if (c.accept)
            dialog->accept();
        else
            dialog->reject();
        // A rename is stored off the GUI thread.
        EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return titleNow() == c.title; }));
    }
}

TEST_F(MemoriesViewTest, hidingCommitsThePendingDeletionAndFocusRequestsFocusTheField)
{
    const storage::Source m1 = storeMemo("M1", 10);
    makeView();
    view->focusSearch();
    EXPECT_TRUE(view->searchField()->isFocused());
    // The deletion is only scheduled here. Hiding the view commits it: the pending list is empty
    // at once, while the rows leave the table later on a worker. M1 was the only memo, so the
    // table must end up empty.
    view->model().scheduleDeletion({m1});
    view->hide();
    EXPECT_TRUE(view->model().pendingDeletion().isEmpty());
    // The rows are deleted off the GUI thread.
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return !view->model().isLoading(); }));
    auto read = besideTheWindows([&] { return queue->read([](storage::SqlConnection &db) {
        return db.queryAll(QStringLiteral("SELECT id FROM source"));
    }); });
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(read.value().isEmpty());
}

} // namespace
} // namespace quorlin::test
