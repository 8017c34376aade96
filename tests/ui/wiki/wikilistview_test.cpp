/*
 * Drives a whole wiki list page over a real database and checks what a user would see and set off:
 * titles, counts, empty states, the map, drags, prompts and toasts. A test stores its pages, has
 * the fixture make the page, acts on the view or its model, and calls settle() before looking at
 * anything that depends on a read or write. Requests that leave the page are collected in the
 * fixture's lists and counters. Two tests make their own view, because they look at the page
 * around its first read; the helpers that go through m_page are of no use to them.
 */
#include "wikilistfixture.h"
#include "support/eventpolls.h"
#include "support/heldqueue.h"
#include "support/logcapture.h"

#include "capture/notedrag.h"
#include "platform/settings.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/design/containers/quorlinpageheader.h"
#include "ui/design/controls/quorlinsearchfield.h"
#include "ui/design/controls/quorlinsegmentedcontrol.h"
#include "ui/design/containers/quorlintoast.h"
#include "ui/wiki/wikibackbutton.h"
#include "ui/wiki/wikigraphview.h"
#include "ui/wiki/wikirowscard.h"
#include "ui/wiki/wikirowview.h"
#include "ui/wiki/smallspinner.h"
#include "ui/wiki/wikitoolsbutton.h"

#include <QAction>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::wiki {
namespace {

using platform::Settings;

// The expected texts are written as UTF-8 literals; this turns them into the QString that labels
// return.
QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

class WikiListViewTest : public test::WikiListFixture {
protected:
    // Asks the page again on each call, since the header widget can be replaced when its text
    // changes and a kept pointer could dangle.
    design::QuorlinPageHeader *header() const
    {
        return qobject_cast<design::QuorlinPageHeader *>(m_page->header());
    }
    // Returns an empty string when no empty state is shown, so a comparison fails cleanly instead
    // of dereferencing null.
    QString emptyTitle() const
    {
        // The page's own empty states stand alone; the list's sits in its scroll area.
        auto *state = qobject_cast<design::QuorlinEmptyState *>(m_page->body());
        if (!state)
            state = m_page->body()->findChild<design::QuorlinEmptyState *>();
        return state ? state->titleLabel()->text() : QString();
    }
    // A null result means the menu doesn't offer the entry at all, which the tests keep apart from
    // an entry that is there but disabled.
    QAction *action(const QString &text) const
    {
        for (QAction *a : m_page->toolsActions()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }
    // Sends a drag enter and, when accepted, a drop; returns whether the drop was accepted.
    static bool dragAndDrop(QWidget &target, const QString &text)
    {
        // The payload travels as plain text. It can live on the stack because sendEvent delivers
        // both events before it returns.
        QMimeData data;
        data.setText(text);
        const QPoint at = target.rect().center();
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        // As in a real drag, a target that refuses the enter never gets the drop.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &drop);
        return drop.isAccepted();
    }
};

TEST_F(WikiListViewTest, EmptyPageThenOnePageThenTheMapWithTwo)
{
    // Stored before the page is made: the map is asked for from the start, yet zero or one wiki
    // must not show it.
    Settings::setValue("wikiLayout", "map");
    WikiListView &view = page();
    EXPECT_EQ(header()->titleLabel()->text(), q("전체 위키"));
    EXPECT_EQ(header()->subtitleLabel()->text(), q("0개 · 메모 0개로 정리됨"));
    EXPECT_EQ(emptyTitle(), q("아직 위키가 없어요"));
    EXPECT_FALSE(view.toolsButton()->isVisibleTo(&view));
    // "새 위키" in the header and in the empty state both ask for a new wiki.
    for (auto *button : view.findChildren<design::QuorlinButton *>()) {
        // Only visible buttons count, so the two requests below come from the header's button and
        // the empty state's, one each.
        if (button->text() == q("새 위키") && button->isVisible())
            button->click();
    }
    EXPECT_EQ(createRequests, 2);

    // One page: the stored map is a wish; rows, no switch, no relink.
    storePage("a", "Alpha", 3);
    view.model().reload();
    settle();
    EXPECT_TRUE(view.findChildren<WikiRowsCard *>().size() == 1);
    EXPECT_TRUE(view.findChildren<design::QuorlinSegmentedControl *>().isEmpty());
    ASSERT_TRUE(action(q("관계도 다시 그리기")));
    // With a single page there is nothing to link, so the entry stays in the menu but can't be
    // used.
    EXPECT_FALSE(action(q("관계도 다시 그리기"))->isEnabled());
    EXPECT_TRUE(action(q("가나다순"))); // the sort picker in the list layout
    EXPECT_EQ(view.toolsButton()->toolTip(), q("정렬: 새로 생긴 순 · 새 폴더 · 관계도 다시 그리기"));
    EXPECT_EQ(view.toolsButton()->accessibleName(), q("정렬과 도구"));

    // Two pages without links: the map's empty state; with a link, the map itself.
    storePage("b", "Beta", 2);
    view.model().reload();
    settle();
    EXPECT_EQ(view.findChildren<design::QuorlinSegmentedControl *>().size(), 1);
    EXPECT_EQ(emptyTitle(), q("아직 이어진 위키가 없어요"));
    EXPECT_EQ(action(q("가나다순")), nullptr); // no sort picker on the map
    storeLink("a", "b");
    view.model().reload();
    settle();
    // The graph is there only now: two pages without a link still gave the empty state above.
    ASSERT_TRUE(view.graph());
    EXPECT_TRUE(view.graph()->isVisible());
    EXPECT_EQ(view.graph()->scene().wikis().size(), 2);

    // Double-clicking a node opens it through the pending id.
    WikiGraphView *graph = view.graph();
    // The place to click comes from the graph's own layout, so the test doesn't depend on where
    // the node was put.
    const QPoint at = graph->nodeRect("a").center().toPoint();
    QTest::mouseDClick(graph, Qt::LeftButton, {}, at);
    EXPECT_EQ(openedFromMap, QStringList{"a"});
}

TEST_F(WikiListViewTest, SearchFiltersAtOnceAndRowsOpenInTheTab)
{
    storePage("a", "제주 여행", 3);
    storePage("b", "회의록", 2);
    WikiListView &view = page();
    view.searchField()->lineEdit()->insert(q("제주"));
    // Checked before settle(), so the count has to follow the typing directly and not wait for the
    // event loop.
    EXPECT_EQ(header()->subtitleLabel()->text(), q("2개 중 1개"));
    settle();
    const QList<WikiRowView *> rows = view.findChildren<WikiRowView *>();
    ASSERT_EQ(rows.size(), 1);
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"a"});

