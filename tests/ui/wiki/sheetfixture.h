/*
 * Gives sheet tests a real database with scripted routing, so promotions can be checked by what
 * they write. SetUp() opens the database and stores three pages; a test then saves memos,
 * describes their routing with routed() and passes the result to services(), which the sheet or
 * its model runs on. With gating on, a semaphore holds promotions back until the test lets them
 * go, so the state in between can be examined. TearDown() depends on its order: open the gate,
 * wait for the workers, then close the database.
 */
#pragma once

#include "platform/workpool.h"
#include "storage/embeddingrepository.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"
#include "support/storagecheckarming.h"
#include "support/testdatabase.h"
#include "ui/design/controlsfixture.h"
#include "ui/wiki/wikipromotionsheetmodel.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace quorlin::ui::wiki::test {

// The controls fixture plus a migrated database in the data root holding the pages "Alpha",
// "Beta" and one with a very long title, and memos saved on demand. The sheet's services are the
// application's over that database, except routing, which answers what the test scripted.
class SheetFixture : public design::test::ControlsFixture {
protected:
    static inline const QString longTitle = QStringLiteral(
        "아주 긴 제목을 가진 위키 페이지: 한 줄에 다 들어가지 않을 만큼 길게 늘어선 이름 그리고 더 긴 꼬리");

    // The base fixture goes first because the database is opened under its temporary path. If
    // opening fails, the fatal assertion returns before anything uses the null queue, and
    // GoogleTest skips the test body.
    void SetUp() override
    {
        ControlsFixture::SetUp();
        m_queue = quorlin::test::openMigratedTestDatabase(tempPath());
        ASSERT_TRUE(m_queue);
        m_wikis = std::make_unique<storage::WikiRepository>(*m_queue, locations());
        alpha = storePage(QStringLiteral("a"), QStringLiteral("Alpha"));
        beta = storePage(QStringLiteral("b"), QStringLiteral("Beta"));
        longPage = storePage(QStringLiteral("l"), longTitle);
    }

    void TearDown() override
    {
        // Promotions still waiting at the gate would block waitForDone() forever, so up to 1000 of
        // them are let through first. Only then can the repository and the queue they use be
        // destroyed, the repository before the queue it was built on.
        m_gate.release(1000);
        platform::workPool().waitForDone();
        m_wikis.reset();
        m_queue.reset();
        ControlsFixture::TearDown();
    }

    // Saves the page and returns the same value. The id doubles as the topic slug, so ids must
    // differ where slugs must. A failed write is reported as a test failure, but the page is still
    // returned.
    storage::Wiki storePage(const QString &id, const QString &title)
    {
        storage::Wiki wiki;
        wiki.id = id;
        wiki.title = title;
        wiki.topicSlug = id;
        wiki.createdAt = QDateTime::currentDateTimeUtc();
        wiki.updatedAt = wiki.createdAt;
        EXPECT_TRUE(quorlin::test::besideTheWindows([&] {
                        return m_queue->write([&](storage::SqlConnection &db) { wiki.save(db); });
                    }).ok());
        return wiki;
    }

    storage::Source memo(const QString &id, const QString &title,
                         storage::SourceType type = storage::SourceType::note)
    {
        storage::Source source;
        source.id = id;
        source.title = title;
        source.type = type;
        source.capturedAt = QDateTime::currentDateTimeUtc();
        source.createdAt = source.capturedAt;
        EXPECT_TRUE(quorlin::test::besideTheWindows([&] {
                        return m_queue->write([&](storage::SqlConnection &db) { source.save(db); });
                    }).ok());
        return source;
    }

    // A routing result for one memo: candidates as (page, auto-selected).
    static quorlin::wiki::WikiRoutingSuggestion routed(const storage::Source &source,
                                                       const QList<QPair<storage::Wiki, bool>> &candidates,
                                                       const QString &topic = QStringLiteral("여행"))
    {
        quorlin::wiki::WikiRoutingSuggestion suggestion{source, {}, topic};
        // Each candidate gets the same 0.8, so only the flag tells them apart: {{beta, false}}
        // gives one candidate, beta, that is not selected.
        for (const auto &[wiki, chosen] : candidates)
            suggestion.candidates.append({wiki, 0.8, chosen});
        return suggestion;
    }

    // The application's services, routing answered by `routing`; with `gated`, each promotion
    // waits until release() before it touches the database.
    quorlin::ui::wiki::WikiPromotionSheetModel::Services services(QList<quorlin::wiki::WikiRoutingSuggestion> routing,
                                                              bool gated = false)
    {
        auto result = quorlin::ui::wiki::WikiPromotionSheetModel::applicationServices(
            storage::EmbeddingRepository(*m_queue), *m_wikis, storage::SourceRepository(*m_queue, locations()),
            {}, {});
        // The list is captured by value and returned whatever memos are asked about, so the test
        // must script one suggestion for each memo it passes to the sheet.
        result.route = [routing](const QList<storage::Source> &) {
            return Result<QList<quorlin::wiki::WikiRoutingSuggestion>, storage::DatabaseError>(routing);
        };
        if (gated) {
            // The capture copies the original function before the assignment replaces it; calling
            // result.promote inside would make the wrapper call itself. It also holds `this`, so
            // the fixture has to outlive each gated promotion.
            result.promote = [promote = result.promote, this](const quorlin::wiki::WikiPromotionRequest &request) {
                m_gate.acquire();
                return promote(request);
            };
        }
        return result;
    }

    // Lets exactly one gated promotion through. A call made before the promotion arrives is not
    // lost, since the semaphore keeps the permit.
    void release() { m_gate.release(); }

    // Counts the link rows stored for a page. A failed read gives -1, which cannot be mistaken for
    // a page without memos, 0.
    qint64 memberships(const QString &wikiId)
    {
        return quorlin::test::besideTheWindows([&] {
            return m_queue->read([&](storage::SqlConnection &db) {
                return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM note_wiki_link WHERE wiki_id = ?"), {wikiId})
                    .toLongLong();
            });
        }).valueOr(-1);
    }

    storage::Wiki alpha;
    storage::Wiki beta;
    storage::Wiki longPage;

private:
    std::unique_ptr<storage::DatabaseQueue> m_queue;
    std::unique_ptr<storage::WikiRepository> m_wikis;
    // Starts without permits, so the first gated promotion blocks until release() or TearDown().
    QSemaphore m_gate;
};

} // namespace quorlin::ui::wiki::test
