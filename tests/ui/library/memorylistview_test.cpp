/*
 * Tests the memo list from its content, which is a flat run of folder, memo, search and header
 * entries, down to the row widgets built from it. A test stores rows, opens the list or builds it
 * unloaded, acts through clicks, drags or menus, and then compares entries, selection and recorded
 * callbacks. Moves and reads run off the GUI thread, so results are waited for with settle() or a
 * poll, and a model is loaded again before its stored folders are checked. Where a moment in the
 * middle of loading matters, the database queue is held to stop time there.
 */
#include "listfixture.h"
#include "support/heldqueue.h"
#include "platform/settings.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/painted/symboltile.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/library/lazycolumn.h"
#include "ui/library/librarytexts.h"
#include "ui/library/chatsearchrow.h"
#include "ui/library/emptyfolderhint.h"
#include "ui/library/folderrow.h"
#include "ui/library/listsectionheader.h"
#include "ui/library/searchingindicator.h"
#include "ui/library/wikimatchrow.h"
#include "ui/library/memoryrowview.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::test {
namespace {

using ui::library::LibrarySelection;
using ui::library::MemoListContent;
using ui::library::MemoListEntry;
using ui::library::MemoryRowView;
using workspace::LibraryItem;
using Kind = MemoListEntry::Kind;

class MemoryListViewTest : public ListFixture {
protected:
    // Reduces the content to its entry kinds in display order, which lets a test check the layout
    // without naming each row.
    QList<Kind> kinds() const
    {
        QList<Kind> out;
        for (const MemoListEntry &entry : list->content().entries)
            out.append(entry.kind);
        return out;
    }
    // Clicks the built row of an entry with modifiers, as the user would.
    void clickEntry(int index, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *row = list->entryRow(index);
        // Rows exist as widgets only near the view, so the index may have none. The assertion ends
        // this helper alone and the calling test runs on, with the failure recorded together with
        // the index.
        ASSERT_NE(row, nullptr) << index;
        QTest::mouseClick(row, Qt::LeftButton, modifiers, QPoint(60, 12));
    }
    // The model of item and its list, nothing read yet.
    void makeUnloaded(const LibraryItem &item = LibraryItem::all())
    {
        // Loading is left to the test, so that it can connect to the model or hold the queue
        // before the first read starts. The list refers to both the model and the selection, which
        // is why tests that build several lists release the list first, then the selection, then
        // the model.
        ui::library::LibraryModel::Setup setup;
        setup.item = item;
        setup.sources = sources.get();
        setup.wikis = wikis.get();
        setup.calls = &calls;
        model = std::make_unique<ui::library::LibraryModel>(std::move(setup));
        selection = std::make_unique<LibrarySelection>();
        list = std::make_unique<ui::library::MemoryListView>(*model, *selection, *folders, *sources,
                                                             services());
    }
    // Builds the payload as plain text, the form in which the list's own drags carry their ids.
    static std::unique_ptr<QMimeData> text(const QString &value)
    {
        auto data = std::make_unique<QMimeData>();
        data->setText(value);
        return data;
    }
};

TEST_F(MemoryListViewTest, firstRunMessageNamesBothShortcutsOrNone)
{
    // Without a shortcut the message keeps its wording and puts 단축키 없음 in place of the keys, for
    // each of the two independently.
    EXPECT_EQ(ui::library::firstRunMessage({}, {}),
              QStringLiteral("화면 어디서나 단축키 없음로 스크린샷을, 단축키 없음로 메모를 저장할 수 있어요."));
    EXPECT_EQ(ui::library::firstRunMessage(QKeySequence(QStringLiteral("Ctrl+Shift+S")), {}),
              QStringLiteral("화면 어디서나 Ctrl+Shift+S로 스크린샷을, 단축키 없음로 메모를 저장할 수 있어요."));
    open();
    EXPECT_EQ(list->content().mode, MemoListContent::Mode::firstRun);
    auto *empty = qobject_cast<ui::design::QuorlinEmptyState *>(list->emptyState());
    ASSERT_NE(empty, nullptr);
    auto *button = qobject_cast<QAbstractButton *>(empty->actions());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("새 메모"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(newMemos, QStringList{"<none>"});
}

TEST_F(MemoryListViewTest, browsingShowsFolderSectionsAndInboxAFlatList)
{
    makeFolder("a");
    makeFolder("b", QStringLiteral("a"));
    storeMemo("M1", 10, QStringLiteral("a"));
    storeMemo("M2", 20, QStringLiteral("a/b"));
    storeMemo("M3", 30);
    open();
    // Collapsed: the folder row alone, then the loose memo.
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::folder, Kind::memo}));
    // A collapsed folder hides the rows of its subfolders, yet their paths stay in this list: a/b
    // is named although only a has a row.
    EXPECT_EQ(list->content().visibleFolderPaths, (QStringList{"a", "a/b"}));
    clickEntry(0); // a plain click expands
    // Subfolders come before the memos of the same folder. M2 is still missing because a/b itself
    // stays collapsed, and M3 follows last as a memo in no folder.
    EXPECT_EQ(list->content().selectionKeys(), (QStringList{"f:a", "f:a/b", "m:M1", "m:M3"}));
    EXPECT_FALSE(list->content().entries.at(2).folderLabel); // the folder view names no folder

    // Inbox without a search lists its memos flat, not the folder sections.
    list.reset();
    open(LibraryItem::inbox());
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::memo}));
    EXPECT_EQ(list->content().entries.at(0).memo->id, QStringLiteral("M3"));
}

TEST_F(MemoryListViewTest, searchingListsChatRowWikiRowsMemosAndTheMeaningSection)
{
    storeMemo("M1", 10, QStringLiteral("a/b"));
    storeMemo("M2", 20);
    open();
    // The search by meaning is stood in for by its stored results.
    model->setSearchText(QStringLiteral("메모 M1"));
    settle();
    model->submitSearch();
    settle();
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::chatRow, Kind::memo}));
    // Search results are not grouped under folders, so the memo names its own folder, by the last
    // part of a/b.
    EXPECT_EQ(list->content().entries.at(1).folderLabel, QStringLiteral("b"));
    auto *chat = qobject_cast<ui::library::ChatSearchRow *>(list->entryRow(0));
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->label()->text(), QStringLiteral("‘메모 M1’ 로 대화하기"));

    // The chat row starts a chat with the field's text, trimmed; blank text does nothing.
    list->setFieldText(QStringLiteral("   "));
    // The applied search is still 메모 M1 here, but the row goes by the field's current text. With
    // only blanks in the field the click starts nothing.
    clickEntry(0);
    EXPECT_TRUE(chats.isEmpty());
    list->setFieldText(QStringLiteral("  제주 여행 "));
    clickEntry(0);
    EXPECT_EQ(chats, QStringList{"제주 여행"});
}

