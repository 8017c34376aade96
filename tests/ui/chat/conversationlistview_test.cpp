// The conversation list screen over a real application state: the header and empty states, the
// rows as drawn, opening and ticking, the context menu's rename and delete, and the bulk
// deletion with its undo window.
#include "ui/chat/conversationlistview.h"

#include "app/undoabledeletion.h"
#include "chatviewfixture.h"
#include "support/eventpolls.h"
#include "support/heldqueue.h"
#include "support/logcapture.h"
#include "support/storagecheckarming.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/design/containers/quorlinpageheader.h"
#include "ui/window/routing/chatscreenservices.h"

#include <QAccessible>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

namespace quorlin::ui::chat {
namespace {

// Adds the list screen to the fixture's application state. The screen's callbacks only record into
// fields, so a test reads there what was opened, put in a new tab or asked for.
class ConversationListViewTest : public test::ChatViewFixture {
protected:
    void TearDown() override
    {
        // The screen works on the application state and its callbacks capture this fixture, so it
        // goes before the state is torn down.
        m_list.reset();
        // Some tests end with a deletion still waiting for its undo window; it is dropped while
        // the state still exists.
        state().undoableDeletion().clear();
        ChatViewFixture::TearDown();
    }

    // The list screen over the state, shown; settled (its first read in) unless told not to, for a
    // database held busy.
    ConversationListView &showList(bool settled = true)
    {
        auto model = std::make_unique<ConversationListModel>(window::conversationListServices(state()));
        // Connected while the model is still held here, because it is moved into the view further
        // down.
        window::relayConversationListEvents(state(), *model);
        ConversationListView::Setup setup;
        setup.onSelect = [this](const storage::Conversation &c) { selected.append(c.id); };
        setup.onNewChat = [this] { ++newChats; };
        setup.onOpenInNewTab = [this](const QString &id) { newTabs.append(id); };
        setup.quickFindKeys = QStringLiteral("Ctrl+K");
        // Reads the field at each call, so a test can shift the clock after the screen is made.
        setup.now = [this] { return m_listNow; };
        m_list = std::make_unique<ConversationListView>(std::move(model), setup);
        m_list->resize(900, 640);
        m_list->show();
        // Waiting is impossible while a test holds the database: the first read could not finish
        // and settle() would run into its time limit.
        if (settled)
            settle();
        return *m_list;
    }
    static QString subtitle(ConversationListView &view) { return view.header()->subtitleLabel()->text(); }
    // Looks the row up afresh each time, because a load may move or remove rows. An id that is not
    // shown gives an invalid index.
    QModelIndex row(ConversationListView &view, const QString &id)
    {
        for (int i = 0; i < view.model()->rowCount(); ++i)
            if (view.model()->index(i).data(ConversationListModel::IdRole).toString() == id)
                return view.model()->index(i);
        return {};
    }
    void clickRow(ConversationListView &view, const QString &id)
    {
        // The rectangle is in viewport coordinates, so the click goes to the viewport, near the
        // row's right end and at mid height.
        const QRect rect = view.listView()->visualRect(row(view, id));
        QTest::mouseClick(view.listView()->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 5, rect.center().y()));
        settle();
    }
    // Clicks the first button that is destructive, or with false the first that is not. The loop
    // stops there, since the click closes the box. A null box fails the test but returns only from
    // this helper.
    static void answer(QMessageBox *box, bool destructive)
    {
        ASSERT_NE(box, nullptr);
        for (QAbstractButton *button : box->buttons())
            if ((box->buttonRole(button) == QMessageBox::DestructiveRole) == destructive) {
                button->click();
                break;
            }
        settle();
    }

