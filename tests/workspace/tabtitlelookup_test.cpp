#include "recordsfixture.h"
#include "storage/conversation.h"
#include "workspace/approute.h"
#include "workspace/apptab.h"
#include "workspace/panetabs.h"
#include "workspace/tabtitle.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quorlin::workspace {
namespace {

using test::memoRecord;
using test::wikiRecord;

class TabTitleLookupTest : public test::RecordsFixture {
protected:
    void storeConversation(const QString &id, const QString &title) const
    {
        storage::Conversation conversation;
        conversation.id = id;
        conversation.title = title;
        conversation.createdAt = conversation.updatedAt = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(m_queue->write([&](storage::SqlConnection &db) { conversation.save(db); }).ok());
    }
};

// The current title from the database wins; the carried record only when the lookup yields
// nothing usable (missing record, blank title, failed read).
TEST_F(TabTitleLookupTest, CurrentTitlesWinAndCarriedDataIsTheFallback)
{
    storeConversation(QStringLiteral("C1"), QStringLiteral("여행 계획"));
    storeConversation(QStringLiteral("C2"), QStringLiteral("   "));
    store(memoRecord(QStringLiteral("S1"), QStringLiteral("새 제목")));
    store(wikiRecord(QStringLiteral("W1"), QStringLiteral("현재 위키")));
    store(wikiRecord(QStringLiteral("W2"), QStringLiteral(" ")));
    const TitleLookups lookups = databaseTitleLookups(*m_queue);

    struct Case {
        const char *name;
        AppRoute route;
        const char16_t *title;
    } cases[] = {
        {"conversation", AppRoute::chat(QStringLiteral("C1")), u"여행 계획"},
        {"blankConversation", AppRoute::chat(QStringLiteral("C2")), u"대화"},
        {"missingConversation", AppRoute::chat(QStringLiteral("C9")), u"대화"},
        {"renamedMemo", AppRoute::source(memoRecord(QStringLiteral("S1"), QStringLiteral("옛 제목"))),
         u"새 제목"},
        {"deletedMemo", AppRoute::source(memoRecord(QStringLiteral("S9"), QStringLiteral("옛 제목"))),
         u"옛 제목"},
        {"renamedWiki", AppRoute::wikiDetail(wikiRecord(QStringLiteral("W1"), QStringLiteral("옛"))),
         u"현재 위키"},
        {"blankBoth", AppRoute::wikiDetail(wikiRecord(QStringLiteral("W2"), QStringLiteral(""))),
         u"위키"},
        {"blankLookupCarriedTitle",
         AppRoute::wikiDetail(wikiRecord(QStringLiteral("W2"), QStringLiteral("들고 온"))), u"들고 온"},
        {"home", AppRoute::home(), u"새 대화"},
        {"compose", AppRoute::compose(QStringLiteral("K")), u"새 메모"},
        {"folderNeverLookedUp", AppRoute::memories(LibraryItem::folder(QStringLiteral("a/b"))), u"b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tabTitle(c.route, lookups), QString::fromUtf16(c.title));
    }

    // A failed read counts as absent.
    execute(QStringLiteral("DROP TABLE conversation"));
    EXPECT_EQ(tabTitle(AppRoute::chat(QStringLiteral("C1")), lookups), QStringLiteral("대화"));
    EXPECT_EQ(tabTitle(AppRoute::chat(QStringLiteral("C1")), TitleLookups{}), QStringLiteral("대화"));
}

TEST_F(TabTitleLookupTest, ReadTitlesAreWrittenOnceAndOnlyToTabsStillShowingTheirRecord)
{
    storeConversation(QStringLiteral("C1"), QStringLiteral("처음"));
    AppTab chat(AppRoute::chat(QStringLiteral("C1")));
    AppTab again(AppRoute::chat(QStringLiteral("C1")));
    AppTab home(AppRoute::home());
    PaneTabs pane(TabGroup({chat, home, again}, home.id));
    int callbacks = 0;
    pane.setOnChange([&] { ++callbacks; });
    QSignalSpy writes(&pane, &PaneTabs::groupChanged);
    const TitleLookups lookups = databaseTitleLookups(*m_queue);

    const QList<TabTitleRead> read = readTabTitles(pane.group().tabs, lookups);
    applyTabTitles(pane, read);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(pane.group().tabs[0].title, QStringLiteral("처음"));
    EXPECT_EQ(pane.group().tabs[2].title, QStringLiteral("처음"));
    EXPECT_EQ(pane.group().activeId, home.id);

    applyTabTitles(pane, readTabTitles(pane.group().tabs, lookups));
    EXPECT_EQ(writes.count(), 1) << "an unchanged library wrote the pane";

    // A read that comes back after its tab has moved on, or is gone, touches nothing.
    storeConversation(QStringLiteral("C1"), QStringLiteral("나중"));
    const QList<TabTitleRead> late = readTabTitles(pane.group().tabs, lookups);
    pane.changeGroup([&](TabGroup &group) {
        group.tabs[0].resetRoute(AppRoute::convos());
        group.tabs.removeAt(2);
    });
    const int before = writes.count();
    applyTabTitles(pane, late);
    EXPECT_EQ(writes.count(), before);
    EXPECT_EQ(pane.group().tabs[0].title, QStringLiteral("처음"));
}

// A memo named by the head of its body: its title is read from the list row, never with the body,
// so a memo of millions of characters costs its tab no more than a small one.
TEST_F(TabTitleLookupTest, AHugeMemosTitleIsReadWithoutItsBody)
{
    storage::Source huge = memoRecord(QStringLiteral("S1"), QString());
    huge.content = QStringLiteral("첫 줄 제목\n") + QString(6'000'000, QLatin1Char('x'));
    store(huge);
    huge.content.reset(); // the route's copy, as a list row carries it
    const TitleLookups lookups = databaseTitleLookups(*m_queue);

    sqlite3_int64 used = 0;
    sqlite3_int64 peak = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &peak, 1);
    const QString title = tabTitle(AppRoute::source(huge), lookups);
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &peak, 0);

    EXPECT_EQ(title, QStringLiteral("첫 줄 제목"));
    // The body alone is 6 MB as UTF-8; the row, its head and SQLite's page cache stay well below.
    EXPECT_LT(peak, 4 * 1024 * 1024);
}

} // namespace
} // namespace quorlin::workspace