TEST_F(MemoryListViewTest, contentOrderOfASearchWithMeaningMatchesAndWikiPages)
{
    QList<storage::Source> loaded;
    for (const char *id : {"A", "B", "C"}) {
        storage::Source source = memo(id);
        source.title = QStringLiteral("제목 ") + id;
        loaded.append(source);
    }
    ui::library::LibraryState state;
    state.appliedSearch = QStringLiteral("제목 A");
    // The list's rows are list rows: storage found the text match.
    state.textMatchIDs = {"A"};
    // A is found both by text and by meaning and is listed once, with the text matches. Only C is
    // left for the section of close meanings, hence a count of 1, and B, matched by neither, does
    // not appear.
    state.semanticMatchIDs = {"C", "A"};
    search::WikiSearchResult wiki;
    wiki.wiki.id = QStringLiteral("W");
    wiki.wiki.title = QStringLiteral("여행");
    const MemoListContent content =
        ui::library::memoListContent(quorlin::test::packedMemos(loaded), state, {wiki}, false, {}, {});
    QList<Kind> order;
    for (const auto &entry : content.entries)
        order.append(entry.kind);
    // Read in order: the chat row, the wiki page W, memo A, the section header, memo C.
    EXPECT_EQ(order, (QList<Kind>{Kind::chatRow, Kind::wikiMatch, Kind::memo, Kind::sectionHeader, Kind::memo}));
    EXPECT_EQ(content.entries.at(3).title, QStringLiteral("뜻이 가까운 메모"));
    EXPECT_EQ(content.entries.at(3).count, 1);

    // Only meaning can still bring something: the indicator; nothing can: no result.
    state.appliedSearch = QStringLiteral("없는 말");
    state.textMatchIDs = {};
    state.semanticMatchIDs = {};
    // The two calls differ only in the fourth argument, which says whether the search by meaning
    // is still under way. That alone decides between waiting and reporting no result.
    EXPECT_EQ(ui::library::memoListContent(quorlin::test::packedMemos(loaded), state, {}, true, {}, {}).mode,
              MemoListContent::Mode::searching);
    EXPECT_EQ(ui::library::memoListContent(quorlin::test::packedMemos(loaded), state, {}, false, {}, {}).mode,
              MemoListContent::Mode::noResult);
    // Wiki pages alone are still a list: the chat row and the wiki rows.
    EXPECT_EQ(ui::library::memoListContent(quorlin::test::packedMemos(loaded), state, {wiki}, false, {}, {}).entries.size(), 2);
}

TEST_F(MemoryListViewTest, plainClickOpensAndModifiedClicksSelect)
{
    storeMemo("M1", 10);
    storeMemo("M2", 20);
    open();
    // M1 was captured later than M2 and therefore stands at index 0.
    clickEntry(0);
    EXPECT_EQ(opened, QStringList{"M1"});
    EXPECT_FALSE(selection->isSelecting());

    // A click with Ctrl enters selection mode by itself and checks the row it hit. No memo is
    // opened, so the opened list still holds one entry at the end.
    clickEntry(1, Qt::ControlModifier);
    EXPECT_TRUE(selection->isSelecting());
    EXPECT_EQ(selection->ids(), QSet<QString>{"M2"});
    clickEntry(0); // inside selection mode a plain click toggles, never opens
    EXPECT_EQ(selection->ids(), (QSet<QString>{"M1", "M2"}));
    EXPECT_EQ(opened.size(), 1);
    auto *row = list->memoRow(QStringLiteral("M1"));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->checkMark(), nullptr);
    EXPECT_EQ(row->checkMark()->accessibleName(), QStringLiteral("선택됨"));
}

