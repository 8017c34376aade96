/*
 * Checks how a memo's title is prepared for renaming and what a rename stores and announces, using
 * a migrated test database under a temporary folder. The rename tests insert a memo row, run
 * renameMemo inside postedBy, which keeps the event loop turning until the returned future
 * finishes, and compare the collected events with what was expected. Where the title matters
 * afterwards, it is read back from the database, so the stored row is checked and not just the
 * announcement.
 */
#include "app/memorenaming.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "support/commandrecorder.h"
#include "support/eventpolls.h"
#include "support/datarootfixture.h"
#include "support/testdatabase.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace quorlin::app {
namespace {

class MemoRenameTest : public quorlin::test::DataRootFixture {
protected:
    // The order matters: the folders come first, and the repository is built on the opened queue.
    // A failed assertion here ends SetUp, and GoogleTest then skips the test body, so no test
    // dereferences a null queue.
    void SetUp() override
    {
        DataRootFixture::SetUp();
        ASSERT_TRUE(locations().ensureFolders().ok());
        m_queue = quorlin::test::openMigratedTestDatabase(tempPath());
        ASSERT_NE(m_queue, nullptr);
        m_repository = std::make_unique<storage::SourceRepository>(*m_queue, locations());
    }

    // Returns the same values it saved, so a test can compare the row with them later. Empty
    // content leaves the field unset instead of storing an empty string.
    storage::Source insertMemo(std::optional<QString> title, const QString &content = {})
    {
        storage::Source memo;
        memo.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        memo.title = std::move(title);
        if (!content.isEmpty())
            memo.content = content;
        memo.capturedAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
        memo.createdAt = memo.capturedAt;
        EXPECT_TRUE(m_queue->write([&](storage::SqlConnection &db) { memo.save(db); }).ok());
        return memo;
    }

    // A missing row and a row without a title both give nullopt. A failed read does too, but it
    // also fails the test.
    std::optional<QString> storedTitle(const QString &id)
    {
        auto found = m_queue->read(
            [&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
        EXPECT_TRUE(found.ok());
        return found.ok() && found.value() ? found.value()->title : std::nullopt;
    }

    // The events renameMemo posted: everything before a marker posted once its write finished.
    static QList<QPair<QString, QVariantMap>> postedBy(const std::function<QFuture<void>()> &rename)
    {
        // The bus's posts and the typed commands, in the order they were made.
        const quorlin::test::CommandRecorder recorder(true);
        // The recorder must exist before this call, or posts made while the rename starts would be
        // lost.
        QFuture<void> done = rename();
        EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return done.isFinished(); }));
        platform::EventBus::instance().post(QStringLiteral("testMarker"));
        // The emptiness check comes first because last() must not be called on an empty list.
        EXPECT_TRUE(quorlin::test::processEventsUntil([&] {
            return !recorder.entries().isEmpty() && recorder.entries().last().name == QStringLiteral("testMarker");
        }));
        QList<QPair<QString, QVariantMap>> events;
        // Stops one short to leave the marker out: with sourceRenamed and testMarker recorded,
        // only index 0 is copied.
        for (qsizetype i = 0; i + 1 < recorder.entries().size(); ++i) {
            const auto &entry = recorder.entries().at(i);
            // A toast's message stands under "message", as the bus's posts carried it.
            const QVariantMap info = entry.argument.typeId() == QMetaType::QVariantMap
                                         ? entry.argument.toMap()
                                         : QVariantMap{{QStringLiteral("message"), entry.argument}};
            events.append({entry.name, info});
        }
        return events;
    }

    // Declared before the repository that is built on it, so it is destroyed after it.
    std::unique_ptr<storage::DatabaseQueue> m_queue;
    std::unique_ptr<storage::SourceRepository> m_repository;
};

