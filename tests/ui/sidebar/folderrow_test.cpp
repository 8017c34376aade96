/*
 * Builds folder rows over the fixture's stores and sends them hand-made Qt events, so hovering,
 * dragging and dropping are checked without a real pointer. What a row does is read back from two
 * sides: its own state (count, chevron, highlight) and the folder store or callback it acted on.
 * Moves end after the drop returns, so a test waits for the work to settle before it looks at the
 * store. Time is advanced by hand through m_calls, which makes the wait of a held drag exact.
 */
#include "platform/eventnames.h"
#include "storage/notefolders.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/sidebar/folderdrop.h"
#include "ui/sidebar/sidebarfolderrow.h"
#include "ui/sidebar/sidebarmemotree.h"

#include "sidebarfixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QMenu>

#include <gtest/gtest.h>

namespace quorlin::ui::sidebar::test {
namespace {

class FolderRowTest : public SidebarFixture {
protected:
    std::unique_ptr<SidebarFolderRow> makeRow(const QString &path, int depth = 0,
                                              SidebarTreeContext context = {})
    {
        auto row = std::make_unique<SidebarFolderRow>(path, depth, context, services());
        // No layout sizes the row here, so it gets its width and height by hand before events are
        // sent to points inside it.
        row->resize(240, SidebarRow::rowHeight);
        return row;
    }
    // Sends a drag of text over row, as Qt does; true when the row took it.
    static bool dragOver(SidebarFolderRow &row, const QString &text)
    {
        // The drag event borrows the mime data without owning it, so the pointer has to outlive
        // sendEvent.
        std::unique_ptr<QMimeData> data(textData(text));
        QDragEnterEvent enter(QPoint(20, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&row, &enter);
        // Qt creates drag and drop events ignored, so true here means that a handler accepted this
        // one.
        return enter.isAccepted();
    }
    // A drop arrives after the drag entered, as Qt delivers it.
    static bool drop(SidebarFolderRow &row, const QString &text)
    {
        // The answer to the enter is not looked at: a refused payload is dropped as well, and the
        // caller gets the drop's own answer.
        dragOver(row, text);
        // The data of the enter died with dragOver, so the drop needs its own copy of the payload.
        std::unique_ptr<QMimeData> data(textData(text));
        QDropEvent dropped(QPointF(20, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&row, &dropped);
        return dropped.isAccepted();
    }
    static QString folderText(const QString &path) { return QStringLiteral("quorlin-folder:") + path; }
};

TEST_F(FolderRowTest, InsetsCountsAndTheHoveredNewMemoButton)
{
    // The inset starts at 10 and grows by 14 a level: depth 3 gives 10 + 3 * 14 = 52.
    const std::pair<int, int> insets[] = {{0, 10}, {1, 24}, {3, 52}};
    for (const auto &[depth, inset] : insets)
        EXPECT_EQ(SidebarFolderRow::leadingInsetFor(depth), inset) << depth;

    makeFolders(state(), {QStringLiteral("업무"), QStringLiteral("업무/회의"), QStringLiteral("빈 폴더")});
    SidebarTreeContext context;
    // No memo is stored in this test, so the 3 the row shows can come only from the totals handed
    // in here.
    context.folderTotals.insert(QStringLiteral("업무"), 3);
    QStringList newMemoFor;
    context.onNewMemo = [&newMemoFor](const QString &path) { newMemoFor.append(path); };
    auto row = makeRow(QStringLiteral("업무"), 0, context);
    // isVisible() is false for a child of a hidden parent, so the button checks below mean
    // something only once the row is shown.
    row->show();
    EXPECT_EQ(row->leadingInset(), 10);
    EXPECT_EQ(row->toolTip(), QStringLiteral("업무"));
    EXPECT_TRUE(row->chevron()->isEnabled());
    EXPECT_EQ(row->shownCount(), 3);
    EXPECT_FALSE(row->newMemoButton()->isVisible());
    QEnterEvent enter(QPointF(20, 10), QPointF(20, 10), QPointF(20, 10));
    QCoreApplication::sendEvent(row.get(), &enter);
    EXPECT_TRUE(row->newMemoButton()->isVisible());
    EXPECT_EQ(row->newMemoButton()->accessibleName(), QStringLiteral("이 폴더에 새 메모"));
    // While the row is hovered the button takes the place of the count: the 3 seen before is now
    // no value at all.
    EXPECT_EQ(row->shownCount(), std::nullopt);
    row->newMemoButton()->click();
    // Comparing the whole list also proves that one click calls back once.
    EXPECT_EQ(newMemoFor, QStringList{QStringLiteral("업무")});

    // No subfolder and no memo: a disabled chevron even when the path is expanded; no count.
    folders().toggle(QStringLiteral("빈 폴더"));
    auto empty = makeRow(QStringLiteral("빈 폴더"));
    EXPECT_FALSE(empty->chevron()->isEnabled());
    EXPECT_FALSE(empty->hasContent());
    EXPECT_EQ(empty->shownCount(), std::nullopt);

    // The chevron expands through the store.
    row->chevron()->click();
    EXPECT_TRUE(folders().expanded().contains(QStringLiteral("업무")));
}

TEST_F(FolderRowTest, MenuAndFileManager)
{
    makeFolders(state(), {QStringLiteral("업무/회의")});
    auto row = makeRow(QStringLiteral("업무/회의"), 1);
    QMenu menu;
    row->buildMenu(menu);
    QStringList items;
    for (QAction *action : menu.actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("이 폴더에 새 메모"), QStringLiteral("새 하위 폴더"),
                                  QStringLiteral("이름 바꾸기"), QStringLiteral("파일 관리자에서 보기"),
                                  QStringLiteral("-"), QStringLiteral("폴더 지우기…")}));
    row->reveal();
    // Stops the test here when nothing was opened, since first() on an empty list is undefined.
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened.first(),
              QUrl::fromLocalFile(QDir(locations().notesDirectory()).filePath(QStringLiteral("업무/회의"))));
}

// Only the program's payloads that name something real draw the highlight (the mended fault: a
// crafted folder path is refused); a folder onto itself is refused. Memos are taken by the ids
// the drag carries: the move, off the GUI thread, leaves out those no longer stored.
TEST_F(FolderRowTest, HighlightsOnlyDropsItWouldActOn)
{
    makeFolders(state(), {QStringLiteral("업무"), QStringLiteral("개인")});
    const storage::Source memo = addMemo(state(), QStringLiteral("메모"));
    auto row = makeRow(QStringLiteral("업무"));
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("quorlin-memos:") + memo.id, true},
        {QStringLiteral("quorlin-memos:NO-SUCH-ID"), true},
        {folderText(QStringLiteral("개인")), true},
        {folderText(QStringLiteral("업무")), false},          // itself
        {folderText(QStringLiteral("없는 폴더")), false},      // not in the store
        {folderText(QStringLiteral("../밖")), false},          // crafted
        {QStringLiteral("quorlin-chat:C1"), false},
        {QStringLiteral("quorlin-wiki:W1"), false},
        {QStringLiteral("그냥 글자"), false},
    };
    for (const auto &[text, accepted] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(dragOver(*row, text), accepted);
        EXPECT_EQ(row->isDropTarget(), accepted);
        // The leave clears the highlight, so each case starts from a row that is no drop target
        // and cannot pass on the state of the one before.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(row.get(), &leave);
        EXPECT_FALSE(row->isDropTarget());
    }
    EXPECT_FALSE(drop(*row, folderText(QStringLiteral("업무"))));
    EXPECT_FALSE(drop(*row, QStringLiteral("quorlin-chat:C1")));
    // Two ids separated by a comma, the unknown one first: it must neither stop the memo after it
    // from moving nor leave an error.
    EXPECT_TRUE(drop(*row, QStringLiteral("quorlin-memos:NO-SUCH-ID,") + memo.id));
    // The drop returns before the move is stored, so the folder is read only when the memo is no
    // longer busy.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !folders().isMemoBusy(memo.id); }));
    EXPECT_EQ(folders().lastError(), std::nullopt);
    EXPECT_EQ(folderOf(memo.id), QStringLiteral("업무"));
}