    // Inserted at the cursor behind the first word, so the filter becomes "제주없는말", which neither
    // title contains.
    view.searchField()->lineEdit()->insert(q("없는말"));
    settle();
    EXPECT_EQ(emptyTitle(), q("조건에 맞는 위키가 없어요"));
    EXPECT_EQ(header()->subtitleLabel()->text(), q("2개 중 0개"));
}

// Opens the folder 여행 with two of the three pages in it, then offers the back button each kind of
// payload. Memos, conversations and note folders are refused, and so is a wiki that is in no
// folder.
TEST_F(WikiListViewTest, TheBackButtonTakesOnlyWikiDrops)
{
    storePage("a", "Alpha", 1, QStringLiteral("여행"));
    storePage("b", "Beta", 1, QStringLiteral("여행"));
    storePage("c", "Gamma", 1);
    WikiListView &view = page();
    view.model().showOnlyFolder(QStringLiteral("여행"));
    settle();
    EXPECT_EQ(header()->titleLabel()->text(), q("여행"));
    auto *back = view.findChild<WikiBackButton *>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toolTip(), q("전체 위키로 돌아가요 · 위키를 놓으면 폴더 밖으로 옮겨요"));

    using Payload = capture::NoteDrag::Payload;
    EXPECT_FALSE(dragAndDrop(*back, Payload::memos({"m1"}).dragString()));
    EXPECT_FALSE(dragAndDrop(*back, Payload::conversation("c1").dragString()));
    EXPECT_FALSE(dragAndDrop(*back, Payload::folder("notes").dragString()));
    EXPECT_FALSE(dragAndDrop(*back, Payload::wiki("c").dragString())); // already outside
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(dragAndDrop(*back, Payload::wiki("a").dragString()));
    settle(); // the move is written off the GUI thread; the notice follows it
    // The whole list is compared, so the move must send exactly one notice and the refused drags
    // none.
    EXPECT_EQ(posted, QStringList{"wikiUpdated"});
    // Of the three pages, Alpha has left 여행 and only Beta remains in it.
    EXPECT_EQ(header()->subtitleLabel()->text(), q("3개 중 1개"));

    // Looked up afresh, since the update after the move may have replaced the button found
    // earlier.
    view.findChild<WikiBackButton *>()->click();
    settle();
    EXPECT_EQ(header()->titleLabel()->text(), q("전체 위키"));
}

