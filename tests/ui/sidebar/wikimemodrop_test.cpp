// Memos dropped onto a wiki page: which drag texts give memo ids, and the filing itself against
// a real database, with a counting re-synthesizer and a usage recorder: the toast counts the
// memos newly linked, "wikiUpdated" comes first, and a failed promotion keeps nothing and is told.
#include "platform/eventnames.h"
#include "storage/wikilinks.h"
#include "storage/wikirepository.h"
#include "support/eventpolls.h"
#include "ui/sidebar/wikimemodrop.h"

#include "sidebarfixture.h"

#include <gtest/gtest.h>

namespace quorlin::ui::sidebar::test {
namespace {

// Ids keep the order of the texts and, inside one text, of its comma-separated list. The second
// row drags A, a wiki page and A again and expects A, A: repeats are left in here and only count
// once when the memos are filed.
TEST(WikiMemoDropIds, OnlyMemoPayloadsCountInOrderWithDuplicates)
{
    const struct {
        QStringList texts;
        // The last row expects no ids at all. Its "quorlin-memos:" has nothing after the colon,
        // and that must give an empty list, not a list holding one empty id.
        QStringList ids;
    } cases[] = {
        {{QStringLiteral("quorlin-memos:A,B"), QStringLiteral("quorlin-memos:C,D,E")},
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")}},
        {{QStringLiteral("quorlin-memos:A"), QStringLiteral("quorlin-wiki:W"), QStringLiteral("quorlin-memos:A")},
         {QStringLiteral("A"), QStringLiteral("A")}},
        {{QStringLiteral("quorlin-wiki:W"), QStringLiteral("quorlin-folder:f"), QStringLiteral("quorlin-chat:C"),
          QStringLiteral("quorlin-promo:A"), QStringLiteral("quorlin-memos:"), QStringLiteral("글")},
         {}},
    };
    for (const auto &row : cases)
        EXPECT_EQ(WikiMemoDrop::memoIds(row.texts), row.ids) << row.texts.join(u' ').toStdString();
    EXPECT_EQ(WikiMemoDrop::successText(QStringLiteral("T"), 3), QStringLiteral("‘T’에 메모 3개를 넣었어요"));
    EXPECT_EQ(WikiMemoDrop::failureText(QStringLiteral("T")), QStringLiteral("‘T’에 넣지 못했어요"));
}

class WikiMemoDropTest : public SidebarFixture {
protected:
    // The slug is made from the fresh id, so two pages with the same title still get different
    // slugs. Only the database row is written; no Markdown file is made for the page.
    storage::Wiki addPage(const QString &title)
    {
        storage::Wiki page;
        page.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        page.title = title;
        page.topicSlug = page.id.toLower();
        page.createdAt = page.updatedAt = QDateTime::currentDateTimeUtc();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // helper has to return the page.
        EXPECT_TRUE(queue().write([&](storage::SqlConnection &db) { page.save(db); }).ok());
        return page;
    }
    storage::DatabaseQueue &queue() { return state().wikiRepository().dbQueue(); }
    // A failed read gives an empty list, which alone would look like a page without memos; the
    // EXPECT is what tells the two apart.
    QStringList members(const QString &wikiId)
    {
        auto read = queue().read(
            [&](storage::SqlConnection &db) { return storage::WikiRepository::memberLinks(db, wikiId); });
        EXPECT_TRUE(read.ok());
        return read.ok() ? read.value() : QStringList{};
    }
    // The callbacks capture the fixture, so a started drop must be done with them before the test
    // ends. Each test therefore waits for the toast, and for the re-synthesis where one is due.
    WikiMemoDrop::Setup setup()
    {
        WikiMemoDrop::Setup made;
        made.queue = &queue();
        made.resynthesize = [this](const QList<QPair<QString, QStringList>> &added) {
            // The lock lets this callback run on another thread than the test's. recordUsage below
            // takes none, so it relies on being called on the thread that reads m_usage.
            QMutexLocker lock(&m_mutex);
            m_resynthesized.append(added);
        };
        made.recordUsage = [this](services::UsageStats::Event event) { m_usage.append(event); };
        return made;
    }
    // Waits for the toast and returns the events posted until then, in order.
    QStringList waitForToast()
    {
        QStringList seen;
        // Each poll empties the fixture's lists, so the names are added up in seen; otherwise a
        // "wikiUpdated" taken in an earlier poll than the toast would be lost. Either toast ends
        // the wait, so a wrong outcome shows in the caller's checks and not as a timeout.
        EXPECT_TRUE(quorlin::test::processEventsUntil([&] {
            seen += takeEventsKeepingInfo();
            return seen.contains(successToast) || seen.contains(failureToast);
        }));
        return seen;
    }
    QStringList takeEventsKeepingInfo()
    {
        QCoreApplication::processEvents();
        // Events without a message are skipped, so m_messages holds just the texts that were told,
        // in order.
        for (const QVariantMap &info : std::exchange(m_userInfos, {}))
            if (info.contains(events::keys::message))
                m_messages.append(info.value(events::keys::message).toString());
        return std::exchange(m_events, {});
    }
    // Takes m_mutex, which is not recursive: a caller already holding it would deadlock.
    int resynthesisCount()
    {
        QMutexLocker lock(&m_mutex);
        return int(m_resynthesized.size());
    }

    QMutex m_mutex;
    // One outer entry per call of the callback; inside it, one pair per page, with the page id
    // first.
    QList<QList<QPair<QString, QStringList>>> m_resynthesized;
    QList<services::UsageStats::Event> m_usage;
    QStringList m_messages;
};

// Four ids are dropped: one is linked already and one comes twice. That leaves first and second as
// new links, so the toast says 2 while the page ends with 3 members.
TEST_F(WikiMemoDropTest, FilesTheMemosAndCountsOnlyTheNewlyLinked)
{
    const storage::Wiki page = addPage(QStringLiteral("여행 정리"));
    const storage::Source old = addMemo(state(), QStringLiteral("이미 있음"));
    const storage::Source first = addMemo(state(), QStringLiteral("첫째"));
    const storage::Source second = addMemo(state(), QStringLiteral("둘째"));
    ASSERT_TRUE(queue().write([&](storage::SqlConnection &db) {
        storage::NoteWikiLink::save(db, old.id, page.id, std::nullopt);
    }).ok());
    takeEvents();

    WikiMemoDrop::start(page, {old.id, first.id, second.id, first.id}, setup());
    const QStringList seen = waitForToast();
    // "wikiUpdated" comes before the toast; the title is the one shown at the drop.
    ASSERT_TRUE(seen.contains(events::wikiUpdated));
    EXPECT_LT(seen.indexOf(events::wikiUpdated), seen.indexOf(successToast));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("‘여행 정리’에 메모 2개를 넣었어요")});
    const QStringList linked = members(page.id);
    // Compared as sets because the order in which the links are read back is not part of this
    // test.
    EXPECT_EQ(QSet<QString>(linked.cbegin(), linked.cend()), (QSet<QString>{old.id, first.id, second.id}));
    // One usage event for the whole drop, not one per memo.
    EXPECT_EQ(m_usage, QList<services::UsageStats::Event>{services::UsageStats::Event::wikiDropMemo});
    // The re-synthesis is not tied to the toast, so it gets its own wait. The lock comes after it,
    // since resynthesisCount takes the same mutex.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return resynthesisCount() == 1; }));
    QMutexLocker lock(&m_mutex);
    ASSERT_EQ(m_resynthesized.first().size(), 1);
    EXPECT_EQ(m_resynthesized.first().first().first, page.id);
}

TEST_F(WikiMemoDropTest, AFailedPromotionKeepsNothingAndIsTold)
{
    const storage::Source memo = addMemo(state(), QStringLiteral("메모"));
    // A page deleted between drawing and the drop, and a memo id that names no memo.
    storage::Wiki gone = addPage(QStringLiteral("사라진 위키"));
    ASSERT_TRUE(queue().write([&](storage::SqlConnection &db) {
        storage::WikiRepository::deleteWiki(db, gone);
    }).ok());
    const storage::Wiki kept = addPage(QStringLiteral("남은 위키"));
    const struct {
        // The page is held by value, so the deleted one can still be handed to start, as a stale
        // row in the sidebar would do.
        storage::Wiki page;
        QStringList ids;
    } cases[] = {{gone, {memo.id}}, {kept, {memo.id, QStringLiteral("NO-SUCH-MEMO")}}};
    for (const auto &row : cases) {
        // Clears what the previous row left, or its failure toast would end the second wait at
        // once.
        takeEvents();
        m_messages.clear();
        WikiMemoDrop::start(row.page, row.ids, setup());
        const QStringList seen = waitForToast();
        EXPECT_TRUE(seen.contains(events::wikiUpdated)) << row.page.title.toStdString();
        EXPECT_TRUE(seen.contains(failureToast));
        EXPECT_EQ(m_messages, QStringList{QStringLiteral("‘") + row.page.title + QStringLiteral("’에 넣지 못했어요")});
        // In the second row memo.id is a real memo, yet it must not stay linked either: one bad id
        // undoes the whole drop.
        EXPECT_TRUE(members(row.page.id).isEmpty());
    }
    EXPECT_TRUE(m_usage.isEmpty());
    EXPECT_EQ(resynthesisCount(), 0);
}

} // namespace
} // namespace quorlin::ui::sidebar::test