TEST_F(FolderRowTest, FolderDropsFollowTheMoveRules)
{
    // "ab" begins with the letters of "a" without lying inside it, which catches a descendant
    // check that compares bare prefixes instead of "a/".
    makeFolders(state(), {QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("ab"), QStringLiteral("p"),
                 QStringLiteral("p/c")});
    app::NoteFolderStore &store = folders();

    // Into its own descendant: refused with the reason.
    EXPECT_TRUE(dropOnFolder(QStringLiteral("a/b"), {folderText(QStringLiteral("a"))}, store));
    // The drop returned true although the move is refused: true says that the payload was taken,
    // and the outcome shows in lastError() after the work settles.
    settleFolderWork();
    EXPECT_EQ(store.lastError(), QStringLiteral("폴더를 제 안으로 옮길 수 없어요."));
    // Cleared so that the check for no error further down speaks of the later drops, not of this
    // refusal.
    store.setLastError(std::nullopt);

    // Onto its own parent: nothing moves, no "noteFolderMoved", the target is expanded.
    takeEvents();
    EXPECT_TRUE(dropOnFolder(QStringLiteral("p"), {folderText(QStringLiteral("p/c"))}, store));
    settleFolderWork();
    EXPECT_FALSE(takeEvents().contains(events::noteFolderMoved));
    EXPECT_TRUE(store.folders().contains(QStringLiteral("p/c")));
    EXPECT_TRUE(store.expanded().contains(QStringLiteral("p")));

    // "a" onto "ab" is no move into itself: ab/a; another "a" then lands as "ab/a 2".
    EXPECT_TRUE(dropOnFolder(QStringLiteral("ab"), {folderText(QStringLiteral("a"))}, store));
    settleFolderWork();
    EXPECT_TRUE(store.folders().contains(QStringLiteral("ab/a")));
    // The subfolder travels with its parent: a/b becomes ab/a/b.
    EXPECT_TRUE(store.folders().contains(QStringLiteral("ab/a/b")));
    EXPECT_TRUE(takeEvents().contains(events::noteFolderMoved));
    // The first "a" has left the top level, so the name can be made again there to collide with
    // ab/a on the next drop.
    makeFolders(state(), {QStringLiteral("a")});
    EXPECT_TRUE(dropOnFolder(QStringLiteral("ab"), {folderText(QStringLiteral("a"))}, store));
    settleFolderWork();
    EXPECT_TRUE(store.folders().contains(QStringLiteral("ab/a 2")));
    EXPECT_EQ(store.lastError(), std::nullopt);

    // The top level takes a nested folder out.
    EXPECT_TRUE(dropOnFolder(std::nullopt, {folderText(QStringLiteral("ab/a 2"))}, store));
    settleFolderWork();
    // The name keeps its suffix on the way out, even though "a" is free at the top level by now.
    EXPECT_TRUE(store.folders().contains(QStringLiteral("a 2")));
}

