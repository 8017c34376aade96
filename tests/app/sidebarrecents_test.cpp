/*
 * Runs the sidebar's recent list and its search against a migrated database. Conversations are
 * saved through the repository, ids are hidden by scheduling a deletion, and refresh() or a
 * library event then reloads the list that the tests read. The recents have no store until a test
 * calls setStore(), and the tests use that gap to check the empty case.
 */
#include "app/sidebarrecents.h"

#include "app/undoabledeletion.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "storage/conversationrepository.h"
#include "support/datarootfixture.h"
#include "support/manualdelayedcalls.h"
#include "support/testdatabase.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace quorlin::app {
namespace {

// A real database with conversations c0 (oldest) .. cN-1 (newest), the one undoable deletion
// and the recents over them.
class SidebarRecentsTest : public test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        m_queue = test::openMigratedTestDatabase(tempPath());
        // A fatal failure here keeps the test body from running, and the next line dereferences
        // the queue.
        ASSERT_TRUE(m_queue);
        m_repository = std::make_unique<storage::ConversationRepository>(*m_queue);
    }

    // Saves c0 at 09:00 and each later one a minute after, so c59 falls at 09:59 and the
    // newest-first order has no ties. Ids restart at c0 on each call, so a second call in one test
    // would reuse them.
    void addConversations(int count, const QString &title = QStringLiteral("대화"))
    {
        const QDateTime start(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
        for (int i = 0; i < count; ++i) {
            storage::Conversation conversation;
            conversation.id = QStringLiteral("c%1").arg(i);
            conversation.title = title + QString::number(i);
            conversation.createdAt = conversation.updatedAt = start.addSecs(60 * i);
            ASSERT_TRUE(m_repository->save(conversation).ok());
        }
    }
    // No test runs the calls held by m_calls, and each schedules at most one deletion, so the ids
    // stay pending to the end.
    void hide(const QSet<QString> &ids)
    {
        m_deletion.schedule(QStringLiteral("대화를 삭제했어요"), {}, ids, {}, [] {});
    }
    static QStringList ids(const QList<storage::Conversation> &conversations)
    {
        QStringList result;
        for (const storage::Conversation &conversation : conversations)
            result.append(conversation.id);
        return result;
    }

    // Members are destroyed in reverse order, so each goes before the ones it was built from; keep
    // dependents below what they use.
    std::unique_ptr<storage::DatabaseQueue> m_queue;
    std::unique_ptr<storage::ConversationRepository> m_repository;
    test::ManualDelayedCalls m_calls;
    UndoableDeletion m_deletion{m_calls};
    SidebarRecents m_recents{m_deletion};
};

// Of c0 to c59 the newest fifty end at c10. With three of them pending, the list must refill from
// older rows, c9, c8 and c7, and not shrink to 47.
TEST_F(SidebarRecentsTest, KeepsFiftyNewestWithoutPendingDeletions)
{
    addConversations(60);
    m_recents.setStore(m_repository.get());
    m_recents.refresh();
    ASSERT_EQ(m_recents.conversations().size(), 50);
    EXPECT_EQ(m_recents.conversations().first().id, QStringLiteral("c59"));
    EXPECT_EQ(m_recents.conversations().last().id, QStringLiteral("c10"));

    hide({QStringLiteral("c59"), QStringLiteral("c57"), QStringLiteral("c50")});
    m_recents.refresh();
    const QStringList shown = ids(m_recents.conversations());
    ASSERT_EQ(shown.size(), 50);
    EXPECT_FALSE(shown.contains(QStringLiteral("c59")) || shown.contains(QStringLiteral("c57"))
                 || shown.contains(QStringLiteral("c50")));
    EXPECT_EQ(shown.last(), QStringLiteral("c7"));
}

TEST_F(SidebarRecentsTest, EmptyWithoutStoreOrWhenAllArePending)
{
    addConversations(10);
    QSignalSpy changed(&m_recents, &SidebarRecents::conversationsChanged);
    m_recents.refresh();
    EXPECT_TRUE(m_recents.conversations().isEmpty());
    EXPECT_TRUE(m_recents.search(QStringLiteral("대화")).isEmpty());
    // refresh() signals once even with no store and an unchanged empty list; search() adds no
    // signal.
    EXPECT_EQ(changed.count(), 1);

    m_recents.setStore(m_repository.get());
    QSet<QString> all;
    for (int i = 0; i < 10; ++i)
        all.insert(QStringLiteral("c%1").arg(i));
    hide(all);
    m_recents.refresh();
    EXPECT_TRUE(m_recents.conversations().isEmpty());
    EXPECT_TRUE(m_recents.search(QStringLiteral("대화")).isEmpty());
}

// A percent sign taken as a wildcard would also match c0 and c2, and an underscore would match
// every title. A blank query finds nothing instead of everything, and c1 stays out because its
// deletion is pending.
TEST_F(SidebarRecentsTest, SearchTrimsAndMatchesWildcardsLiterally)
{
    addConversations(3, QStringLiteral("회의 메모 "));
    storage::Conversation percent;
    percent.id = QStringLiteral("p");
    percent.title = QStringLiteral("할인 50% 정리");
    percent.createdAt = percent.updatedAt = QDateTime(QDate(2026, 4, 1), QTime(9, 0), QTimeZone::utc());
    ASSERT_TRUE(m_repository->save(percent).ok());
    m_recents.setStore(m_repository.get());
    hide({QStringLiteral("c1")});

    const struct {
        QString query;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("메모"), {"c2", "c0"}},
        {QStringLiteral("  메모 \n"), {"c2", "c0"}},
        {QStringLiteral("   "), {}},
        {QStringLiteral("%"), {"p"}},
        {QStringLiteral("_"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(ids(m_recents.search(c.query)), c.expected);
    }
}

TEST_F(SidebarRecentsTest, LibraryChangesReloadTheList)
{
    QCoreApplication::processEvents(); // what earlier tests left on the bus
    m_recents.setStore(m_repository.get());
    m_recents.refreshOnLibraryChanges();
    addConversations(2);
    // The bus delivers, then the stored-change adapter passes the notice on.
    const auto deliver = [] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    platform::EventBus::instance().post(QStringLiteral("someOtherEvent"));
    deliver();
    // Two conversations are already stored, so an empty list shows that neither saving them nor an
    // unrelated event caused a reload.
    EXPECT_TRUE(m_recents.conversations().isEmpty());
    platform::EventBus::instance().post(events::chatResponseCompleted);
    deliver();
    EXPECT_EQ(ids(m_recents.conversations()), (QStringList{"c1", "c0"}));
}

} // namespace
} // namespace quorlin::app