TEST_F(WikiListViewTest, DeleteAsksFirstAndAFailedRenameKeepsThePromptOpen)
{
    const storage::Wiki alpha = storePage("a", "Alpha", 3, QStringLiteral("여행"));
    WikiListView &view = page();
    // The call returns while the box is still open, which lets the test read its texts and press
    // its button.
    view.askDelete(alpha);
    auto *box = qobject_cast<QMessageBox *>(view.confirmation());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), q("‘Alpha’ 위키를 삭제할까요?"));
    EXPECT_EQ(box->informativeText(),
              q("잠깐 동안 되돌릴 수 있어요. 정리에 쓰인 메모 3개는 그대로 남아요. 그 뒤로는 위키 문서와 편집 이력이 지워져요."));
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == q("삭제"))
            button->click();
    }
    // Pressing the button hands the id on to the fixture; nothing is asked for before that.
    EXPECT_EQ(deleted, QStringList{"a"});

    using Prompt = quorlin::ui::wiki::WikiListModel::FolderPrompt;
    view.askFolderName(Prompt{Prompt::Kind::rename, {}, QStringLiteral("여행")}, QStringLiteral("여행"));
    WikiFolderPrompt *prompt = view.folderPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->windowTitle(), q("폴더 이름 바꾸기"));
    // A name of blanks counts as empty and can't even be confirmed.
    prompt->nameField()->setText(QStringLiteral("  \t"));
    EXPECT_FALSE(prompt->confirmButton()->isEnabled());
    // The slash is turned down only on confirming: the prompt stays open and shows its problem
    // label.
    prompt->nameField()->setText(QStringLiteral("a/b"));
    prompt->confirmButton()->click();
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_FALSE(prompt->problemLabel()->isHidden());

    // From here on updates of the wiki table fail. The name itself is valid, so the prompt lets it
    // through and the failure comes from the write.
    refuse("UPDATE", "wiki");
    prompt->nameField()->setText(QStringLiteral("일"));
    prompt->confirmButton()->click();
    settle(); // the name is written off the GUI thread
    EXPECT_TRUE(prompt->isVisible());
    ASSERT_TRUE(view.toast());
    EXPECT_EQ(view.toast()->kind(), design::QuorlinToast::Kind::failure);
    EXPECT_EQ(posted, QStringList{"wikiUpdated"});
}

// The page reads off the GUI thread: while the database is busy it shows and claims nothing
// (no empty state, no count), then the pages once they are back.
TEST_F(WikiListViewTest, NothingIsClaimedBeforeTheFirstReadIsBack)
{
    storePage("a", "Alpha", 2);
    // Made here and not by page(), so that the view can be looked at before its first read is
    // back.
    WikiListView view(new quorlin::ui::wiki::WikiListModel(*m_wikis, {}), {});
    view.resize(900, 640);
    {
        // Holds the database so that the read can't finish while the checks run. Were the GUI
        // thread itself waiting for the read, release() would not be reached and the hold would
        // run into its limit.
        quorlin::test::HeldDatabaseQueue busy(*m_queue);
        view.show();
        EXPECT_TRUE(view.model().isWorking());
        // Both places are checked, because an empty state can sit inside the body or be the body
        // itself.
        EXPECT_EQ(view.body()->findChild<design::QuorlinEmptyState *>(), nullptr);
        EXPECT_EQ(qobject_cast<design::QuorlinEmptyState *>(view.body()), nullptr);
        EXPECT_TRUE(view.model().countLine().isEmpty());
        busy.release();
        EXPECT_FALSE(busy.outlastedTheLimit()) << "the page read the database on the GUI thread";
    }
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !view.model().isWorking(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.model().countLine(), q("1개 · 메모 2개로 정리됨"));
    ASSERT_EQ(view.findChildren<WikiRowView *>().size(), 1);
}

// A first read that failed says nothing about the pages either: no empty state, no count.
TEST_F(WikiListViewTest, AFailedFirstReadClaimsNothing)
{
    storePage("a", "Alpha", 2);
    // Renaming the table makes the page's query fail while the database stays open. It has to come
    // after the page is stored.
    ASSERT_TRUE(m_queue->write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("ALTER TABLE wiki RENAME TO wiki_moved"), {});
    }).ok());
    // Set up before the view, so that the message of the first read can't be missed; exactly one
    // is expected.
    quorlin::test::LogCapture log;
    WikiListView view(new quorlin::ui::wiki::WikiListModel(*m_wikis, {}), {});
    view.resize(900, 640);
    view.show();
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !view.model().isWorking(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(log.countStartingWith(QStringLiteral("[Quorlin] Failed to load wikis: ")), 1);
    EXPECT_EQ(view.body()->findChild<design::QuorlinEmptyState *>(), nullptr);
    EXPECT_EQ(qobject_cast<design::QuorlinEmptyState *>(view.body()), nullptr);
    EXPECT_TRUE(view.model().countLine().isEmpty());
    EXPECT_TRUE(view.findChildren<WikiRowView *>().isEmpty());
}