TEST_F(FolderRowTest, AHeldDragOpensAClosedFolderWithSubfoldersAfter700Ms)
{
    makeFolders(state(), {QStringLiteral("업무"), QStringLiteral("업무/회의"), QStringLiteral("메모만")});
    const storage::Source memo = addMemo(state(), QStringLiteral("메모"));
    // Gives this folder a memo but no subfolder, the case that must stay closed at the end.
    addMemo(state(), QStringLiteral("안의 메모"), QStringLiteral("메모만"));
    const QString payload = QStringLiteral("quorlin-memos:") + memo.id;

    auto row = makeRow(QStringLiteral("업무"));
    ASSERT_TRUE(dragOver(*row, payload));
    // One millisecond short of the wait; the single one added next makes 700 and opens the folder.
    m_calls.advance(std::chrono::milliseconds(699));
    EXPECT_FALSE(folders().expanded().contains(QStringLiteral("업무")));
    m_calls.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(folders().expanded().contains(QStringLiteral("업무")));

    // Leaving before the wait ends opens nothing.
    folders().toggle(QStringLiteral("업무"));
    // The folder was just closed again, and a new row starts with no wait left over from the first
    // drag.
    auto again = makeRow(QStringLiteral("업무"));
    ASSERT_TRUE(dragOver(*again, payload));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(again.get(), &leave);
    m_calls.advance(SidebarFolderRow::springDelay);
    EXPECT_FALSE(folders().expanded().contains(QStringLiteral("업무")));

    // Memos alone do not spring-load.
    auto memosOnly = makeRow(QStringLiteral("메모만"));
    // The drag must be accepted here, or the folder staying closed would prove nothing about the
    // missing subfolders.
    ASSERT_TRUE(dragOver(*memosOnly, payload));
    m_calls.advance(SidebarFolderRow::springDelay);
    EXPECT_FALSE(folders().expanded().contains(QStringLiteral("메모만")));
}

} // namespace
} // namespace quorlin::ui::sidebar::test
