/*
 * Puts a wiki list page on screen over a freshly migrated database and records what the page asks
 * of the outside. A test stores its rows with storePage and storeLink, calls page() to build and
 * show the view, and reads the recording lists after acting on it. Results come back from other
 * threads, so settle() has to run between an action and the check of its outcome. The page is
 * built on the repository and the repository on the queue; tearing down runs the other way, with
 * background work finished in between.
 */
#pragma once

#include "platform/serialstore.h"
#include "platform/workpool.h"
#include "storage/databasequeue.h"
#include "storage/guithreadstorage.h"
#include "storage/sqlconnection.h"
#include "storage/wikifolders.h"
#include "storage/wikilinks.h"
#include "storage/wikirepository.h"
#include "support/manualdelayedcalls.h"
#include "support/storagecheckarming.h"
#include "support/testdatabase.h"
#include "ui/design/controlsfixture.h"
#include "ui/wiki/wikilistview.h"

#include <QThreadPool>

namespace quorlin::ui::wiki::test {

// A migrated database with a wiki repository, and a wiki list page over it whose outside calls
// are recorded.
class WikiListFixture : public design::test::ControlsFixture {
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        m_queue = quorlin::test::openMigratedTestDatabase(tempPath());
        // When the database does not open, this returns before the queue is dereferenced, and
        // gtest skips the test body. TearDown still runs, and its resets are harmless on empty
        // pointers.
        ASSERT_TRUE(m_queue);
        m_wikis = std::make_unique<storage::WikiRepository>(*m_queue, locations());
    }

    void TearDown() override
    {
        m_page.reset();
        // What the page left running on its storage thread uses the queue. The fixture's end is
        // the program's quit, whose waits may use the GUI thread.
        const storage::GuiThreadStorage::Allowance quitting(storage::GuiThreadStorage::Exception::quitSaves);
        platform::SerialStore::waitForDetached();
        platform::workPool().waitForDone();
        // Reverse of SetUp: the repository was built on a reference to the queue, so the queue
        // must outlive it.
        m_wikis.reset();
        m_queue.reset();
        ControlsFixture::TearDown();
    }

    storage::Wiki storePage(const QString &id, const QString &title, qint64 members = 1,
                            const std::optional<QString> &folder = std::nullopt, int ageDays = 0,
                            storage::MarkdownStatus status = storage::MarkdownStatus::completed,
                            const std::optional<QString> &summary = std::nullopt)
    {
        storage::Wiki wiki;
        wiki.id = id;
        wiki.title = title;
        wiki.topicSlug = id;
        wiki.summary = summary;
        wiki.folder = folder;
        wiki.memberCount = members;
        wiki.markdownStatus = status;
        // Taken from the real clock at each call, so two pages stored with the same ageDays lie
        // only moments apart. Give them different ages where a test depends on their order.
        wiki.createdAt = QDateTime::currentDateTimeUtc().addDays(-ageDays);
        wiki.updatedAt = wiki.createdAt;
        EXPECT_TRUE(quorlin::test::besideTheWindows([&] {
                        return m_queue->write([&](storage::SqlConnection &db) { wiki.save(db); });
                    }).ok());
        return wiki;
    }

    void storeLink(const QString &from, const QString &to, std::optional<double> weight = 0.8)
    {
        EXPECT_TRUE(quorlin::test::besideTheWindows([&] {
                        return m_queue->write([&](storage::SqlConnection &db) {
                            storage::WikiWikiLink::save(db, from, to, weight, storage::WikiLinkKind::similarity);
                        });
                    }).ok());
    }

    // Makes each later event on the table fail: refuse("DELETE", "wiki") creates the trigger
    // refuse_DELETE_wiki, which aborts the statement before a row goes. A TEMP trigger belongs to
    // the connection that made it and is not written to the database file. A second call with the
    // same pair fails, as the name is taken.
    void refuse(const QString &event, const QString &table)
    {
        ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
                        return m_queue->write([&](storage::SqlConnection &db) {
                            db.executeScript(QStringLiteral("CREATE TEMP TRIGGER refuse_%1_%2 BEFORE %1 ON %2 "
                                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                                 .arg(event, table));
                        });
                    }).ok());
    }

    // The page, shown at size; its outside calls land in the lists below.
    WikiListView &page(QSize size = QSize(900, 640))
    {
        quorlin::ui::wiki::WikiListModel::Services services;
        services.post = [this](const QString &name) { posted.append(name); };
        services.deleteWithUndo = [this](const storage::Wiki &wiki) { deleted.append(wiki.id); };
        services.openWiki = [this](const QString &id) { openedFromMap.append(id); };
        services.delayedCalls = &clock;
        auto *model = new quorlin::ui::wiki::WikiListModel(*m_wikis, std::move(services));
        WikiListView::Callbacks callbacks;
        callbacks.openWiki = [this](const storage::Wiki &wiki) { opened.append(wiki.id); };
        callbacks.createWiki = [this] { ++createRequests; };
        m_page = std::make_unique<WikiListView>(model, std::move(callbacks));
        m_page->resize(size);
        m_page->show();
        settle();
        return *m_page;
    }

    // Lets rebuilt parts go and background work come back (the page's reads after a write too).
    void settle()
    {
        // A result handled by processEvents can start the next read, so one pass is not enough
        // while the model is working. Without a page, one pass is made.
        do {
            platform::workPool().waitForDone();
            QCoreApplication::processEvents();
        } while (m_page && m_page->model().isWorking());
        // Objects given to deleteLater are not reliably destroyed by processEvents outside a
        // running event loop, so their deletion is sent explicitly. The last call handles what
        // those deletions posted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<storage::DatabaseQueue> m_queue;
    std::unique_ptr<storage::WikiRepository> m_wikis;
    std::unique_ptr<WikiListView> m_page;
    // This and the lists are declared after m_page and so would be destroyed before it. The page's
    // callbacks point at them, which is why TearDown resets the page first.
    quorlin::test::ManualDelayedCalls clock;
    QStringList posted;
    QStringList deleted;
    QStringList opened;
    // Filled by the model's openWiki service, while opened is filled by the view's callback, so a
    // test can tell which way a page was opened.
    QStringList openedFromMap;
    int createRequests = 0;
};

} // namespace quorlin::ui::wiki::test