// Two pages with the same title yield a merge suggestion, and with it a banner. The merge is
// confirmed, its write fails, and the toast has to say so.
TEST_F(WikiListViewTest, AFailedMergeShowsTheFailureToast)
{
    storePage("a", "제주 여행", 2);
    storePage("b", "제주 여행", 1);
    WikiListView &view = page();
    ASSERT_FALSE(view.model().suggestions().isEmpty());
    EXPECT_TRUE(view.banner());
    // Taken as a copy, so it stays valid if the model replaces its suggestions.
    quorlin::wiki::LintSuggestion pair = view.model().suggestions().first();
    ASSERT_TRUE(pair.secondaryWikiId);
    // A merge has to delete one of the two pages, so refusing deletes makes it fail.
    refuse("DELETE", "wiki");
    view.askMerge(pair);
    auto *box = qobject_cast<QMessageBox *>(view.confirmation());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), q("‘제주 여행’를 ‘제주 여행’에 합칠까요?"));
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == q("합치기"))
            button->click();
    }
    settle();
    ASSERT_TRUE(view.toast());
    EXPECT_EQ(view.toast()->message(), q("합치지 못했어요"));
    EXPECT_EQ(view.toast()->kind(), design::QuorlinToast::Kind::failure);
    // The clock is moved by hand, so the toast runs out without any real waiting.
    clock.advance(std::chrono::milliseconds(2400));
    settle();
    EXPECT_EQ(view.toast(), nullptr);
}

TEST_F(WikiListViewTest, FlatRowsDragTheirPageAndTheToolsButtonSpinsWhileRelinking)
{
    storePage("a", "Alpha", 1, QStringLiteral("여행"), 0);
    storePage("b", "Beta", 1, std::nullopt, 1);
    storePage("c", "Gamma", 1, std::nullopt, 2);
    WikiListView &view = page();
    view.model().setFilterText(QStringLiteral("a")); // every title holds an "a": one flat card
    settle();
    const QList<WikiRowsCard *> cards = view.findChildren<WikiRowsCard *>();
    ASSERT_EQ(cards.size(), 1);
    // Stored with ages 0, 1 and 2, the rows stand as Alpha, Beta, Gamma; the drag below, taken
    // from the row at index 1, therefore carries the id "b".
    ASSERT_EQ(cards.first()->rows().size(), 3);
    // The flat list names each row's folder.
    EXPECT_TRUE(cards.first()->rows().first()->metaLabel()->text().startsWith(q("여행 · ")));
    {
        // The drag belongs to its row; it goes before the page rebuilds the row.
        std::unique_ptr<QDrag> drag(cards.first()->rows().at(1)->createDrag());
        EXPECT_EQ(drag->mimeData()->text(), QStringLiteral("quorlin-wiki:b"));
        EXPECT_FALSE(drag->pixmap().isNull());
    }

    EXPECT_FALSE(view.toolsButton()->spinner()->isVisible());
    view.model().startRelink();
    // The page follows the model at once; running the event loop here could let a quick relink
    // finish before the spinner is looked at.
    EXPECT_TRUE(view.toolsButton()->spinner()->isVisible());
    EXPECT_EQ(view.toolsButton()->toolTip(), q("관계도를 다시 그리는 중이에요"));
    view.model().startRelink(); // ignored while one runs
    settle();
    EXPECT_FALSE(view.toolsButton()->spinner()->isVisible());
    ASSERT_TRUE(view.toast());
    // No page vectors and no links: nothing to link yet.
    EXPECT_EQ(view.toast()->message(), q("이을 만큼 가까운 위키가 아직 없어요"));
    // Finding nothing to link is a finished relink and not an error, so the toast is of the
    // success kind.
    EXPECT_EQ(view.toast()->kind(), design::QuorlinToast::Kind::success);
}

TEST_F(WikiListViewTest, ARebuiltListKeepsItsScrollPosition)
{
    // Odd numbers go into 여행 and even ones into no folder, so there are two groups of 15 rows, far
    // more than the window can show.
    for (int i = 0; i < 30; ++i)
        storePage(QStringLiteral("p%1").arg(i), QStringLiteral("위키 %1").arg(i), 1,
                  i % 2 ? std::optional<QString>(QStringLiteral("여행")) : std::nullopt, i);
    WikiListView &view = page(QSize(900, 500));
    auto *scroll = qobject_cast<QScrollArea *>(view.body());
    ASSERT_TRUE(scroll);
    scroll->verticalScrollBar()->setValue(400);
    // A scroll bar clamps its value to its range. This makes sure the list is long enough for 400,
    // or the last check would prove nothing.
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 400);
    view.model().setDropHover(QString(), true); // a drag over a group rebuilds the groups
    settle();
    // Fetched again, because the page may have put a new scroll area in place of the old one.
    scroll = qobject_cast<QScrollArea *>(view.body());
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 400);
}

} // namespace
} // namespace quorlin::ui::wiki
