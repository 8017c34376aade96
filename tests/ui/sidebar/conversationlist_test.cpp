/*
 * Checks what the sidebar's conversation list shows and does: day headings, search hits, the texts
 * for an empty list, opening, dragging, the row menu, and deletion with undo. Tests store
 * conversations through state(), build a list with makeList() and read it back as plain strings
 * with shown(). A later change in the store reaches the list through reload() or through an event
 * that takeEvents() delivers; as reading takes time, settleConversations() has to come before the
 * result is looked at. The day grouping is also tested alone, with a fixed clock. The table-driven
 * test at the end compares widgets before and after one change to see which rows were built anew.
 */
#include "app/undoabledeletion.h"
#include "capture/notedrag.h"
#include "platform/eventnames.h"
#include "ui/design/labels/paddedlabel.h"
#include "support/casenames.h"
#include "ui/sidebar/sidebarconversationlist.h"
#include "ui/sidebar/sidebarconversationmodel.h"

#include "sidebarfixture.h"

#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include <gtest/gtest.h>

#include <ostream>

namespace quorlin::ui::sidebar::test {
namespace {

// Fixed, so the day borders below do not depend on the zone of the machine.
const QTimeZone seoul("Asia/Seoul");

QDateTime seoulTime(QDate day, QTime time)
{
    return QDateTime(day, time, seoul);
}

class ConversationListTest : public SidebarFixture {
protected:
    // Gives a list whose first read is done. Opened ids are recorded in the fixture, so a list
    // must not outlive the test.
    std::unique_ptr<SidebarConversationList> makeList()
    {
        auto list = std::make_unique<SidebarConversationList>(services());
        list->onOpenConversation = [this](const QString &id) { m_openedIds.append(id); };
        settleConversations(*list);
        return list;
    }
    // Sets the filter and waits for its hits.
    static void filter(SidebarConversationList &list, const QString &text)
    {
        list.setFilterText(text);
        settleConversations(list);
    }
    // The texts shown top to bottom: labels as they read, rows as "row:" + title.
    static QStringList shown(const SidebarConversationList &list)
    {
        QStringList texts;
        // A widget of another kind adds nothing to the result, so positions match those of
        // shownItems() only while it holds labels and rows; the change test below relies on that.
        for (QWidget *item : list.shownItems()) {
            if (auto *label = qobject_cast<design::PaddedLabel *>(item))
                texts.append(label->text());
            else if (auto *row = qobject_cast<SidebarConversationRow *>(item))
                texts.append(QStringLiteral("row:") + row->conversation().title);
        }
        return texts;
    }

    QStringList m_openedIds;
};

TEST_F(ConversationListTest, DayGroupsCountCalendarDays)
{
    const QDateTime now = seoulTime(QDate(2026, 5, 20), QTime(9, 0));
    struct Case {
        QDateTime updated;
        const char *label;
    };
    // Measured from 09:00 on 20 May: 23:30 on the 19th is only nine and a half hours back, yet it
    // is yesterday. 13 May, seven days back, still belongs to "지난 7일"; 12 May falls to "그 전".
    const Case cases[] = {
        {seoulTime(QDate(2026, 5, 21), QTime(8, 0)), "오늘"}, // after today
        {seoulTime(QDate(2026, 5, 20), QTime(0, 0)), "오늘"},
        {seoulTime(QDate(2026, 5, 19), QTime(23, 30)), "어제"}, // under 24 hours ago
        {seoulTime(QDate(2026, 5, 18), QTime(12, 0)), "지난 7일"},
        {seoulTime(QDate(2026, 5, 13), QTime(12, 0)), "지난 7일"},
        {seoulTime(QDate(2026, 5, 12), QTime(12, 0)), "그 전"},
    };
    QList<storage::Conversation> conversations;
    for (const Case &c : cases) {
        storage::Conversation conversation;
        conversation.id = QString::fromUtf8(c.label) + QString::number(conversations.size());
        // Conversations carry UTC times, so grouping has to convert: midnight on 20 May in Seoul
        // is 15:00 on 19 May in UTC and would otherwise land in yesterday.
        conversation.updatedAt = c.updated.toUTC();
        const auto groups = groupedByDay({conversation}, now, seoul);
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(groups.first().label, QString::fromUtf8(c.label)) << c.updated.toString().toStdString();
        conversations.append(conversation);
    }
    const auto groups = groupedByDay(conversations, now, seoul);
    QStringList labels;
    for (const ConversationDayGroup &group : groups)
        labels.append(QStringLiteral("%1×%2").arg(group.label).arg(group.conversations.size()));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("오늘×2"), QStringLiteral("어제×1"),
                                   QStringLiteral("지난 7일×2"), QStringLiteral("그 전×1")}));
    EXPECT_TRUE(groupedByDay({}, now, seoul).isEmpty());
}

