/*
 * Drives the selection bar over a real list and checks its texts, which buttons are enabled, and
 * what is left picked after deleting, moving, promoting or selecting all. Tests that use the bar
 * store their memos and folders first, then call openWithBar(), then change the picks through the
 * selection object and read the bar back. Deletes and moves partly run off the GUI thread, so
 * their results are checked only after waiting for events. The last test needs no bar: it covers
 * the count line and the folder path bar.
 */
#include "listfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/library/folderpathbar.h"
#include "ui/library/librarytexts.h"
#include "ui/library/selectionbar.h"
#include "ui/design/theme/quorlinstyle.h"

#include <QAbstractButton>
#include <QDir>
#include <QLayout>
#include <QMenu>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quorlin::test {
namespace {

using ui::library::SelectionBar;
using workspace::LibraryItem;

class SelectionBarTest : public ListFixture {
protected:
    // Call this after storing memos and folders. The bar is built on the opened list, so the order
    // of the first two steps is fixed. It is not shown here, so a test that measures it must lay
    // it out itself or show it.
    void openWithBar(const LibraryItem &item = LibraryItem::all())
    {
        open(item);
        bar = std::make_unique<SelectionBar>(*list);
        bar->resize(900, 60);
    }
    // The bar was built on a reference to the list, so it goes first, before the base class tears
    // down its own state.
    void TearDown() override
    {
        bar.reset();
        ListFixture::TearDown();
    }
    std::unique_ptr<SelectionBar> bar;
};

// In a half-width pane the buttons leave the hint little room: its longest sentence wraps within
// the bar instead of losing its end to an ellipsis.
TEST_F(SelectionBarTest, TheHintIsShownWholeInAHalfWidthPane)
{
    makeFolder("a");
    openWithBar();
    selection->begin();
    selection->toggleFolder(QStringLiteral("a"));
    const ui::design::PaddedLabel *hint = bar->hintLabel();
    // An assertion, not an expectation: with a shorter text in the label the widths below would
    // prove nothing about wrapping.
    ASSERT_EQ(hint->text(), QStringLiteral("폴더 1개를 골랐어요 — 폴더는 지우기만 할 수 있어요"));
    for (const int width : {900, 560, 460}) {
        SCOPED_TRACE(width);
        // The bar is not on screen, so no layout pass comes by itself. The height is what the
        // layout asks for at this width, and setGeometry() then places the children at once.
        bar->resize(width, bar->layout()->totalHeightForWidth(width));
        bar->layout()->setGeometry(bar->rect());
        // The shown text differs from the full one as soon as an ellipsis cuts it. The height
        // check catches the other failure, wrapped lines that are clipped at the bottom.
        EXPECT_EQ(hint->shownText(), hint->text());
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()));
        EXPECT_TRUE(bar->rect().contains(hint->geometry()));
    }
}

