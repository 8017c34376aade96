#include "storage/notereconciliation.h"
#include "storage/sourcepages.h"

#include "sourcefixture.h"
#include "storage/sqlconnection.h"

#include <QSet>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

class SourcePagesTest : public quorlin::test::SourceFixture {
protected:
    // count memos in one write, each filed into the folder "gone", which does not exist.
    void insertFiledMemos(int count)
    {
        ASSERT_TRUE(m_queue
                        ->write([&](SqlConnection &db) {
                            for (int i = 0; i < count; ++i) {
                                Source source = makeSource(QStringLiteral("메모 %1").arg(i), at(1, 0, i % 60));
                                source.folder = QStringLiteral("gone");
                                source.save(db);
                            }
                        })
                        .ok());
    }

    int filedCount()
    {
        return m_queue
            ->read([](SqlConnection &db) {
                return db.queryValue(QStringLiteral("SELECT count(*) FROM source WHERE folder IS NOT NULL"))
                    .toInt();
            })
            .value();
    }
};

// Each page is its own read: the visitor may write between pages (a read still held would
// refuse the write), and a cancelled walk stops before its next page.
TEST_F(SourcePagesTest, WalksInPagesThatFreeTheQueueAndStopsWhenCancelled)
{
    QSet<QString> ids;
    for (int i = 0; i < 5; ++i) {
        const Source source = makeSource(QStringLiteral("t%1").arg(i), at(1 + i));
        insert(source);
        ids.insert(source.id);
    }

    QList<int> pageSizes;
    QSet<QString> seen;
    const auto end = SourcePages::walkPlacements(*m_queue, {}, [&](const QList<SourcePlacement> &page) {
        pageSizes.append(int(page.size()));
        for (const SourcePlacement &row : page)
            seen.insert(row.id);
        EXPECT_TRUE(m_queue->write([&](SqlConnection &db) {
                               SourceRepository::setFolder(db, page.first().id, QStringLiteral("x"));
                           })
                        .ok());
    }, 2);
    EXPECT_EQ(end, SourcePages::End::finished);
    EXPECT_EQ(pageSizes, (QList<int>{2, 2, 1}));
    EXPECT_EQ(seen, ids);

    // Polled before each page and again once its read has the queue: cancelled at the third
    // poll, before the second page.
    int polls = 0;
    int visited = 0;
    const auto stopped = SourcePages::walkSources(
        *m_queue, [&polls] { return ++polls > 2; },
        [&visited](const QList<Source> &page) { visited += int(page.size()); }, 2);
    EXPECT_EQ(stopped, SourcePages::End::cancelled);
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(polls, 3);
}

// A walk cancelled while its page's read waits for the queue (a quit, while another call holds
// it) reads nothing more once let in: at a background priority that page took seconds on a busy
// machine, and whoever stopped the walk waited for it.
TEST_F(SourcePagesTest, ACancelWhileThePageWaitsForTheQueueReadsNothing)
{
    insertFiledMemos(5);
    std::atomic<bool> holding = false;
    std::atomic<bool> release = false;
    std::thread holder([&] {
        EXPECT_TRUE(m_queue
                        ->write([&](SqlConnection &) {
                            holding = true;
                            while (!release)
                                std::this_thread::yield();
                        })
                        .ok());
    });
    while (!holding)
        std::this_thread::yield();
    std::atomic<bool> cancelled = false;
    std::atomic<int> visited = 0;
    SourcePages::End end = SourcePages::End::finished;
    std::thread walker([&] {
        end = SourcePages::walkPlacements(
            *m_queue, [&cancelled] { return cancelled.load(); },
            [&visited](const QList<SourcePlacement> &page) { visited += int(page.size()); }, 2);
    });
    while (m_queue->waitingCalls() == 0)
        std::this_thread::yield();
    cancelled = true;
    release = true;
    holder.join();
    walker.join();
    EXPECT_EQ(end, SourcePages::End::cancelled);
    EXPECT_EQ(visited.load(), 0);
}