TEST_F(ConversationListTest, ShowsGroupsHitsAndTheEmptyTexts)
{
    auto empty = makeList();
    EXPECT_EQ(shown(*empty), QStringList{QStringLiteral("아직 나눈 대화가 없어요")});

    // The list groups by the real clock, so the times are relative to it: 0, 1, 3 and 30 days back
    // put one conversation in each of the four groups.
    const QDateTime now = QDateTime::currentDateTime();
    addConversation(state(), QStringLiteral("a"), QStringLiteral("오늘 회의"), now);
    addConversation(state(), QStringLiteral("b"), QStringLiteral("100% 확인"), now.addDays(-1));
    addConversation(state(), QStringLiteral("c"), QStringLiteral("지난주 정리"), now.addDays(-3));
    addConversation(state(), QStringLiteral("d"), QStringLiteral("오래된 질문"), now.addDays(-30));
    auto list = makeList();
    const QStringList groups{QStringLiteral("오늘"), QStringLiteral("row:오늘 회의"), QStringLiteral("어제"),
                             QStringLiteral("row:100% 확인"), QStringLiteral("지난 7일"),
                             QStringLiteral("row:지난주 정리"), QStringLiteral("그 전"),
                             QStringLiteral("row:오래된 질문")};
    EXPECT_EQ(shown(*list), groups);

    // Spaces and tabs are no filter; "%" matches itself only.
    filter(*list, QStringLiteral(" \t "));
    EXPECT_EQ(shown(*list), groups);
    filter(*list, QStringLiteral("%"));
    EXPECT_EQ(shown(*list), QStringList{QStringLiteral("row:100% 확인")});
    filter(*list, QStringLiteral("없는 제목"));
    EXPECT_EQ(shown(*list), QStringList{QStringLiteral("맞는 대화가 없어요")});

    // A hidden (deleting) conversation leaves the hits at "pendingDeletionsChanged".
    filter(*list, QStringLiteral("회의"));
    ASSERT_EQ(list->rows().size(), 1);
    // Hides "a" without removing it from the store. The hit goes once takeEvents() has delivered
    // the notice and the list has read again.
    state().undoableDeletion().schedule(QStringLiteral("대화 1개를 삭제했어요"), {}, {QStringLiteral("a")}, {}, [] {});
    takeEvents();
    settleConversations(*list);
    EXPECT_EQ(shown(*list), QStringList{QStringLiteral("맞는 대화가 없어요")});
}

TEST_F(ConversationListTest, RowsOpenDragAndOfferTheirMenu)
{
    addConversation(state(), QStringLiteral("c1"), QStringLiteral("첫 대화"), QDateTime::currentDateTime());
    // Five seconds older, so it is the second row.
    addConversation(state(), QStringLiteral("c2"), QStringLiteral("둘째 대화"), QDateTime::currentDateTime().addSecs(-5));
    auto list = makeList();
    list->setActiveConversationId(QStringLiteral("c2"));
    const auto rows = list->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0]->isActive());
    EXPECT_TRUE(rows[1]->isActive());
    EXPECT_EQ(rows[0]->toolTip(), QStringLiteral("첫 대화"));
    EXPECT_EQ(rows[0]->height(), SidebarRow::rowHeight);

    rows[0]->onClick();
    EXPECT_EQ(m_openedIds, QStringList{QStringLiteral("c1")});
    // dragData() hands the data over to the caller, so it is held here to be freed.
    std::unique_ptr<QMimeData> data(rows[0]->dragData());
    EXPECT_EQ(data->text(), QStringLiteral("quorlin-chat:c1"));

    QMenu menu;
    rows[0]->fillMenu(menu);
    QStringList items;
    for (QAction *action : menu.actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("새 탭에서 열기"), QStringLiteral("이름 바꾸기"),
                                  QStringLiteral("-"), QStringLiteral("삭제")}));
    // Throws away earlier events, so that the next takeEvents() returns only what the menu action
    // posted.
    takeEvents();
    menu.actions().first()->trigger();
    EXPECT_EQ(takeEvents(), QStringList{openInNewTab});
}