TEST_F(MemoRenameTest, TitleForRenameIsTheTrimmedTitleElseTheDisplayTitle)
{
    storage::Source memo;
    memo.title = QStringLiteral("  장보기 \n");
    EXPECT_EQ(memoTitleForRename(memo), QStringLiteral("장보기"));
    // A title of nothing but white space counts as none, so the first line of the content takes
    // its place.
    memo.title = QStringLiteral(" \n ");
    memo.content = QStringLiteral("첫 줄\n둘째 줄");
    EXPECT_EQ(memoTitleForRename(memo), QStringLiteral("첫 줄"));
}

// Empty and unchanged titles store and show nothing.
TEST_F(MemoRenameTest, EmptyOrUnchangedTitlesAreDroppedSilently)
{
    const storage::Source titled = insertMemo(QStringLiteral("장보기"));
    const storage::Source untitled = insertMemo(std::nullopt, QStringLiteral("첫 줄\n둘째 줄"));
    // The decomposed form spells the three syllables of 장보기 as seven jamo, so a plain QString
    // comparison would see a different title.
    const struct {
        const char *name;
        const storage::Source &memo;
        QString title;
    } cases[] = {
        {"empty", titled, QString()},
        {"white space only", titled, QStringLiteral("  \n\t ")},
        {"same with spaces around", titled, QStringLiteral(" 장보기 \n")},
        {"same in another normal form", titled,
         QStringLiteral("장보기").normalized(QString::NormalizationForm_D)},
        {"the display title of an untitled memo", untitled, QStringLiteral("첫 줄")},
    };
    // The cases share two rows, which works because none of them may change a title.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(postedBy([&] { return renameMemo(c.memo, c.title, *m_repository); }).isEmpty());
        // For the untitled memo this expects nullopt: confirming the suggested display title must
        // not turn it into a stored one.
        EXPECT_EQ(storedTitle(c.memo.id), c.memo.title);
    }
}

TEST_F(MemoRenameTest, SuccessStoresTheTrimmedTitleAndAnnouncesIt)
{
    const storage::Source memo = insertMemo(QStringLiteral("장보기"));
    // Only the outer white space goes; the space between the two words stays.
    const auto events = postedBy([&] { return renameMemo(memo, QStringLiteral("  주말 장보기 \n"), *m_repository); });
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0).first, events::sourceRenamed);
    EXPECT_EQ(events.at(0).second, (QVariantMap{{QStringLiteral("id"), memo.id},
                                                {QStringLiteral("title"), QStringLiteral("주말 장보기")}}));
    EXPECT_EQ(storedTitle(memo.id), QStringLiteral("주말 장보기"));
}

// A memo deleted meanwhile and a closed database each give their failure toast and store nothing.
TEST_F(MemoRenameTest, FailuresAreShownAsToasts)
{
    const storage::Source gone = insertMemo(QStringLiteral("지운 메모"));
    // Deletes the row behind the memo object, so the rename starts from a copy whose id no longer
    // matches anything.
    ASSERT_TRUE(m_queue->write([&](storage::SqlConnection &db) {
        db.execute(QStringLiteral("DELETE FROM source WHERE id = ?"), {gone.id});
    }).ok());
    auto events = postedBy([&] { return renameMemo(gone, QStringLiteral("새 이름"), *m_repository); });
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0).first, QStringLiteral("showFailureToast"));
    EXPECT_EQ(events.at(0).second.value(QStringLiteral("message")).toString(),
              QStringLiteral("이 메모를 찾지 못해 이름을 바꾸지 못했어요"));

    // Inserted before the queue closes, since insertMemo writes through that same queue.
    const storage::Source kept = insertMemo(QStringLiteral("남는 메모"));
    m_queue->close();
    events = postedBy([&] { return renameMemo(kept, QStringLiteral("새 이름"), *m_repository); });
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0).first, QStringLiteral("showFailureToast"));
    EXPECT_EQ(events.at(0).second.value(QStringLiteral("message")).toString(),
              QStringLiteral("이름을 바꾸지 못했어요. 다시 해 주세요."));
}

} // namespace
} // namespace quorlin::app