// The light rows never read a body: a body column that cannot even be decoded as text (a blob)
// leaves the placement walk untouched, while the whole-row walk fails on it.
TEST_F(SourcePagesTest, PlacementsNeverReadTheBodies)
{
    for (const char *column : {"content", "ocr_text", "transcript", "user_note", "summary"}) {
        const Source source = makeSource(QStringLiteral("본문"));
        insert(source);
        ASSERT_TRUE(m_queue
                        ->write([&](SqlConnection &db) {
                            db.execute(QStringLiteral("UPDATE source SET %1 = zeroblob(1000000) WHERE id = ?")
                                           .arg(QLatin1String(column)),
                                       {source.id});
                        })
                        .ok());

        int placements = 0;
        EXPECT_EQ(SourcePages::walkPlacements(*m_queue, {},
                                              [&](const QList<SourcePlacement> &page) {
                                                  placements += int(page.size());
                                              }),
                  SourcePages::End::finished)
            << column;
        EXPECT_EQ(placements, 1) << column;
        // Whole rows read the bodies: this one cannot be read, so it is left out.
        int sources = 0;
        EXPECT_EQ(SourcePages::walkSources(*m_queue, {},
                                           [&](const QList<Source> &page) { sources += int(page.size()); }),
                  SourcePages::End::finished)
            << column;
        EXPECT_EQ(sources, 0) << column;
        ASSERT_TRUE(m_queue->write([&](SqlConnection &db) { SourceRepository::deleteRow(db, source.id); }).ok());
    }
}

// The walk over the bodies' heads visits every memo once, a page at a time, with each body cut
// to the bound and the rest of the row as stored; a cancelled walk stops before its next page.
TEST_F(SourcePagesTest, HeadWalkCutsEveryBodyAndStopsWhenCancelled)
{
    constexpr qsizetype bound = 10;
    QHash<QString, Source> stored;
    for (int i = 0; i < 3; ++i) {
        Source source = makeSource(QStringLiteral("제목 %1").arg(i), at(1 + i));
        source.content = QString(1'000'000, u'가');
        source.ocrText = QStringLiteral("짧은 글");
        source.transcript = i == 0 ? std::optional<QString>() : QString(20, u'말');
        source.userNote = QStringLiteral("노트 %1").arg(i);
        source.summary = QStringLiteral("요약 %1").arg(i);
        insert(source);
        stored.insert(source.id, source);
    }
    QList<int> pageSizes;
    QSet<QString> seen;
    const auto end = SourcePages::walkSourceHeads(*m_queue, {}, bound, [&](const QList<Source> &page) {
        pageSizes.append(int(page.size()));
        for (const Source &row : page) {
            SCOPED_TRACE(row.id.toStdString());
            seen.insert(row.id);
            const Source &full = stored.value(row.id);
            EXPECT_TRUE(row.bodiesOmitted);
            EXPECT_EQ(row.content, full.content->left(bound));
            EXPECT_EQ(row.ocrText, full.ocrText);
            EXPECT_EQ(row.transcript, full.transcript ? std::optional(full.transcript->left(bound)) : std::nullopt);
            EXPECT_EQ(row.userNote, full.userNote);
            EXPECT_EQ(row.summary, full.summary);
            EXPECT_EQ(row.bodyHead, full.content->left(Source::listHeadLength));
            EXPECT_EQ(row.displayTitle(), full.displayTitle());
        }
    }, 2);
    EXPECT_EQ(end, SourcePages::End::finished);
    EXPECT_EQ(pageSizes, (QList<int>{2, 1}));
    EXPECT_EQ(seen.size(), 3);

    // Cancelled at the third poll (each page is polled before its read and once it has the
    // queue), before the second page.
    int polls = 0;
    int visited = 0;
    EXPECT_EQ(SourcePages::walkSourceHeads(
                  *m_queue, [&polls] { return ++polls > 2; }, bound,
                  [&visited](const QList<Source> &page) { visited += int(page.size()); }, 2),
              SourcePages::End::cancelled);
    EXPECT_EQ(visited, 2);
}

// The start-up reconciliation reads the memos a page at a time and stops between pages when
// the program quits: what the first page found is done, the rest is left for the next start.
TEST_F(SourcePagesTest, ReconciliationStopsBetweenPagesWhenCancelled)
{
    insertFiledMemos(SourcePages::pageRows * 2 + 500);

    // Cancelled at the third poll: the first page's two (before its read, and once the read
    // has the queue), then the second page's first.
    int polls = 0;
    reconcileNoteFiles(*m_repository, [&polls] { return ++polls > 2; });
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(filedCount(), SourcePages::pageRows + 500);

    reconcileNoteFiles(*m_repository);
    EXPECT_EQ(filedCount(), 0);
}

} // namespace
} // namespace quorlin::storage