TEST_F(MemoryListViewTest, shiftRangesAddOnlyAndSkipCollapsedFolders)
{
    makeFolder("a");
    makeFolder("z");
    storeMemo("A1", 5, QStringLiteral("a"));
    storeMemo("Z1", 6, QStringLiteral("z"));
    storeMemo("L1", 10);
    storeMemo("L2", 20);
    open();
    // Display order: f:a (collapsed), f:z (expanded) with Z1, then L1, L2.
    folders->toggle(QStringLiteral("z"));
    ASSERT_EQ(list->content().selectionKeys(), (QStringList{"f:a", "f:z", "m:Z1", "m:L1", "m:L2"}));
    const auto index = [this](const QString &key) {
        return key.startsWith("f:") ? list->entryIndexOfFolder(key.mid(2)) : list->entryIndexOfMemo(key.mid(2));
    };
    // Take the first case: Ctrl on L2 sets the anchor at the last key, and Shift on f:a reaches up
    // to the first. The range covers both folders, Z1, L1 and L2, but not A1. In the third case
    // the second click on Z1 unchecks it and still leaves the anchor there, so Shift on L2 brings
    // Z1 back along with L1 and L2.
    const struct {
        const char *name;
        QStringList clicks; // "S" prefix: Shift-click, "C": Ctrl-click, else plain
        QSet<QString> ids;
        QSet<QString> folders;
    } cases[] = {
        {"range from a memo up to a folder", {"Cm:L2", "Sf:a"}, {"L2", "L1", "Z1"}, {"a", "z"}},
        {"no anchor only toggles", {"Sm:L1"}, {"L1"}, {}},
        {"range only adds", {"Cm:L1", "Cm:Z1", "Cm:Z1", "Sm:L2"}, {"L1", "L2", "Z1"}, {}},
        {"a second range measures from the same anchor", {"Cm:L1", "Sm:L2", "Sf:z"}, {"L1", "L2", "Z1"}, {"z"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        selection = std::make_unique<LibrarySelection>(); // no anchor left over
        list.reset();
        list = std::make_unique<ui::library::MemoryListView>(*model, *selection, *folders, *sources, services());
        list->resize(800, 600);
        // The first letter selects the modifier and is cut off, which leaves a key such as m:L2.
        // The index is looked up for each click because rows are addressed by position while the
        // cases name them by key.
        for (const QString &click : c.clicks) {
            const Qt::KeyboardModifiers modifiers = click.startsWith('S')   ? Qt::ShiftModifier
                                                    : click.startsWith('C') ? Qt::ControlModifier
                                                                            : Qt::NoModifier;
            clickEntry(index(click.mid(1)), modifiers);
        }
        EXPECT_EQ(selection->ids(), c.ids);
        EXPECT_EQ(selection->folders(), c.folders);
    }
}

TEST_F(MemoryListViewTest, dragTextCarriesTheSelectionOrTheOneMemo)
{
    const storage::Source m1 = storeMemo("M1", 10);
    const storage::Source m2 = storeMemo("M2", 20);
    storeMemo("M3", 30);
    open();
    // The caller owns the returned data, so it is kept in a unique_ptr here.
    std::unique_ptr<QMimeData> single(list->memoDragData(m1));
    EXPECT_EQ(single->text(), QStringLiteral("quorlin-memos:M1"));
    EXPECT_EQ(list->memoDragLabel(m1), QStringLiteral("메모 M1"));

    selection->begin();
    selection->toggleMemo("M1");
    selection->toggleMemo("M2");
    // The drag starts on M2 but carries the whole selection, with M1 first, because M2 is one of
    // the checked memos. The label then gives the number of memos and no title.
    std::unique_ptr<QMimeData> both(list->memoDragData(m2));
    EXPECT_EQ(both->text(), QStringLiteral("quorlin-memos:M1,M2"));
    EXPECT_EQ(list->memoDragLabel(m2), QStringLiteral("메모 2개"));
    // An unselected memo drags alone even while selecting.
    std::unique_ptr<QMimeData> other(list->memoDragData(memo("M3")));
    EXPECT_EQ(other->text(), QStringLiteral("quorlin-memos:M3"));
}

// A drop is taken by the ids it carries, with no read on the GUI thread; the move, on a worker,
// leaves out the ids of no stored memo and says nothing of them.
TEST_F(MemoryListViewTest, dropsTakeTheCarriedIdsIntoListedFoldersAndMoveOnlyStoredMemos)
{
    makeFolder("a");
    storeMemo("M1", 10);
    storeMemo("M2", 20);
    open();
    // The accepted list is decided from the text and the target alone. A text needs the memo
    // prefix, a named folder must be one the store lists, and no target means the free space of
    // the list. NOPE is accepted although no such memo exists, because finding that out would take
    // a read.
    const struct {
        const char *name;
        QString text;
        std::optional<QString> target;
        QStringList accepted;
    } cases[] = {
        {"own payload into a folder", "quorlin-memos:M1,M2", QStringLiteral("a"), {"M1", "M2"}},
        {"unknown ids left to the move", "quorlin-memos:M1,NOPE", QStringLiteral("a"), {"M1", "NOPE"}},
        {"repeated ids taken once", "quorlin-memos:M2,M2", QStringLiteral("a"), {"M2"}},
        {"text from another program", "M1", QStringLiteral("a"), {}},
        {"a folder payload", "quorlin-folder:a", std::nullopt, {}},
        {"a folder the store does not list", "quorlin-memos:M1", QStringLiteral("gone"), {}},
        {"a crafted path", "quorlin-memos:M1", QStringLiteral("../a"), {}},
        {"free space of all", "quorlin-memos:M1", std::nullopt, {"M1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list->acceptedDrop(text(c.text).get(), c.target), c.accepted);
    }
    // The return value only says that the drop was taken. The move follows on a worker, so the
    // toast is waited for, and the model is loaded again before its rows can show the new folder.
    EXPECT_TRUE(list->dropOn(text("quorlin-memos:M1").get(), QStringLiteral("a")));
    ASSERT_TRUE(processEventsUntil([&] { return !successToasts.isEmpty(); }));
    EXPECT_EQ(successToasts, QStringList{"‘a’ 폴더로 옮겼어요"});
    model->load();
    settle();
    EXPECT_EQ(model->sources().at(0).folder(), QStringLiteral("a"));

    // Only ids of no stored memo: nothing moves, and no toast says anything.
    EXPECT_TRUE(list->dropOn(text("quorlin-memos:NOPE").get(), QStringLiteral("a")));
    // No toast will come for this drop, so the end of the move is recognised by the id no longer
    // being busy. Only then does the absence of further toasts mean anything.
    ASSERT_TRUE(processEventsUntil([&] { return !folders->isMemoBusy(QStringLiteral("NOPE")); }));
    EXPECT_EQ(successToasts.size(), 1);
    EXPECT_TRUE(failureToasts.isEmpty());
    EXPECT_FALSE(folders->lastError().has_value());
}

TEST_F(MemoryListViewTest, aFolderRowTakesOwnMemoDropsAndRefusesOtherText)
{
    makeFolder("a");
    storeMemo("M1", 10);
    open();
    // A drag over a folder's header reaches the list's content, which finds the folder under it.
    const auto send = [this](QWidget *row, const QString &text) {
        // The payload is a local of the whole helper because both events keep only a pointer to it
        // and must find it alive.
        const auto data = this->text(text);
        QWidget *target = list->column()->content();
        // The event goes to the column's content widget, so the point inside the row has to be
        // translated into that widget's coordinates. Otherwise the folder under it would not be
        // found.
        const QPoint at = row->mapTo(target, QPoint(20, 10));
        QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        // Follows Qt's own rule for drags: a widget that does not accept the enter event gets no
        // drop. The refused text therefore never reaches the drop event.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    };
    QWidget *folderRow = list->entryRow(list->entryIndexOfFolder("a"));
    ASSERT_NE(folderRow, nullptr);
    EXPECT_FALSE(send(folderRow, "M1"));
    // Taken by its ids; the move finds nothing stored and says nothing.
    EXPECT_TRUE(send(folderRow, "quorlin-memos:NOPE"));
    ASSERT_TRUE(processEventsUntil([&] { return !folders->isMemoBusy(QStringLiteral("NOPE")); }));
    EXPECT_TRUE(successToasts.isEmpty());
    EXPECT_TRUE(failureToasts.isEmpty());
    EXPECT_TRUE(send(folderRow, "quorlin-memos:M1"));
    ASSERT_TRUE(processEventsUntil([&] { return !successToasts.isEmpty(); }));
    EXPECT_EQ(successToasts, QStringList{"‘a’ 폴더로 옮겼어요"});
    model->load();
    settle();
    EXPECT_EQ(model->sources().at(0).folder(), QStringLiteral("a"));
}

TEST_F(MemoryListViewTest, moveToastFollowsWhatMoved)
{
    makeFolder("a");
    storeMemo("M1", 10, QStringLiteral("a"));
    open();
    // No target folder means moving the memo out of its folder, and the toast has its own wording
    // for that.
    list->moveMemos({"M1"}, std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return !successToasts.isEmpty(); }));
    EXPECT_EQ(successToasts, QStringList{"폴더 밖으로 옮겼어요"});
    // Nothing moved (the memo is gone): no success toast, the failure instead.
    list->moveMemos({"GONE"}, QStringLiteral("a"));
    ASSERT_TRUE(processEventsUntil([&] { return !failureToasts.isEmpty(); }));
    EXPECT_EQ(successToasts.size(), 1);
    ASSERT_EQ(failureToasts.size(), 1);
    EXPECT_TRUE(failureToasts.at(0).contains(QStringLiteral("옮기지 못했어요")));
}

TEST_F(MemoryListViewTest, contextMenuOffersOpenRenameMoveAndDelete)
{
    makeFolder("a");
    const storage::Source m1 = storeMemo("M1", 10);
    open();
    // Built without a parent, so the menu belongs to the test and is freed at its end. The submenu
    // used further down belongs to it and must not outlive it.
    std::unique_ptr<QMenu> menu(list->memoContextMenu(m1, nullptr));
    QStringList titles;
    for (QAction *action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    // The triggers below go by position: 0 opens a tab, 1 renames, 2 holds the submenu, 3 is the
    // separator and 4 deletes. A new entry in this menu shifts those numbers.
    EXPECT_EQ(titles, (QStringList{"새 탭에서 열기", "이름 바꾸기", "폴더로 옮기기", "-", "삭제"}));
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->trigger();
    menu->actions().at(4)->trigger();
    EXPECT_EQ(openedInTab, QStringList{"M1"});
    EXPECT_EQ(renamed, QStringList{"M1"});
    EXPECT_EQ(removed, QStringList{"M1"});
    // The move submenu files the memo and says so.
    QMenu *move = menu->actions().at(2)->menu();
    QAction *intoA = nullptr;
    for (QAction *action : move->actions())
        if (action->text() == QStringLiteral("a"))
            intoA = action;
    ASSERT_NE(intoA, nullptr);
    intoA->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return !successToasts.isEmpty(); }));
    EXPECT_EQ(successToasts, QStringList{"‘a’ 폴더로 옮겼어요"});
}

TEST_F(MemoryListViewTest, noResultMessagesAndButtons)
{
    makeFolder("empty");
    open(LibraryItem::folder("empty"));
    // M1 lies outside the opened folder. It keeps the library from being empty as a whole, so that
    // the list reports an empty folder and not the first run.
    storeMemo("M1", 10);
    model->load();
    settle();
    EXPECT_EQ(list->content().mode, MemoListContent::Mode::noResult);
    auto *empty = qobject_cast<ui::design::QuorlinEmptyState *>(list->emptyState());
    ASSERT_NE(empty, nullptr);
    QStringList buttons;
    // Two buttons sit in a common container here, so they are searched for as its children. With
    // one button, as after the kind filter below, the actions widget is the button itself.
    for (auto *button : empty->actions()->findChildren<QAbstractButton *>())
        buttons.append(button->text());
    EXPECT_EQ(buttons, (QStringList{"이 폴더에 새 메모", "폴더 지우기"}));
    buttons.clear();
    // An empty folder says so, under a folder; "결과가 없어요" and the magnifier are a search's.
    const auto heading = [](ui::design::QuorlinEmptyState *state) {
        const auto *tile = qobject_cast<ui::design::SymbolTile *>(state->tile());
        const auto *message = qobject_cast<ui::design::SpacedText *>(state->messageView());
        return QStringList{tile ? tile->symbol() : QString(), state->titleLabel()->text(),
                           message ? message->text() : QString()};
    };
    EXPECT_EQ(heading(empty), (QStringList{"folder", "이 폴더에 메모가 없어요",
                                           "새 메모를 쓰거나, 다른 메모를 이 폴더로 끌어다 놓아 보세요."}));
    model->setSearchText(QStringLiteral("없는 말"));
    settle();
    model->submitSearch();
    settle();
    empty = qobject_cast<ui::design::QuorlinEmptyState *>(list->emptyState());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(heading(empty), (QStringList{"magnifyingglass", "결과가 없어요", "검색어와 맞는 메모가 없어요."}));
    model->setSearchText(QString());
    settle();
    model->submitSearch();
    settle();

    // A kind filter narrows: one button puts everything back.
    model->setKindFilter(ui::library::KindFilter::voice);
    empty = qobject_cast<ui::design::QuorlinEmptyState *>(list->emptyState());
    auto *showAll = qobject_cast<QAbstractButton *>(empty->actions());
    ASSERT_NE(showAll, nullptr);
    EXPECT_EQ(showAll->text(), QStringLiteral("전체 메모 보기"));
    QTest::mouseClick(showAll, Qt::LeftButton);
    EXPECT_EQ(model->state().kindFilter, ui::library::KindFilter::all);

    // The first case sets a search and a kind filter together and expects the text for searches,
    // so the search takes precedence. The last two differ in their range only: equal ends speak of
    // one day, ends two days apart of a period.
    const struct {
        const char *name;
        std::function<void(ui::library::LibraryState &)> set;
        QString message;
    } cases[] = {
        {"search", [](auto &s) { s.appliedSearch = "x"; s.kindFilter = ui::library::KindFilter::voice; },
         "검색어와 맞는 메모가 없어요."},
        {"folder", [](auto &s) { s.item = LibraryItem::folder("a"); },
         "이 폴더에 메모가 없어요. 새 메모를 쓰거나, 다른 메모를 이 폴더로 끌어다 놓아 보세요."},
        {"filters", [](auto &s) { s.wikiFilter = ui::library::WikiFilter::linked; }, "이 조건에 맞는 메모가 없어요."},
        {"nothing", [](auto &) {}, "표시할 메모가 없어요."},
        {"one day", [](auto &s) { const QDateTime d = memo("d").capturedAt; s.dateFilter = ui::library::DateRangeFilter{d, d}; },
         "선택한 날짜에 저장된 메모가 없어요."},
        {"days", [](auto &s) { const QDateTime d = memo("d").capturedAt; s.dateFilter = ui::library::DateRangeFilter{d, d.addDays(2)}; },
         "선택한 기간에 저장된 메모가 없어요."},
    };
    for (const auto &c : cases) {
        ui::library::LibraryState s;
        c.set(s);
        EXPECT_EQ(ui::library::noResultMessage(s), c.message) << c.name;
    }
}

TEST_F(MemoryListViewTest, thousandsOfMemosBuildOnlyTheRowsNearTheView)
{
    ASSERT_TRUE(besideTheWindows([&] { return queue->write([&](storage::SqlConnection &db) {
                         for (int i = 0; i < 3000; ++i) {
                             // The number is padded to four digits, so ids run from M0000 to
                             // M2999, and each memo is one minute older than the one before. Entry
                             // 0 is therefore the newest memo and entry 2999 the oldest.
                             storage::Source source = memo(QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')), i);
                             source.title = QStringLiteral("메모 %1").arg(i);
                             source.summary = QStringLiteral("요약");
                             source.save(db);
                         }
                     }); }).ok());
    open();
    // The list builds its first entries, and more each time it is scrolled near their end.
    ASSERT_EQ(list->content().entries.size(), ui::library::MemoryListView::rowWindow);
    // Entries held back are still counted: those in the list and those omitted add up to 3000. The
    // visible memo count includes both, so a total never depends on how far the user has scrolled.
    ASSERT_EQ(list->content().entries.size() + list->content().omittedEntries, 3000);
    EXPECT_EQ(list->content().visibleMemoCount(), 3000);
    ASSERT_EQ(list->column()->entryCount(), ui::library::MemoryListView::rowWindow);
    EXPECT_LT(list->column()->builtCount(), 40);
    QScrollBar *bar = list->column()->verticalScrollBar();
    int held = list->column()->entryCount();
    // Each jump to the end makes the column take in more entries, and the loop waits for that
    // growth before it scrolls again. The number of built widgets has to stay below 40 throughout,
    // even with all 3000 entries held.
    while (held < 3000) {
        bar->setValue(bar->maximum());
        ASSERT_TRUE(processEventsUntil([&] { return list->column()->entryCount() > held; }));
        held = list->column()->entryCount();
        EXPECT_LT(list->column()->builtCount(), 40);
    }
    EXPECT_EQ(held, 3000);
    EXPECT_EQ(list->content().omittedEntries, 0);
    bar->setValue(bar->maximum());
    EXPECT_LT(list->column()->builtCount(), 40);
    // At the bottom only the last rows exist as widgets. The first row was given up on the way, so
    // asking for it returns null.
    EXPECT_NE(list->entryRow(2999), nullptr);
    EXPECT_EQ(list->entryRow(0), nullptr);
    // Built rows never overlap.
    const QRect last = list->column()->entryRect(2999);
    const QRect before = list->column()->entryRect(2998);
    EXPECT_LE(before.bottom(), last.top());
}

// Before every memo is read, the newest ones are listed where they are the top of the whole list
// (newest capture first, folder sections too); elsewhere the list waits for the rest.
TEST_F(MemoryListViewTest, theNewestMemosAreListedFirstOnlyWhereTheyLeadTheList)
{
    // Fifty rows more than the first page holds, so that loading has to come in two steps and
    // there is a moment with only the newest rows.
    const int total = ui::library::LibraryModel::firstPageRows + 50;
    ASSERT_TRUE(besideTheWindows([&] { return queue->write([&](storage::SqlConnection &db) {
                         for (int i = 0; i < total; ++i)
                             memo(QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')), i).save(db);
                     }); }).ok());
    // With the oldest first, the newest page would be the end of the list, and showing it early
    // would put the wrong rows on top. The folder case comes last because it adds a folder and a
    // memo to the database that all cases share.
    const struct {
        const char *name;
        workspace::SortOrder order;
        bool withFolder;
        bool listedEarly;
    } cases[] = {
        {"newest first", workspace::SortOrder::captured, false, true},
        {"oldest first", workspace::SortOrder::oldest, false, false},
        {"a folder section", workspace::SortOrder::captured, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before the model is built, so that the model has the order from its very first
        // load.
        platform::Settings::setValue(ui::library::LibraryModel::sortOrderKey,
                                     workspace::sortOrderName(c.order));
        if (c.withFolder) {
            makeFolder(QStringLiteral("묶음"));
            store(memo(QStringLiteral("F"), 0, QStringLiteral("묶음")));
        }
        makeUnloaded();
        // What the list shows at each change while only the newest page is in.
        QList<MemoListContent::Mode> early;
        // Connected after the list was built, because Qt calls slots in the order in which they
        // were connected. The list as context object ends the connection when the list is released
        // at the end of the case.
        QObject::connect(model.get(), &ui::library::LibraryModel::changed, list.get(), [&] {
            if (model->hasNewestRowsOnly())
                early.append(list->content().mode);
        });
        model->load();
        settle();
        // Without this check a load that arrived in one piece would leave nothing to compare, and
        // first() needs an element.
        ASSERT_FALSE(early.isEmpty());
        EXPECT_EQ(early.first(), c.listedEarly ? MemoListContent::Mode::list : MemoListContent::Mode::loading);
        EXPECT_EQ(list->content().mode, MemoListContent::Mode::list);
        EXPECT_EQ(list->content().visibleMemoCount(), total + (c.withFolder ? 1 : 0));
        list.reset();
        selection.reset();
        model.reset();
    }
}

// While the rest of the memos are on their way (the queue held after the newest page), the
// newest page is listed with the folders and the counts as stored, whether the folder store
// has listed yet or not; a filter the stored counts know nothing of waits for every memo.
TEST_F(MemoryListViewTest, theNewestPageIsListedWithTheStoredFolderCounts)
{
    makeFolder(QStringLiteral("일"));
    makeFolder(QStringLiteral("회의"), QStringLiteral("일"));
    makeFolder(QStringLiteral("여행"));
    // The expected 10 memos in 여행 are the rows from 150 up, which makes the total 160 and the
    // first page 100 rows. None of the 여행 rows is in that page, so its folder row can only come
    // from the stored counts.
    const int total = ui::library::LibraryModel::firstPageRows + 60;
    ASSERT_TRUE(besideTheWindows([&] { return queue->write([&](storage::SqlConnection &db) {
                         for (int i = 0; i < total; ++i) {
                             std::optional<QString> folder;
                             if (i >= 150)
                                 folder = QStringLiteral("여행"); // none in the newest page
                             else if (i % 4 == 1)
                                 folder = QStringLiteral("일");
                             else if (i % 8 == 3)
                                 folder = QStringLiteral("일/회의");
                             memo(QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')), i, folder).save(db);
                         }
                     }); }).ok());
    using Counts = QList<QPair<QString, int>>;
    // Among rows 0 to 149, every fourth from 1 on goes into 일, which makes 38, and every eighth
    // from 3 on into 일/회의, which makes 19. The parent counts its subfolder too: 38 + 19 = 57.
    const Counts topLevel{{QStringLiteral("여행"), 10}, {QStringLiteral("일"), 57}};
    // The early memo counts come from the first 100 rows. Of these, 25 lie in 일 and 13 in 일/회의,
    // which leaves 62 loose ones. The folder case lists the 25, yet shows 19 for its subfolder,
    // because that number is the stored one and not the 13 read so far.
    const struct {
        const char *name;
        LibraryItem item;
        ui::library::KindFilter kind;
        bool storeListed;
        bool listedEarly;
        Counts folders; // the folder rows listed early, with their counts
        int memos;      // the memo rows listed early
        Counts finalFolders;
    } cases[] = {
        {"every memo", LibraryItem::all(), ui::library::KindFilter::all, true, true, topLevel, 62, topLevel},
        {"before the folder store lists", LibraryItem::all(), ui::library::KindFilter::all, false, true,
         topLevel, 62, topLevel},
        {"a folder", LibraryItem::folder(QStringLiteral("일")), ui::library::KindFilter::all, true, true,
         {{QStringLiteral("일/회의"), 19}}, 25, {{QStringLiteral("일/회의"), 19}}},
        {"a kind filter", LibraryItem::all(), ui::library::KindFilter::note, true, false, {}, 0, topLevel},
    };
    const auto folderRows = [this] {
        Counts made;
        for (const MemoListEntry &entry : list->content().entries) {
            if (entry.kind == Kind::folder)
                made.append({entry.path, entry.count});
        }
        return made;
    };
    const auto memoRows = [this] {
        return int(std::count_if(list->content().entries.begin(), list->content().entries.end(),
                                 [](const MemoListEntry &entry) { return entry.kind == Kind::memo; }));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case has not listed its folders yet. Only the cases that ask for it
        // call reload, so the second one runs with a store that knows no folders.
        folders = std::make_unique<app::NoteFolderStore>(*sources);
        if (c.storeListed)
            folders->reload(false);
        makeUnloaded(c.item);
        model->setKindFilter(c.kind);
        std::unique_ptr<HeldDatabaseQueue> held;
        QObject::connect(model.get(), &ui::library::LibraryModel::changed, list.get(), [&] {
            // Takes the queue at the first change that has only the newest rows, which keeps the
            // rest of the memos from being read. The check on held prevents a second hold on later
            // changes.
            if (model->hasNewestRowsOnly() && !held)
                held = std::make_unique<HeldDatabaseQueue>(*queue);
        });
        model->load();
        ASSERT_TRUE(processEventsUntil([&] { return held != nullptr; }));
        // Lets events already posted be handled, so that the list is looked at in a settled state
        // while the queue is still held.
        QApplication::processEvents();
        EXPECT_TRUE(model->hasNewestRowsOnly());
        EXPECT_EQ(list->content().mode, c.listedEarly ? MemoListContent::Mode::list : MemoListContent::Mode::loading);
        EXPECT_EQ(folderRows(), c.folders);
        EXPECT_EQ(memoRows(), c.memos);
        if (c.listedEarly) {
            for (const MemoListEntry &entry : list->content().entries) {
                if (entry.kind == Kind::folder) {
                    // Holds also for 여행, of which no memo has been read yet. The stored count
                    // alone has to mark the folder as one that can be expanded.
                    EXPECT_TRUE(entry.hasChildren) << entry.path.toStdString();
                }
            }
        }
        held->release();
        EXPECT_FALSE(held->outlastedTheLimit());
        settle();
        EXPECT_TRUE(model->hasLoaded());
        // The rest of the memos must not change the folder counts that were shown early. For the
        // kind filter this is the first time they appear, and they equal the full counts because
        // each stored memo is a note.
        EXPECT_EQ(folderRows(), c.finalFolders);
        list.reset();
        selection.reset();
        model.reset();
    }
}

// Until the first rows can be listed the list says nothing about the memos; after 0.3 s of
// waiting a quiet spinner shows, and it goes with the rows.
TEST_F(MemoryListViewTest, theLoadingStateShowsASpinnerOnlyAfterItsDelay)
{
    storeMemo(QStringLiteral("a"), 1);
    makeFolder(QStringLiteral("묶음"));
    storeMemo(QStringLiteral("b"), 2, QStringLiteral("묶음"));
    makeUnloaded();
    list->resize(800, 600);
    list->show();
    // The queue is held before the load starts, so the loading state lasts until the release and
    // not for as long as a read happens to take.
    auto held = std::make_unique<HeldDatabaseQueue>(*queue);
    model->load();
    QApplication::processEvents();
    // The loading state does have a widget in the place of the empty state, but it must neither be
    // nor contain the empty state with its title and message.
    const auto sayNothing = [this] {
        EXPECT_EQ(list->content().mode, MemoListContent::Mode::loading);
        EXPECT_TRUE(list->content().entries.isEmpty());
        ASSERT_NE(list->emptyState(), nullptr);
        EXPECT_EQ(list->emptyState()->findChild<ui::design::QuorlinEmptyState *>(), nullptr);
        EXPECT_EQ(qobject_cast<ui::design::QuorlinEmptyState *>(list->emptyState()), nullptr);
    };
    sayNothing();
    EXPECT_EQ(list->loadingIndicator(), nullptr);
    // The delay runs on the fixture's own clock, so the test can stop one millisecond short of it:
    // at 299 ms there is no spinner, at 300 ms there is.
    calls.advance(ui::library::MemoryListView::loadingIndicatorDelay - std::chrono::milliseconds(1));
    sayNothing();
    EXPECT_EQ(list->loadingIndicator(), nullptr);
    // Other changes meanwhile do not start the wait again.
    folders->reload(true);
    calls.advance(std::chrono::milliseconds(1));
    sayNothing();
    ASSERT_NE(list->loadingIndicator(), nullptr);
    EXPECT_TRUE(list->loadingIndicator()->isVisible());

    held->release();
    EXPECT_FALSE(held->outlastedTheLimit());
    settle();
    QApplication::processEvents();
    EXPECT_EQ(list->content().mode, MemoListContent::Mode::list);
    EXPECT_EQ(list->emptyState(), nullptr);
    // The spinner may leave a little after the rows arrive, so its going is polled for and not
    // expected at once.
    EXPECT_TRUE(processEventsUntil([this] { return list->loadingIndicator() == nullptr; }));
    // A later reload keeps the rows: no loading state, no spinner.
    model->load();
    calls.advance(ui::library::MemoryListView::loadingIndicatorDelay);
    EXPECT_EQ(list->content().mode, MemoListContent::Mode::list);
    settle();
}

TEST_F(MemoryListViewTest, aSingleChangeBuildsOnlyItsRowAgain)
{
    for (int i = 1; i <= 5; ++i)
        storeMemo(QStringLiteral("M%1").arg(i), 10 * i);
    // The inbox lists its memos flat, so each entry has a memo and the helper below can read its
    // id without looking at the kind.
    open(LibraryItem::inbox());
    // Checks the entry model's rules on each change and aborts the run at the first breach, such
    // as a row removed without its signals. The spy beside it counts full resets, which would
    // throw all rows away and must not happen.
    QAbstractItemModelTester tester(list->entries(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(list->entries(), &QAbstractItemModel::modelReset);
    const auto builtRows = [this] {
        QHash<QString, QWidget *> rows;
        for (int i = 0; i < list->content().entries.size(); ++i) {
            if (QWidget *row = list->entryRow(i))
                rows.insert(list->content().entries.at(i).memo->id, row);
        }
        return rows;
    };
    // Only the rows named in changed are new widgets; the others are the very same ones.
    const auto expectOnlyRebuilt = [&](const QHash<QString, QWidget *> &before,
                                       const QStringList &changed) {
        // Compares widget addresses from before and after the change. A row that was not there
        // before looks up as null, so it passes only when its id is named as changed.
        const QHash<QString, QWidget *> after = builtRows();
        for (auto row = after.cbegin(); row != after.cend(); ++row) {
            if (changed.contains(row.key()))
                EXPECT_NE(row.value(), before.value(row.key())) << row.key().toStdString();
            else
                EXPECT_EQ(row.value(), before.value(row.key())) << row.key().toStdString();
        }
    };

    // Renamed: only its row is built again, showing the new title.
    QHash<QString, QWidget *> before = builtRows();
    ASSERT_EQ(before.size(), 5);
    // Keeps the id and the capture time of the stored M2, so the row stays in its place and only
    // its look changes.
    storage::Source renamed = memo("M2", 20);
    renamed.title = QStringLiteral("새 제목");
    renamed.processingStatus = storage::ProcessingStatus::completed;
    store(renamed);
    model->sourcesChanged({"M2"});
    settle();
    expectOnlyRebuilt(before, {"M2"});
    auto *row = qobject_cast<MemoryRowView *>(list->memoRow("M2"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->titleLabel()->text(), QStringLiteral("새 제목"));

    // Checked while selecting: only that row.
    selection->begin();
    // Taken again after begin(), so that whatever entering the mode does to the rows is not put
    // down to the toggle that follows.
    before = builtRows();
    selection->toggleMemo("M4");
    expectOnlyRebuilt(before, {"M4"});

    // Deleted: its row goes and the rows below move up as they are.
    before = builtRows();
    // The newest memo comes first, so index 2 is M3. The deletion is only scheduled, but its row
    // leaves at once, and the empty list of changes below demands that the four others keep their
    // widgets.
    model->scheduleDeletion({model->sources().at(2).source()});
    const QHash<QString, QWidget *> after = builtRows();
    EXPECT_FALSE(after.contains("M3"));
    EXPECT_EQ(after.size(), 4);
    expectOnlyRebuilt(before, {});
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(MemoryListViewTest, columnKeepsToTheLeftOfACentredBand)
{
    storeMemo("M1", 10);
    open();
    list->resize(1500, 600);
    QApplication::processEvents();
    const QRect entry = list->column()->entryRect(0);
    const int scrollBar = list->column()->verticalScrollBar()->isVisible() ? list->column()->verticalScrollBar()->width() : 0;
    // With no scroll bar showing, the band is 1120 wide and starts at (1500 - 1120) / 2 = 190. The
    // entry then begins at 220 and is 860 wide, so it ends at 1080, well left of the band's end at
    // 1310.
    const int band = std::min(1120, 1500 - scrollBar);
    EXPECT_EQ(entry.left(), (1500 - scrollBar - band) / 2 + 30);
    EXPECT_EQ(entry.width(), 920 - 60);
}

// Folder sections: the empty hint, the header's texts, the chevron that expands even while
// selecting, the menu, and the frames the drop targeting reads (nested inside their parents,
// gone when a parent collapses).
TEST_F(MemoryListViewTest, folderSectionsFrameTheirBodiesAndExpandThroughTheStore)
{
    makeFolder("a");
    makeFolder("b", QStringLiteral("a"));
    makeFolder("e");
    storeMemo("M1", 10, QStringLiteral("a"));
    open();
    // An expanded folder with nothing in it gets a hint as the entry right after its own, so the
    // hint is found at the folder's index plus one.
    folders->toggle(QStringLiteral("e"));
    auto *empty = qobject_cast<ui::library::FolderRow *>(list->entryRow(list->entryIndexOfFolder("e")));
    ASSERT_NE(empty, nullptr);
    const int emptyIndex = list->entryIndexOfFolder("e");
    ASSERT_LT(emptyIndex + 1, list->content().entries.size());
    EXPECT_EQ(list->content().entries.at(emptyIndex + 1).kind, Kind::emptyFolderHint);
    EXPECT_EQ(empty->accessibleName(), QStringLiteral("e 폴더, 메모 0개"));
    EXPECT_EQ(empty->accessibleDescription(), QStringLiteral("누르면 접혀요"));

    // Both levels have to be open: a section inside a collapsed parent has no frame, which is also
    // what the check after the chevron click relies on.
    folders->toggle(QStringLiteral("a"));
    folders->toggle(QStringLiteral("a/b"));
    app::FolderDropTracker &tracker = list->dropTracker();
    // Returns nothing when the path has no frame, so one helper serves both to compare frames and
    // to show that one has gone.
    const auto frameOf = [&tracker](const QString &path) -> std::optional<QRectF> {
        for (const auto &entry : tracker.frames())
            if (entry.first == path)
                return entry.second;
        return std::nullopt;
    };
    ASSERT_TRUE(frameOf("a") && frameOf("a/b") && frameOf("e"));
    EXPECT_TRUE(frameOf("a")->contains(*frameOf("a/b")));
    // The memo row inside a lies in a's frame and in no subfolder's.
    const QRect memoRect = list->column()->entryRect(list->entryIndexOfMemo("M1"));
    // The memo's middle lies inside a but outside a/b, so a is found. The header of a/b lies
    // inside both frames, and there the inner one wins.
    EXPECT_EQ(tracker.folderAt(QPointF(memoRect.center()))->first, QStringLiteral("a"));
    const QRect inner = list->column()->entryRect(list->entryIndexOfFolder("a/b"));
    EXPECT_EQ(tracker.folderAt(QPointF(inner.center()))->first, QStringLiteral("a/b"));

    // The chevron expands and collapses, in selection mode too, and never checks.
    selection->begin();
    auto *header = qobject_cast<ui::library::FolderRow *>(list->entryRow(list->entryIndexOfFolder("a")));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header->checkMark(), nullptr);
    EXPECT_EQ(header->checkMark()->accessibleName(), QStringLiteral("선택 안 됨"));
    // The chevron's position is already in the coordinates of its row, which is what the click
    // needs. It collapses the folder without checking it, even though selection mode is on.
    QTest::mouseClick(header, Qt::LeftButton, {}, header->chevron()->geometry().center());
    EXPECT_FALSE(folders->expanded().contains(QStringLiteral("a")));
    EXPECT_TRUE(selection->folders().isEmpty());
    EXPECT_FALSE(frameOf("a/b"));
    // Looked up again because collapsing may have built the row anew, which would leave the old
    // pointer dangling. The click near the right end then misses the chevron, and so it checks the
    // folder and leaves it collapsed.
    header = qobject_cast<ui::library::FolderRow *>(list->entryRow(list->entryIndexOfFolder("a")));
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->width() - 30, header->height() / 2));
    EXPECT_TRUE(selection->folders().contains(QStringLiteral("a")));
    EXPECT_FALSE(folders->expanded().contains(QStringLiteral("a")));

    std::unique_ptr<QMenu> menu(list->folderContextMenu(QStringLiteral("a"), nullptr));
    QStringList items;
    for (QAction *action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    // The first entry depends on the state: a was collapsed above, so the menu offers to expand
    // it.
    EXPECT_EQ(items, (QStringList{"펼치기", "파일 관리자에서 보기", "-", "폴더 지우기"}));
}

// A drag over the list lights up the innermost section under the pointer and drops there; a
// folder header dragged onto another section moves the folder; crafted texts light nothing.
TEST_F(MemoryListViewTest, dragsOverSectionsTargetTheInnermostFolder)
{
    makeFolder("a");
    makeFolder("b", QStringLiteral("a"));
    makeFolder("c");
    storeMemo("M1", 10);
    open();
    folders->toggle(QStringLiteral("a"));
    // The point can only be taken after a is expanded, because a/b has no row before that. It lies
    // inside the sections of both a and a/b.
    const QPointF overB = QPointF(list->column()->entryRect(list->entryIndexOfFolder("a/b")).center());
    EXPECT_FALSE(list->dragOver(overB, QStringLiteral("quorlin-folder:../x")));
    EXPECT_EQ(list->dropTracker().target(), std::nullopt);
    EXPECT_TRUE(list->dragOver(overB, QStringLiteral("quorlin-memos:M1")));
    EXPECT_TRUE(list->dropTracker().isTarget(QStringLiteral("a/b")));
    auto *row = qobject_cast<ui::library::FolderRow *>(list->entryRow(list->entryIndexOfFolder("a/b")));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isDropHighlighted());
    // Dropping ends the drag as well, so no folder may remain marked as target afterwards. The
    // highlight above came from dragOver() alone.
    EXPECT_TRUE(list->dropAt(overB, QStringLiteral("quorlin-memos:M1")));
    ASSERT_TRUE(processEventsUntil([&] { return !successToasts.isEmpty(); }));
    EXPECT_EQ(successToasts, QStringList{"‘b’ 폴더로 옮겼어요"});
    EXPECT_EQ(list->dropTracker().target(), std::nullopt);

    // Worked out only now, since the first drop changed the list and rows may have shifted.
    const QPointF overC = QPointF(list->column()->entryRect(list->entryIndexOfFolder("c")).center());
    EXPECT_TRUE(list->dropAt(overC, QStringLiteral("quorlin-folder:a/b")));
    // A moved folder brings no toast to wait for here, so the end of the move is seen by no folder
    // being busy. The folder keeps its own name under the new parent, a/b becoming c/b, and c is
    // opened so that it can be seen.
    ASSERT_TRUE(processEventsUntil([&] { return folders->busyFolders().isEmpty(); }));
    EXPECT_TRUE(folders->folders().contains(QStringLiteral("c/b")));
    EXPECT_TRUE(folders->expanded().contains(QStringLiteral("c")));
}

} // namespace
} // namespace quorlin::test