    QStringList selected;
    QStringList newTabs;
    int newChats = 0;
    // The real time, not the fixture's fixed m_now, because SetUp stamps the conversations with
    // the real clock.
    QDateTime m_listNow = QDateTime::currentDateTimeUtc();
    std::unique_ptr<ConversationListView> m_list;
};

TEST_F(ConversationListViewTest, HeaderRowsAndFooterShowWhatIsStored)
{
    // Saved before the list is made, so its first read already has it. Only C1 gets a message; C2
    // stays the row without a preview.
    saveMessage(QStringLiteral("q"), storage::MessageRole::user, QStringLiteral("질문 [3]"));
    ConversationListView &view = showList();
    EXPECT_EQ(view.header()->titleLabel()->text(), QStringLiteral("전체 대화"));
    EXPECT_EQ(subtitle(view), QStringLiteral("2개 · 주제별로 나눠 이어서 물어볼 수 있어요"));
    EXPECT_TRUE(view.selectButton()->isVisible());
    EXPECT_EQ(view.selectButton()->toolTip(), QStringLiteral("여러 대화를 골라 한 번에 삭제"));
    EXPECT_TRUE(view.newChatButton()->isVisible());
    EXPECT_FALSE(view.cancelButton()->isVisible());
    EXPECT_FALSE(view.emptyState()->isVisible());
    EXPECT_EQ(view.footer()->text(), QStringLiteral("Ctrl+K에서 대화 제목을 검색해 바로 이동할 수도 있어요"));
    EXPECT_TRUE(view.footer()->isVisible());

    const QModelIndex c1 = row(view, convo);
    EXPECT_EQ(c1.data(ConversationListModel::ReplyRole).toString(), QStringLiteral("질문 [3]"));
    EXPECT_EQ(ConversationRowDelegate::countText(c1.data(ConversationListModel::MessageCountRole).toLongLong()),
              QStringLiteral("메시지 1개"));
    // No messages means no text, not "메시지 0개".
    EXPECT_EQ(ConversationRowDelegate::countText(0), QString());
    // Updated 30 s ahead of now still reads "방금".
    m_listNow = QDateTime::currentDateTimeUtc().addSecs(-30);
    EXPECT_EQ(view.delegate()->timeText(c1), QStringLiteral("방금"));
    // A row without a preview line is lower; a 300-character title keeps one line.
    const int withReply = view.listView()->visualRect(c1).height();
    const int without = view.listView()->visualRect(row(view, QStringLiteral("C2"))).height();
    EXPECT_LT(without, withReply);
    storage::Conversation longTitle =
        *quorlin::test::besideTheWindows([this] { return state().conversationRepository().fetch(QStringLiteral("C2")); }).value();
    // Far wider than the 900-pixel screen, so a title that wrapped would make the row taller than
    // before.
    longTitle.title = QString(300, u'가');
    ASSERT_TRUE(quorlin::test::besideTheWindows([&] { return state().conversationRepository().update(longTitle); }).ok());
    view.reload();
    settle();
    EXPECT_EQ(view.listView()->visualRect(row(view, QStringLiteral("C2"))).height(), without);
    // The column is at most 920 wide, inset 30 in it.
    EXPECT_LE(view.listView()->width(), ConversationListView::columnWidth - 60);

    // A pending answer shows the spinner without a reload.
    state().setPendingConversations({convo});
    // No reload and no settling comes between, so the pending state has to reach the model within
    // the call itself.
    EXPECT_TRUE(row(view, convo).data(ConversationListModel::GeneratingRole).toBool());
    state().setPendingConversations({});
}

// A row's layout (insets around one line each of title and reply), its hover fill fading in
// under the pointer and out when it leaves, each fade ending so that nothing keeps running, and
// the painted checkbox spoken as "선택 안 됨" / "선택됨" in selection mode only.
TEST_F(ConversationListViewTest, ARowsLayoutHoverFadeAndSpokenCheckbox)
{
    saveMessage(QStringLiteral("q"), storage::MessageRole::user, QStringLiteral("질문"));
    ConversationListView &view = showList();
    QListView *list = view.listView();
    const QModelIndex withReply = row(view, convo);
    const QModelIndex plain = row(view, QStringLiteral("C2"));
    const int title = QFontMetrics(design::designFont(13.5, design::AppTheme::emphasisWeight)).height();
    const int reply = QFontMetrics(design::designFont(12.5)).height();
    // From top to bottom: inset 13, the title line, 3 between the lines, the reply line, inset 13,
    // and the gap that is part of the row's rectangle.
    EXPECT_EQ(list->visualRect(withReply).height(), 13 + title + 3 + reply + 13 + ConversationRowDelegate::gap);
    EXPECT_EQ(list->visualRect(plain).height(),
              13 + std::max(title, QFontMetrics(design::designFont(11.5)).height()) + 13 + ConversationRowDelegate::gap);

    // The fill's colour at the row's leading inset, where nothing else is drawn.
    const auto fillAt = [&](const QModelIndex &index) {
        // The row's rectangle belongs to the viewport, but the picture is taken of the whole view,
        // so the point is mapped from one to the other.
        const QRect rect = list->visualRect(index);
        const QPoint at = list->viewport()->mapTo(&view, QPoint(rect.left() + 6, rect.center().y()));
        return view.grab().toImage().pixelColor(at);
    };
    const QColor bare = fillAt(withReply);
    // Both rows start with the same fill, so one colour serves as the reference for either row
    // below.
    EXPECT_EQ(fillAt(plain), bare);
    // The fades run at their real pace here (the program's look makes them instant).
    design::AppTheme::setInstantAnimations(false);
    const QRect rect = list->visualRect(withReply);
    // Sent straight to the viewport, so the test does not depend on where the real pointer is.
    // sendEvent returns after the event is handled, so the fade can be checked right away.
    QMouseEvent move(QEvent::MouseMove, QPointF(rect.center()), list->viewport()->mapToGlobal(QPointF(rect.center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    EXPECT_TRUE(view.delegate()->isFading());
    // Caught before the end, which shows that the level climbs and does not jump.
    EXPECT_LT(view.delegate()->hoverLevel(withReply), 1.0);
    // Compares with exactly 1.0, so the fade must finish on its end value, not close to it.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return view.delegate()->hoverLevel(withReply) == 1.0; }));
    EXPECT_FALSE(view.delegate()->isFading());
    EXPECT_NE(fillAt(withReply), bare);
    // Only the row under the pointer takes the fill.
    EXPECT_EQ(fillAt(plain), bare);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list->viewport(), &leave);
    EXPECT_TRUE(view.delegate()->isFading());
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return view.delegate()->hoverLevel(withReply) == 0.0; }));
    EXPECT_FALSE(view.delegate()->isFading());
    // The faded-out row must match the starting colour exactly, with no trace of the fill left.
    EXPECT_EQ(fillAt(withReply), bare);
    // The setting is shared by the whole program, so it is put back for the checks below and for
    // later tests.
    design::AppTheme::setInstantAnimations(true);