TEST_F(SelectionBarTest, textsFollowWhatIsPicked)
{
    storeMemo("M1", 10);
    storeMemo("M2", 20);
    storeMemo("W1", 30);
    storeWikiWith("P", "위키", {"W1"});
    makeFolder("a");
    openWithBar();
    selection->begin();
    EXPECT_EQ(bar->hintLabel()->text(), QStringLiteral("메모나 폴더를 눌러 고르세요"));
    EXPECT_FALSE(bar->deleteButton()->isEnabled());
    EXPECT_FALSE(bar->moveButton()->isEnabled());

    // Promotion counts only memos outside wikis, while deletion counts memos and folders together.
    // With M1 and W1 picked, W1 already belongs to wiki P, so the buttons read 1 and 2. Promotion
    // is off at a count of 0, and moving is off when only folders are picked.
    const struct {
        const char *name;
        QStringList ids;
        QStringList folders;
        QString promote, remove, hint;
        bool promoteEnabled, moveEnabled;
    } cases[] = {
        {"memos outside wikis", {"M1", "M2"}, {}, "위키에 정리 (2개)", "삭제 (2개)",
         "위키에 정리해도 메모는 그대로 남아요", true, true},
        {"one already in a wiki", {"M1", "W1"}, {}, "위키에 정리 (1개)", "삭제 (2개)",
         "1개는 이미 위키에 있어 정리에서 빠져요", true, true},
        {"only wiki memos", {"W1"}, {}, "위키에 정리 (0개)", "삭제 (1개)", "고른 메모는 모두 이미 위키에 있어요",
         false, true},
        {"only folders", {}, {"a"}, "위키에 정리 (0개)", "삭제 (1개)",
         "폴더 1개를 골랐어요 — 폴더는 지우기만 할 수 있어요", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no picks. If the former ones stayed, toggling M1 in the second
        // case would take it out instead of adding it.
        selection->begin();
        for (const QString &id : c.ids)
            selection->toggleMemo(id);
        for (const QString &path : c.folders)
            selection->toggleFolder(path);
        EXPECT_EQ(bar->promoteButton()->text(), c.promote);
        EXPECT_EQ(bar->deleteButton()->text(), c.remove);
        EXPECT_EQ(bar->hintLabel()->text(), c.hint);
        EXPECT_EQ(bar->promoteButton()->isEnabled(), c.promoteEnabled);
        EXPECT_EQ(bar->moveButton()->isEnabled(), c.moveEnabled);
    }
}

TEST_F(SelectionBarTest, batchDeleteTextsAndMoveMenuLabels)
{
    // The first number counts memos and the second folders; a kind with a count of 0 is left out
    // of the sentence.
    EXPECT_EQ(ui::library::batchDeleteTitle(3, 0), QStringLiteral("선택한 메모 3개를 삭제할까요?"));
    EXPECT_EQ(ui::library::batchDeleteTitle(2, 1), QStringLiteral("메모 2개와 폴더 1개를 삭제할까요?"));
    EXPECT_EQ(ui::library::batchDeleteTitle(0, 2), QStringLiteral("선택한 폴더 2개를 삭제할까요?"));
    EXPECT_EQ(ui::library::batchDeleteMessage(1, 1),
              QStringLiteral("잠깐 동안 되돌릴 수 있어요. 메모는 그 뒤로 원본 파일과 정리본까지 함께 삭제돼요.\n"
                             "폴더 안에서 고르지 않은 메모는 삭제하지 않고 위 폴더로 꺼내요."));
    EXPECT_EQ(ui::library::folderMenuLabel("a"), QStringLiteral("a"));
    // Only the last part of the path is shown, indented by four spaces for each level above it:
    // "a/b/c" has two, so eight spaces stand before "c".
    EXPECT_EQ(ui::library::folderMenuLabel("a/b/c"), QStringLiteral("        c"));
    // A folder drops out when another one in the list contains it, judged by whole path parts.
    // "a/b" falls under "a", but "ab" stays although it begins with the same letter, and "c/d"
    // stays because "c" itself is not listed.
    EXPECT_EQ(ui::library::outermostFolders({"a", "a/b", "ab", "c/d", "c/d/e"}),
              (QStringList{"a", "ab", "c/d"}));

    makeFolder("a");
    makeFolder("b", QStringLiteral("a"));
    storeMemo("M1", 10);
    openWithBar();
    selection->begin();
    selection->toggleMemo("M1");
    // Emitting the signal stands in for opening the menu, so its entries can be read without a
    // popup on screen.
    Q_EMIT bar->moveMenu()->aboutToShow();
    QStringList titles;
    for (QAction *action : bar->moveMenu()->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{"폴더 밖으로", "-", "a", "    b", "-", "새 폴더를 만들어 옮기기"}));
    // The call returns while the box is still open, so its texts can be read here, and the test
    // closes it itself at the end.
    bar->confirmDelete();
    ASSERT_NE(bar->confirmation(), nullptr);
    EXPECT_EQ(bar->confirmation()->text(), QStringLiteral("선택한 메모 1개를 삭제할까요?"));
    QStringList buttons;
    for (QAbstractButton *button : bar->confirmation()->buttons())
        buttons.append(button->text());
    EXPECT_TRUE(buttons.contains(QStringLiteral("1개 삭제")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("취소")));
    bar->confirmation()->reject();
}

