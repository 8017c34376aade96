/*
 * Gives the wiki page tests a migrated database, its repositories and ready helpers for storing
 * pages, memos and links. A test stores its data first, sets the fake rebuild if it wants one, and
 * then calls makeModel(), which wires a model to the fixture's own objects. Since the model reads
 * in the background, deliverReads() has to run before its contents are checked, and settle() after
 * a rebuild was started. The model points into the fixture, so it must be gone before the fixture
 * is.
 */
#pragma once

#include "app/unsavededits.h"
#include "platform/serialstore.h"
#include "platform/workpool.h"
#include "storage/databasequeue.h"
#include "storage/guithreadstorage.h"
#include "storage/source.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "storage/wiki.h"
#include "storage/wikilinks.h"
#include "storage/wikirepository.h"
#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/manualdelayedcalls.h"
#include "support/storagecheckarming.h"
#include "support/testdatabase.h"
#include "ui/wiki/wikipagemodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QPointer>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace quorlin::ui::wiki::test {

// A fresh database and data root with the page and memo repositories, a manual clock and the
// edit store; pages, memos, memberships and links are added by the test, beside the windows.
class WikiPageFixture : public quorlin::test::DataRootFixture {
public:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        QDir().mkpath(locations().dataRoot());
        m_db = quorlin::test::openMigratedTestDatabase(tempPath());
        // Both repositories are made from this database, so the set-up stops here if it could not
        // be opened.
        ASSERT_TRUE(m_db);
        m_wikis = std::make_unique<storage::WikiRepository>(*m_db, locations());
        m_sources = std::make_unique<storage::SourceRepository>(*m_db, locations());
    }
    void TearDown() override
    {
        // A rebuild still on the pool, or a left page's write, reports to nobody, but must not
        // outlive the database. The fixture's end is the program's quit, whose waits may use the
        // GUI thread.
        const storage::GuiThreadStorage::Allowance quitting(storage::GuiThreadStorage::Exception::quitSaves);
        // The waits come first, then the posted events, then the repositories, and the database
        // last: each step may still use what the later ones take down.
        platform::SerialStore::waitForDetached();
        platform::workPool().waitForDone();
        QCoreApplication::processEvents();
        m_wikis.reset();
        m_sources.reset();
        m_db.reset();
        DataRootFixture::TearDown();
    }

    // The pointers stay owned by the fixture, while the two functions are copied. Changing rebuild
    // or canSynthesize after the model is made therefore has no effect on it.
    WikiPageModel::Setup setup()
    {
        WikiPageModel::Setup made;
        made.wikis = m_wikis.get();
        made.sources = m_sources.get();
        made.unsavedEdits = &m_edits;
        made.delayedCalls = &m_clock;
        made.rebuild = rebuild;
        made.canSynthesize = canSynthesize;
        return made;
    }

    // Stores a completed page, created three days and updated three minutes ago. The optional
    // change runs before the save, so it can override any of these defaults, and the returned page
    // includes it.
    storage::Wiki addPage(const QString &id, const QString &title,
                          const std::function<void(storage::Wiki &)> &change = {})
    {
        storage::Wiki page;
        page.id = id;
        page.title = title;
        page.topicSlug = id.toLower();
        page.markdownStatus = storage::MarkdownStatus::completed;
        page.createdAt = QDateTime::currentDateTime().addDays(-3);
        page.updatedAt = QDateTime::currentDateTime().addSecs(-180);
        if (change)
            change(page);
        EXPECT_TRUE(quorlin::test::besideTheWindows([&] {
                        return m_db->write([&](storage::SqlConnection &db) { page.save(db); });
                    }).ok());
        return page;
    }
    storage::Wiki writePage(const QString &id, const QString &markdown,
                            storage::WikiRevisionReason reason = storage::WikiRevisionReason::resynthesis)
    {
        // Starts from the stored row, so the page has to be added before text is written to it.
        storage::Wiki page = page_(id);
        EXPECT_TRUE(quorlin::test::besideTheWindows([&] { return m_wikis->writeMarkdown(markdown, page, reason); }).ok());
        return page;
    }
    storage::Wiki page_(const QString &id)
    {
        auto read = quorlin::test::besideTheWindows([&] {
            return m_db->read([&](storage::SqlConnection &db) { return storage::WikiRepository::wiki(db, id); });
        });
        // On a failed or empty read the test is marked failed and goes on with a default Wiki.
        EXPECT_TRUE(read.ok() && read.value());
        return read.ok() && read.value() ? *read.value() : storage::Wiki();
    }
    void addMember(const QString &wikiId, const QString &memoId, const QString &title, const QDateTime &capturedAt)
    {
        // Saves the memo, its link to the page and the page's member count in one write. The memo
        // goes first because the link names its id; without the refresh the stored count would lag
        // behind the links.
        storage::Source memo;
        memo.id = memoId;
        memo.type = storage::SourceType::selectedText;
        memo.title = title;
        memo.content = title;
        memo.capturedAt = capturedAt;
        memo.createdAt = capturedAt;
        // A failed assertion leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
                        return m_db->write([&](storage::SqlConnection &db) {
                            memo.save(db);
                            storage::NoteWikiLink::save(db, memoId, wikiId, std::nullopt);
                            storage::WikiRepository::refreshMemberCount(db, wikiId);
                        });
                    }).ok());
    }
    // The link is stored in the given direction, from the first page to the second.
    void link(const QString &from, const QString &to)
    {
        ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
                        return m_db->write([&](storage::SqlConnection &db) {
                            storage::WikiWikiLink::save(db, from, to, 0.8, storage::WikiLinkKind::relatedTopic);
                        });
                    }).ok());
    }
    void execute(const QString &sql)
    {
        ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
                        return m_db->write([&](storage::SqlConnection &db) { db.execute(sql); });
                    }).ok());
    }
    std::unique_ptr<WikiPageModel> makeModel(const storage::Wiki &page)
    {
        auto model = std::make_unique<WikiPageModel>(page, setup());
        // Noted as a guarded pointer, since the caller owns the model: one destroyed early turns
        // null and is skipped when waiting for reads.
        m_models.append(model.get());
        return model;
    }
    // Waits until every model of the test has its reads back, then delivers what was posted.
    void deliverReads()
    {
        const auto settled = [this] {
            return std::none_of(m_models.begin(), m_models.end(),
                                [](const QPointer<WikiPageModel> &model) { return model && model->isWorking(); });
        };
        // Delivering posted events can start another read, so being idle once is not enough. The
        // loop ends only when all models are still idle after the queue was drained.
        do {
            EXPECT_TRUE(quorlin::test::processEventsUntil(settled));
            EXPECT_TRUE(quorlin::test::drainPostedEvents());
        } while (!settled());
    }
    // Waits for a rebuild on the pool to report back.
    static bool settle(const WikiPageModel &model)
    {
        // Keeps the event loop running while it waits, so the rebuild's report can arrive. After
        // 20 seconds it gives up and returns false, so the caller has to check the result.
        return QTest::qWaitFor([&] { return !model.isRebuilding(); }, 20000);
    }

    QList<QPointer<WikiPageModel>> m_models; // every model made, to wait for their reads
    std::unique_ptr<storage::DatabaseQueue> m_db;
    std::unique_ptr<storage::WikiRepository> m_wikis;
    std::unique_ptr<storage::SourceRepository> m_sources;
    app::UnsavedEdits m_edits;
    quorlin::test::ManualDelayedCalls m_clock;
    // The fake rebuild: empty uses the application's re-synthesizer.
    std::function<void(const QString &, const QStringList &)> rebuild;
    // Synthesis counts as available unless a test replaces this before making its model.
    std::function<bool()> canSynthesize = [] { return true; };
};

} // namespace quorlin::ui::wiki::test