TEST_F(ConversationListTest, DeleteAsksFirstAndOffersUndo)
{
    addConversation(state(), QStringLiteral("c1"), QStringLiteral("지울 대화"), QDateTime::currentDateTime());
    QWidget window; // owns the list; the confirmation opens over it
    // The window becomes the owner through setParent() and deletes the list, so the unique_ptr
    // lets go of it.
    SidebarConversationList *list = makeList().release();
    list->setParent(&window);
    SidebarConversationRow *row = list->rows().value(0);
    ASSERT_TRUE(row);

    // Returns with the box still open, so the test can press its buttons; the box is fetched anew
    // for each question.
    row->confirmDelete();
    QMessageBox *box = row->deleteConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("이 대화를 삭제할까요?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("잠깐 동안 되돌릴 수 있어요."));
    // "취소" deletes nothing.
    for (QAbstractButton *button : box->buttons())
        if (button->text() == QStringLiteral("취소"))
            button->click();
    EXPECT_FALSE(state().undoableDeletion().isPending());

    row->confirmDelete();
    box = row->deleteConfirmation();
    ASSERT_TRUE(box);
    for (QAbstractButton *button : box->buttons())
        if (button->text() == QStringLiteral("삭제"))
            button->click();
    // Confirming only schedules the deletion: the id is hidden at once, and undo() lets the row
    // come back with the next read.
    EXPECT_TRUE(state().undoableDeletion().isPending());
    EXPECT_EQ(state().undoableDeletion().message(), QStringLiteral("대화 1개를 삭제했어요"));
    EXPECT_TRUE(state().undoableDeletion().hiddenConversationIds().contains(QStringLiteral("c1")));
    state().undoableDeletion().undo();
    takeEvents();
    settleConversations(*list);
    EXPECT_EQ(list->rows().size(), 1);
}

struct ConversationChangeCase {
    const char *name;
    // Stored: a (updated now), b (a minute ago), c (two minutes ago), all today.
    enum Change { retitle, add, answer, hide, filter } change;
    QStringList shownAfter; // labels as they read, rows as "row:" + title
    QStringList builtAfter; // those of them built anew
    // Lets GoogleTest print a case by its name instead of its bytes.
    friend void PrintTo(const ConversationChangeCase &c, std::ostream *out) { *out << c.name; }
};

class ConversationListChangeTest : public ConversationListTest,
                                   public ::testing::WithParamInterface<ConversationChangeCase> {};

// A change of the recents or the filter builds only the rows it touches; the rest stay.
TEST_P(ConversationListChangeTest, AChangeBuildsOnlyTheRowsItTouches)
{
    const ConversationChangeCase &c = GetParam();
    const QDateTime now = QDateTime::currentDateTime();
    addConversation(state(), QStringLiteral("a"), QStringLiteral("가"), now);
    const storage::Conversation middle =
        addConversation(state(), QStringLiteral("b"), QStringLiteral("나"), now.addSecs(-60));
    addConversation(state(), QStringLiteral("c"), QStringLiteral("다 나중"), now.addSecs(-120));
    auto list = makeList();
    // Clears events left from the setup, so that only the change under test moves the list.
    takeEvents();
    // Widgets are compared by address: one found in this list afterwards was kept, any other was
    // built anew. It starts with the "오늘" heading and three rows.
    const QList<QWidget *> before = list->shownItems();
    ASSERT_EQ(before.size(), 4);

    switch (c.change) {
    case ConversationChangeCase::retitle: {
        storage::Conversation renamed = middle;
        renamed.title = QStringLiteral("나나");
        ASSERT_TRUE(state().conversationRepository().save(renamed).ok());
        list->reload();
        break;
    }
    // Ninety seconds back falls between b at sixty and c at a hundred and twenty, so the new row
    // comes third.
    case ConversationChangeCase::add:
        addConversation(state(), QStringLiteral("d"), QStringLiteral("라"), now.addSecs(-90));
        list->reload();
        break;
    // Storing "c" again with a time ahead of a's moves it from last to first. The id stays the
    // same, so no fourth row appears.
    case ConversationChangeCase::answer:
        addConversation(state(), QStringLiteral("c"), QStringLiteral("다 나중"), now.addSecs(30));
        list->reload();
        break;
    // No reload() here: the list has to act on the notice that takeEvents() delivers.
    case ConversationChangeCase::hide:
        state().undoableDeletion().schedule(QStringLiteral("대화 1개를 삭제했어요"), {}, {middle.id}, {}, [] {});
        takeEvents();
        break;
    // "나" is in the titles of b and c but not of a. Hits carry no day heading, so "오늘" goes as
    // well.
    case ConversationChangeCase::filter:
        list->setFilterText(QStringLiteral("나"));
        break;
    }
    settleConversations(*list);

    QStringList shownNow;
    QStringList built;
    for (QWidget *item : list->shownItems()) {
        const QString text = shown(*list).value(int(list->shownItems().indexOf(item)));
        shownNow.append(text);
        if (!before.contains(item))
            built.append(text);
    }
    EXPECT_EQ(shownNow, c.shownAfter);
    EXPECT_EQ(built, c.builtAfter);
}

// A row with a new title or a new place is built anew, while a row that only shifts because
// another comes or goes keeps its widget. The heading is kept too: "오늘" is in no builtAfter.
const ConversationChangeCase conversationChangeCases[] = {
    {"RetitledRebuildsItsRowAlone", ConversationChangeCase::retitle,
     {"오늘", "row:가", "row:나나", "row:다 나중"}, {"row:나나"}},
    {"AddedBuildsItsRowAlone", ConversationChangeCase::add,
     {"오늘", "row:가", "row:나", "row:라", "row:다 나중"}, {"row:라"}},
    {"AnsweredMovesFirstAndRebuildsItsRowAlone", ConversationChangeCase::answer,
     {"오늘", "row:다 나중", "row:가", "row:나"}, {"row:다 나중"}},
    {"HiddenDropsItsRowAlone", ConversationChangeCase::hide, {"오늘", "row:가", "row:다 나중"}, {}},
    {"FilteringKeepsTheRowsItStillShows", ConversationChangeCase::filter, {"row:나", "row:다 나중"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConversationListChangeTest, ::testing::ValuesIn(conversationChangeCases),
                         quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::ui::sidebar::test