// The confirmation is as wide as the design's alerts, and every line of its message stands on
// one line: at 420 the memo sentence used to wrap onto a second line.
TEST_F(SelectionBarTest, theDeleteConfirmationShowsEachLineOfItsMessageWhole)
{
    makeFolder("a");
    storeMemo("M1", 10);
    openWithBar();
    // Shown in a window, as the alert sizes itself against its parent's screen.
    QWidget host;
    host.resize(900, 600);
    bar->setParent(&host);
    // The host would delete the bar as its child while the unique_ptr still owns it. Declared
    // after the host, the guard runs before the host is destroyed, also when an ASSERT leaves the
    // test early.
    const auto release = qScopeGuard([this] { bar->setParent(nullptr); });
    host.show();
    const struct {
        const char *name;
        bool memo;
        bool folder;
    } cases[] = {{"memos", true, false}, {"folders", false, true}, {"both", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        selection->begin();
        if (c.memo)
            selection->toggleMemo("M1");
        if (c.folder)
            selection->toggleFolder("a");
        bar->confirmDelete();
        // Turns null by itself if the box is deleted, so it cannot dangle.
        QPointer<QMessageBox> box = bar->confirmation();
        ASSERT_NE(box, nullptr);
        QCoreApplication::processEvents();
        EXPECT_GE(box->width(), ui::design::QuorlinStyle::alertWidth);
        const QStringList lines = box->informativeText().split(QLatin1Char('\n'));
        const QLabel *message = nullptr;
        // QMessageBox gives no access to the label of its informative text, so it is found by its
        // content.
        for (const QLabel *label : box->findChildren<QLabel *>())
            if (label->text() == box->informativeText())
                message = label;
        ASSERT_NE(message, nullptr);
        const QMargins margins = message->contentsMargins();
        const int textHeight = message->height() - margins.top() - margins.bottom();
        // Text of n lines must stay below n + 1 line spacings. For the case with both kinds that
        // is two lines and a limit of three spacings, which one wrapped line would reach.
        EXPECT_LT(textHeight, (lines.size() + 1) * message->fontMetrics().lineSpacing())
            << message->text().toStdString() << " wraps at " << message->width();
        for (const QString &line : lines)
            EXPECT_LE(message->fontMetrics().horizontalAdvance(line),
                      message->contentsRect().width()) << line.toStdString();
        EXPECT_TRUE(box->rect().contains(message->geometry()));
        box->reject();
        // Lets the closing of this box run its course before the next case opens another.
        QCoreApplication::processEvents();
        selection->end();
    }
}

TEST_F(SelectionBarTest, deleteTakesOuterFoldersThenLoadedMemosAndKeepsUnloadedIds)
{
    makeFolder("a");
    makeFolder("b", QStringLiteral("a"));
    storeMemo("M1", 10);
    storeMemo("M2", 20);
    storeMemo("IN", 30, QStringLiteral("a/b"));
    openWithBar();
    selection->begin();
    // The picks mix a folder, a folder inside it, a loaded memo and an id the model does not know.
    // The memo in "a/b" is not picked itself, so it must not end up among the pending deletions.
    selection->toggleFolder("a");
    selection->toggleFolder("a/b");
    selection->toggleMemo("M1");
    selection->toggleMemo("NOT-LOADED");
    bar->deleteSelection();
    settle(); // the folder is deleted off the GUI thread
    // The outer folder went (its memo lifted out), the loaded memo is pending deletion, the
    // id that is not loaded stays picked and keeps the mode on.
    EXPECT_FALSE(QDir(locations().notesFolder(QStringLiteral("a"))).exists());
    ASSERT_EQ(model->pendingDeletion().size(), 1);
    EXPECT_EQ(model->pendingDeletion().at(0).id, QStringLiteral("M1"));
    EXPECT_TRUE(selection->isSelecting());
    EXPECT_EQ(selection->ids(), QSet<QString>{"NOT-LOADED"});
    EXPECT_TRUE(selection->folders().isEmpty());

    // Toggling the unknown id again drops it, so M2 is the only pick. This deletion leaves nothing
    // over, and the mode ends.
    selection->toggleMemo("NOT-LOADED");
    selection->toggleMemo("M2");
    bar->deleteSelection();
    EXPECT_FALSE(selection->isSelecting());
}

TEST_F(SelectionBarTest, selectAllCoversWhatIsVisibleOnly)
{
    makeFolder("a");
    storeMemo("M1", 10);
    storeMemo("M2", 20, QStringLiteral("a"));
    openWithBar();
    selection->begin();
    // This id is not in the list, so it must survive both presses of the button.
    selection->toggleMemo("ELSEWHERE");
    EXPECT_EQ(bar->selectAllButton()->text(), QStringLiteral("전체 선택"));
    bar->toggleSelectAll();
    EXPECT_EQ(selection->ids(), (QSet<QString>{"ELSEWHERE", "M1", "M2"}));
    EXPECT_EQ(selection->folders(), QSet<QString>{"a"});
    // The label depends on the visible entries alone: all of them are picked now, and the second
    // press takes out just those.
    EXPECT_EQ(bar->selectAllButton()->text(), QStringLiteral("전체 해제"));
    bar->toggleSelectAll();
    EXPECT_EQ(selection->ids(), QSet<QString>{"ELSEWHERE"});
    EXPECT_TRUE(selection->folders().isEmpty());
}

TEST_F(SelectionBarTest, movesEndTheModeAndAFailedNewFolderKeepsEverything)
{
    makeFolder("a");
    storeMemo("M1", 10);
    storeMemo("M2", 20);
    openWithBar();
    selection->begin();
    selection->toggleMemo("M1");
    // Makes creating the folder fail. The mode, the pick and the memo's place must all stay as
    // they were, so that the user can try again.
    failNextFolder = true;
    bar->moveSelectionToNewFolder();
    settle();
    EXPECT_EQ(failureToasts, QStringList{"폴더를 만들지 못했어요."});
    EXPECT_TRUE(selection->isSelecting());
    EXPECT_EQ(selection->ids(), QSet<QString>{"M1"});
    ASSERT_EQ(model->sources().size(), 2);
    EXPECT_FALSE(model->sources().at(0).folder());

    failNextFolder = false;
    bar->moveSelectionToNewFolder();
    // Checked before any waiting: the mode ends when the move is started, not when it is reported
    // back.
    EXPECT_FALSE(selection->isSelecting());
    // The move runs on a worker; the list is read again once it is back.
    ASSERT_TRUE(processEventsUntil([&] { return !successToasts.isEmpty(); }));
    EXPECT_EQ(successToasts, QStringList{"‘새 폴더’ 폴더로 옮겼어요"});
    model->load();
    settle();
    ASSERT_EQ(model->sources().size(), 2);
    EXPECT_EQ(model->sources().at(0).id, QStringLiteral("M1"));
    EXPECT_EQ(model->sources().at(0).folder(), QStringLiteral("새 폴더"));
}

TEST_F(SelectionBarTest, promotionGetsOnlyMemosOutsideWikisAndEndsWhenCarriedOut)
{
    storeMemo("M1", 10);
    storeMemo("W1", 20);
    storeWikiWith("P", "위키", {"W1"});
    openWithBar();
    selection->begin();
    selection->toggleMemo("M1");
    selection->toggleMemo("W1");
    QTest::mouseClick(bar->promoteButton(), Qt::LeftButton);
    EXPECT_EQ(promoted, QStringList{"M1"});
    // The fixture keeps the callback handed over with the promotion, so the test decides how it
    // ends. Only true ends the mode.
    promoteDone(false); // cancelled: the selection stays
    EXPECT_TRUE(selection->isSelecting());
    bar->promote();
    promoteDone(true);
    EXPECT_FALSE(selection->isSelecting());
}

TEST_F(SelectionBarTest, countLineAndCrumbs)
{
    const QDateTime now = memo("now").capturedAt;
    QList<storage::Source> loaded{memo("T1", 30, QStringLiteral("a")), memo("T2", 60, QStringLiteral("a/b")),
                                  memo("T3", 90, QStringLiteral("ab")),
                                  memo("OLD", 12 * 60 + 1, QStringLiteral("a"))}; // yesterday 23:59
    const QTimeZone seoul("Asia/Seoul");
    // The total is shown as given, and today's count comes from the loaded memos in the folder or
    // below it. T1 and T2 count; T3 lies in "ab", which is not inside "a", and OLD is from the day
    // before in Seoul.
    EXPECT_EQ(ui::library::countLine(12, quorlin::test::packedMemos(loaded), LibraryItem::folder("a"), now, seoul),
              QStringLiteral("12개 · 오늘 2개 추가됨"));
    EXPECT_EQ(ui::library::countLine(2, quorlin::test::packedMemos(loaded), LibraryItem::all(), now, seoul),
              QStringLiteral("2개 · 오늘 3개 추가됨"));
    // None of the loaded memos is outside a folder, so today's count is 0 and that part is left
    // out.
    EXPECT_EQ(ui::library::countLine(1, quorlin::test::packedMemos(loaded), LibraryItem::inbox(), now, seoul), QStringLiteral("1개"));

    QList<LibraryItem> went;
    ui::library::FolderPathBar crumbs(QStringLiteral("a/b/c"),
                                      [&](const LibraryItem &item) { went.append(item); });
    // The three crumbs are all memos, "a" and "b". The current folder "c" is a plain label, with a
    // chevron before it too.
    ASSERT_EQ(crumbs.crumbs().size(), 3);
    EXPECT_EQ(crumbs.chevronCount(), 3);
    EXPECT_EQ(crumbs.currentLabel()->text(), QStringLiteral("c"));
    QStringList tips;
    for (QAbstractButton *crumb : crumbs.crumbs()) {
        tips.append(crumb->toolTip());
        crumb->click();
    }
    EXPECT_EQ(tips, (QStringList{"전체 메모 로 올라가기", "a 로 올라가기", "b 로 올라가기"}));
    ASSERT_EQ(went.size(), 3);
    EXPECT_EQ(went.at(0).kind, LibraryItem::Kind::all);
    EXPECT_EQ(went.at(1).path, QStringLiteral("a"));
    EXPECT_EQ(went.at(2).path, QStringLiteral("a/b"));
}

} // namespace
} // namespace quorlin::test