    // The checkbox is spoken with the row, only while selecting.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(table);
    // Finds the row by its spoken name. An empty optional means no such row, while a row with
    // nothing to add gives an empty string, so the first check below also proves that the row was
    // found.
    const auto spoken = [&](const QString &name) {
        for (int i = 0; i < table->childCount(); ++i)
            if (QAccessibleInterface *cell = table->child(i); cell && cell->text(QAccessible::Name) == name)
                return std::optional<QString>(cell->text(QAccessible::Description));
        return std::optional<QString>();
    };
    EXPECT_EQ(spoken(convo), QString());
    QTest::mouseClick(view.selectButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(spoken(convo), QStringLiteral("선택 안 됨"));
    clickRow(view, convo);
    EXPECT_EQ(spoken(convo), QStringLiteral("선택됨"));
    EXPECT_EQ(spoken(QStringLiteral("C2")), QStringLiteral("선택 안 됨"));
    EXPECT_EQ(list->visualRect(row(view, convo)).height(), list->visualRect(withReply).height());
}

TEST_F(ConversationListViewTest, ClicksOpenOrTickAndTheBarDeletesWithUndo)
{
    ConversationListView &view = showList();
    // Until selecting, the bar is hidden, not parked below the bottom edge where its buttons
    // would still take the keyboard focus.
    EXPECT_FALSE(view.selectionBar()->isVisible());
    clickRow(view, QStringLiteral("C2"));
    // Outside selection mode a click opens the row, which shows as its id in `selected`.
    EXPECT_EQ(selected, QStringList{QStringLiteral("C2")});

    QTest::mouseClick(view.selectButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(view.selectionBar()->isVisible());
    EXPECT_TRUE(view.cancelButton()->isVisible());
    EXPECT_FALSE(view.newChatButton()->isVisible());
    EXPECT_FALSE(view.selectButton()->isVisible());
    EXPECT_EQ(view.bulkDeleteButton()->text(), QStringLiteral("선택한 0개 삭제"));
    // With nothing ticked the button is off, so the "0개" in its label can never be confirmed.
    EXPECT_FALSE(view.bulkDeleteButton()->isEnabled());
    EXPECT_EQ(view.selectAllButton()->text(), QStringLiteral("전체 선택"));

    clickRow(view, QStringLiteral("C2"));
    EXPECT_EQ(selected.size(), 1); // ticked, not opened
    EXPECT_EQ(view.bulkDeleteButton()->text(), QStringLiteral("선택한 1개 삭제"));
    QTest::mouseClick(view.selectAllButton(), Qt::LeftButton);
    // Once both rows are ticked the same button offers to clear them.
    EXPECT_EQ(view.selectAllButton()->text(), QStringLiteral("전체 해제"));
    EXPECT_EQ(view.bulkDeleteButton()->text(), QStringLiteral("선택한 2개 삭제"));

    QTest::mouseClick(view.bulkDeleteButton(), Qt::LeftButton);
    // The click has returned with the box still open, so the question does not block in an event
    // loop of its own and the test can answer it.
    QMessageBox *box = view.question();
    ASSERT_NE(box, nullptr);
    // The question may be in the box's text or in its title; either will do.
    EXPECT_TRUE(box->text().contains(QStringLiteral("선택한 2개 대화를 삭제할까요?"))
                || box->windowTitle().contains(QStringLiteral("선택한 2개 대화를 삭제할까요?")));
    answer(box, true);
    // Hidden at once, selection over.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return view.model()->rowCount() == 0; }));
    EXPECT_FALSE(view.model()->isSelecting());
    EXPECT_TRUE(view.emptyState()->isVisible());
    EXPECT_EQ(view.emptyState()->titleLabel()->text(), QStringLiteral("아직 대화가 없어요"));
    // With no conversations the count is left out of the subtitle, not shown as 0.
    EXPECT_EQ(subtitle(view), QStringLiteral("주제별로 나눠 이어서 물어볼 수 있어요"));
    EXPECT_FALSE(view.selectButton()->isVisible());
    EXPECT_FALSE(view.footer()->isVisible());

    // Undo brings them back; a later deletion that commits keeps the row away.
    state().undoableDeletion().undo();
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return view.model()->rowCount() == 2; }));
    view.confirmDelete(row(view, QStringLiteral("C2")));
    answer(view.question(), true);
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return view.model()->rowCount() == 1; }));
    // Ends the undo window now, without waiting for it to run out.
    state().undoableDeletion().commitNow();
    // The deletion's write has to finish first; only then does waiting for the list's reads show
    // its result.
    settleStorage();
    settle();
    view.reload();
    settle();
    // A fresh read confirms it: the row is now gone from the database, not merely hidden.
    EXPECT_EQ(view.model()->rowCount(), 1);
    // The fetch itself succeeds and brings back no conversation, which is what the empty value
    // means.
    EXPECT_FALSE(quorlin::test::besideTheWindows([this] { return state().conversationRepository().fetch(QStringLiteral("C2")); }).value());
}

TEST_F(ConversationListViewTest, RenameWritesOnlyAChangedTitleAndNewTabAsksTheRelay)
{
    ConversationListView &view = showList();
    view.openInNewTab(row(view, convo));
    EXPECT_EQ(newTabs, QStringList{convo});

    view.startRename(row(view, convo));
    QInputDialog *prompt = view.renamePrompt();
    ASSERT_NE(prompt, nullptr);
    // The prompt starts with the current title, which equals the id because SetUp uses the id for
    // both.
    EXPECT_EQ(prompt->textValue(), convo);
    EXPECT_EQ(prompt->okButtonText(), QStringLiteral("바꾸기"));
    EXPECT_EQ(prompt->cancelButtonText(), QStringLiteral("취소"));
    EXPECT_EQ(prompt->findChild<QLineEdit *>()->placeholderText(), QStringLiteral("이름"));
    // Escape closes it and writes nothing.
    QTest::keyClick(prompt->findChild<QLineEdit *>(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(view.renamePrompt(), nullptr);

    // Goes through the prompt as a user would. The write is waited for before the list's reads, so
    // the checks after it see the stored title.
    const auto rename = [&](const QString &text) {
        view.startRename(row(view, convo));
        view.renamePrompt()->setTextValue(text);
        view.renamePrompt()->accept();
        settleStorage();
        settle();
    };
    // Only spaces trims to nothing, so the stored title stays "C1".
    rename(QStringLiteral("   "));
    EXPECT_EQ(quorlin::test::besideTheWindows([this] { return state().conversationRepository().fetch(convo); }).value()->title, convo);
    // The spaces around the name are trimmed, while the one between its two words stays.
    rename(QStringLiteral("  여행 계획 "));
    ASSERT_TRUE(quorlin::test::processEventsUntil(
        [&] { return row(view, convo).data(ConversationListModel::TitleRole).toString() == QStringLiteral("여행 계획"); }));

    // A delete that is cancelled deletes nothing.
    view.confirmDelete(row(view, convo));
    // Takes the informative text if there is any and the main text if not, since the undo hint may
    // be in either.
    EXPECT_EQ(view.question()->informativeText().isEmpty() ? view.question()->text() : view.question()->informativeText(),
              QStringLiteral("잠깐 동안 되돌릴 수 있어요."));
    answer(view.question(), false);
    EXPECT_EQ(view.model()->rowCount(), 2);
    // Two rows alone would not prove it; this shows that no deletion was even scheduled.
    EXPECT_FALSE(state().undoableDeletion().isPending());
}

TEST_F(ConversationListViewTest, NoConversationsShowTheEmptyStateWithNewChat)
{
    // A pending deletion hides both conversations while their rows are still stored, so the empty
    // state must go by what is visible, not by what the database holds.
    state().undoableDeletion().schedule(QStringLiteral("x"), {}, {convo, QStringLiteral("C2")}, {}, [] {});
    ConversationListView &view = showList();
    EXPECT_TRUE(view.emptyState()->isVisible());
    EXPECT_FALSE(view.listView()->isVisible());
    EXPECT_FALSE(view.selectButton()->isVisible());
    // findChild looks only below the object, so if the action area is itself the button, the
    // fallback takes it directly.
    auto *action = qobject_cast<QAbstractButton *>(view.emptyState()->actions()->findChild<design::QuorlinButton *>());
    if (!action)
        action = qobject_cast<QAbstractButton *>(view.emptyState()->actions());
    ASSERT_NE(action, nullptr);
    QTest::mouseClick(action, Qt::LeftButton);
    QTest::mouseClick(view.newChatButton(), Qt::LeftButton);
    // One click came from the empty state's button and one from the header's; both run the same
    // callback.
    EXPECT_EQ(newChats, 2);
}

TEST_F(ConversationListViewTest, AFailedFirstReadIsSaidNotShownAsAnEmptyHistory)
{
    std::atomic<bool> failing = true; // read on the list's worker
    ConversationListModel::Services services = window::conversationListServices(state());
    // Keeps the real read, so the replacement can fail on demand and otherwise return what is
    // stored.
    const auto read = services.loadAll;
    // Holds `failing` by reference. Each load in this test is settled before the next step, so no
    // read still uses it when the test ends.
    services.loadAll = [&failing, read]() -> Result<QList<storage::ConversationOverview>, storage::DatabaseError> {
        if (failing)
            return fail(storage::DatabaseError::closed());
        return read();
    };
    // Made without the relay and with an empty setup, so the list reads only when first shown or
    // when told to reload.
    ConversationListView view(std::make_unique<ConversationListModel>(std::move(services)), {});
    view.resize(900, 600);
    view.show();
    settle();
    EXPECT_TRUE(view.failedState()->isVisible());
    EXPECT_EQ(view.failedState()->titleLabel()->text(), QStringLiteral("대화 목록을 불러오지 못했어요"));
    EXPECT_FALSE(view.emptyState()->isVisible());
    failing = false;
    view.reload();
    settle();
    EXPECT_FALSE(view.failedState()->isVisible());
    EXPECT_EQ(view.model()->rowCount(), 2);
    // Failing again later keeps the rows.
    failing = true;
    view.reload();
    settle();
    // The failure notice is for a screen that has nothing yet; after one good read, a failure
    // leaves the rows in place.
    EXPECT_EQ(view.model()->rowCount(), 2);
    EXPECT_TRUE(view.listView()->isVisible());
}

// Until a read of the list is back the screen says nothing about the conversations: neither
// rows nor "no conversations", also while the database is busy; a read with none says so, a
// first read that failed says that instead, and rows show as rows.
TEST_F(ConversationListViewTest, TheEmptyStateWaitsForAReadWithNoConversations)
{
    // Changes the database directly, past the repositories, to set up states that the
    // application's own calls would not make.
    const auto execute = [this](const QString &sql) {
        ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
                        return state().database().dbQueue().write([&](storage::SqlConnection &db) { db.execute(sql); });
                    }).ok());
    };
    // The last three flags say which of the rows, the empty state and the failure notice is
    // visible; in the first case none is. The case that deletes the conversations has nothing to
    // restore them, so it comes last.
    const struct {
        const char *name;
        std::function<void()> prepare, restore;
        bool held; // the database stays busy while the screen is looked at
        bool list, empty, failed;
    } cases[] = {
        {"before the first read", [] {}, [] {}, true, false, false, false},
        {"a read with rows", [] {}, [] {}, false, true, false, false},
        {"a failed read",
         [&] { execute(QStringLiteral("ALTER TABLE conversation RENAME TO conversation_moved")); },
         [&] { execute(QStringLiteral("ALTER TABLE conversation_moved RENAME TO conversation")); }, false, false, false,
         true},
        {"a read with no conversations", [&] { execute(QStringLiteral("DELETE FROM conversation")); }, [] {}, false,
         false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The list of the case before goes first, so it does not react to the change of the
        // database that follows.
        m_list.reset();
        c.prepare();
        quorlin::test::LogCapture log;
        {
            // Lives in an inner block, so the database is free again by the time the restore step
            // writes to it.
            std::optional<quorlin::test::HeldDatabaseQueue> busy;
            if (c.held)
                busy.emplace(state().database().dbQueue());
            ConversationListView &view = showList(!c.held);
            EXPECT_EQ(view.listView()->isVisible(), c.list);
            EXPECT_EQ(view.emptyState()->isVisible(), c.empty);
            EXPECT_EQ(view.failedState()->isVisible(), c.failed);
            // Selecting makes sense only with rows, so the button follows the list.
            EXPECT_EQ(view.selectButton()->isVisible(), c.list);
            if (busy) {
                EXPECT_TRUE(view.model()->isLoading());
                busy->release();
                // Had the screen read on the GUI thread, it would have been stuck until the hold
                // gave up by itself, before release() was reached.
                EXPECT_FALSE(busy->outlastedTheLimit()) << "the list waited for the database on the GUI thread";
                settle();
                // The same screen, without a reload, goes from saying nothing to showing its rows
                // once its first read gets through.
                EXPECT_TRUE(view.listView()->isVisible());
                EXPECT_EQ(view.model()->rowCount(), 2);
            }
        }
        c.restore();
    }
}

} // namespace
} // namespace quorlin::ui::chat
