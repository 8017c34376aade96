/*
 * Runs LibraryModel against a real database and real note files, and checks what it lists,
 * deletes, restores and announces. A typical test stores rows, makes a model, loads, and calls
 * settle so that work done off the GUI thread can arrive before anything is checked. Delays for
 * reloads, searches and deletions do not pass by themselves: the test moves them with
 * calls.advance, and then settles again. Events travel over the shared EventBus, and deletions are
 * recorded from it when a test asks for that. Deletions have two phases, a pending one that can be
 * undone and a commit that removes rows and files.
 */
#include "memofixtures.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/serialstore.h"
#include "platform/storedchanges.h"
#include "platform/workpool.h"
#include "storage/databasequeue.h"
#include "storage/guithreadstorage.h"
#include "storage/notefolders.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "storage/wiki.h"
#include "storage/wikilinks.h"
#include "storage/wikirepository.h"
#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/heldlock.h"
#include "support/heldqueue.h"
#include "support/logcapture.h"
#include "support/manualdelayedcalls.h"
#include "support/testdatabase.h"
#include "ui/library/librarymodel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

using namespace quorlin::ui::library;
using quorlin::storage::Source;
using quorlin::storage::SqlConnection;
using quorlin::test::idsOf;
using quorlin::test::memo;
using quorlin::workspace::LibraryItem;
using namespace std::chrono_literals;

namespace {

// A model over a real migrated database in a temp data root, with a clock the test moves.
class LibraryModelTest : public quorlin::test::DataRootFixture {
protected:
    // The base set-up comes first because tempPath() and locations() are used right after it. The
    // queue comes before the two repositories, which are built on it, and the assertion stops the
    // set-up before a null queue is dereferenced.
    void SetUp() override
    {
        DataRootFixture::SetUp();
        queue = quorlin::test::openMigratedTestDatabase(tempPath());
        ASSERT_NE(queue, nullptr);
        sources = std::make_unique<quorlin::storage::SourceRepository>(*queue, locations());
        wikis = std::make_unique<quorlin::storage::WikiRepository>(*queue, locations());
    }
    void TearDown() override
    {
        // A model gone leaves its reads and writes running alone; they end before the database.
        quorlin::platform::SerialStore::waitForDetached();
        quorlin::platform::workPool().waitForDone();
        DataRootFixture::TearDown();
    }

    // The callbacks capture the fixture, so a model sees later changes to hidden without being
    // told. Without an argument the model gets an empty semantic search.
    std::unique_ptr<LibraryModel> makeModel(LibraryModel::SemanticSearch search = {})
    {
        LibraryModel::Setup setup;
        setup.item = LibraryItem::all();
        setup.sources = sources.get();
        setup.wikis = wikis.get();
        // Counting these calls tells a test how many full loads ran, which the list alone cannot
        // show when two loads give the same result.
        setup.hiddenMemoIds = [this] {
            ++hiddenReads;
            return hidden;
        };
        setup.holdPendingIds = [this](const QSet<QString> &ids) { sharedPendingIds = ids; };
        setup.semanticSearch = std::move(search);
        setup.bus = &quorlin::platform::EventBus::instance();
        setup.changes = &quorlin::platform::StoredChanges::instance();
        setup.calls = &calls;
        return std::make_unique<LibraryModel>(std::move(setup));
    }

    // A failed ASSERT_TRUE leaves only this helper, not the test that called it. The failure is
    // recorded and the test goes on with the row not stored.
    void store(const Source &source) const
    {
        ASSERT_TRUE(queue->write([&](SqlConnection &db) { source.save(db); }).ok());
    }

    void execute(const QString &sql) const
    {
        ASSERT_TRUE(queue->write([&](SqlConnection &db) { db.execute(sql, {}); }).ok());
    }

    // Saves the page and its link in one write, so a reader cannot see one without the other. The
    // id is fixed, so this helper is meant for one page per test. The member count is not set
    // here; a test that needs it sets it itself.
    void storeWikiWithMember(const QString &memoID) const
    {
        quorlin::storage::Wiki page;
        page.id = QStringLiteral("W1");
        page.title = QStringLiteral("Page");
        page.topicSlug = QStringLiteral("page");
        page.createdAt = page.updatedAt = memo("x").capturedAt;
        ASSERT_TRUE(queue->write([&](SqlConnection &db) {
                             page.save(db);
                             quorlin::storage::NoteWikiLink::save(db, memoID, page.id, std::nullopt);
                         }).ok());
    }

    // Lets the model's reads off the GUI thread arrive.
    static void settle(LibraryModel &model)
    {
        // Runs the event loop until the model reports no more work. isLoading() also covers
        // writes, so this is the wait to use after deletions and folder changes as well as after
        // loads.
        EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return !model.isLoading(); }));
    }
    // Takes the pointer the tests hold and does nothing when it is null, as it is after
    // model.reset().
    static void settle(const std::unique_ptr<LibraryModel> &model)
    {
        if (model)
            settle(*model);
    }

    // A notice, delivered on its own: through the bus and then the adapter.
    static void post(const QString &name)
    {
        // Draining here keeps two posts in a row from being delivered together. A test that wants
        // them in one delivery has to post to the bus directly and drain once afterwards.
        quorlin::platform::EventBus::instance().post(name);
        EXPECT_TRUE(quorlin::test::drainPostedEvents());
    }

    // The last "sourceDeleted" ids posted since the model was made, in order.
    void recordDeletions()
    {
        // The receiver is the context object of the connection, so the lambda is disconnected when
        // the fixture is destroyed, although the bus lives on for the next test.
        QObject::connect(&quorlin::platform::EventBus::instance(),
                         &quorlin::platform::EventBus::posted, &receiver,
                         [this](const QString &name, const QVariantMap &, const QVariant &object) {
                             // Each announcement becomes one entry with its ids joined by commas.
                             // An announcement without ids, as sent after an undo, is recorded as
                             // an empty string and not dropped.
                             if (name == quorlin::events::sourceDeleted)
                                 deletions.append(object.toStringList().join(u','));
                         });
    }

    // A stored memo with a note and one revision (its first text), so it has a note file and a
    // snapshot file.
    Source storeNoted(const QString &id, int minutesAgo,
                      std::optional<QString> folder = std::nullopt)
    {
        // The row has to be stored before its markdown is written. The first write leaves no
        // snapshot and the second keeps the text "first" as one. The returned memo carries the
        // markdownPath that callers dereference.
        Source source = memo(id, minutesAgo, std::move(folder));
        source.title = QStringLiteral("Note %1").arg(id);
        store(source);
        const quorlin::storage::SourceNoteFiles files(*sources);
        EXPECT_TRUE(files.writeMarkdown("first", source,
                                        quorlin::storage::SourceRevisionReason::edit).ok());
        EXPECT_TRUE(files.writeMarkdown("second", source,
                                        quorlin::storage::SourceRevisionReason::edit).ok());
        return source;
    }

    QString dataFile(const QString &relative) const
    {
        return QDir(locations().dataRoot()).filePath(relative);
    }

    QStringList snapshotsOf(const QString &id) const
    {
        QStringList paths;
        // Revisions hold their snapshot paths relative to the data root, so each goes through
        // dataFile before a test can look for it on disk. Call this before a deletion, while the
        // revision rows still exist.
        auto read = queue->read([&](SqlConnection &db) {
            return quorlin::storage::SourceRepository::revisions(db, id, locations().dataRoot());
        });
        EXPECT_TRUE(read.ok());
        for (const auto &revision : read.value())
            paths.append(dataFile(revision.snapshotPath));
        return paths;
    }

    QObject receiver;
    // One entry for each "sourceDeleted" announcement since recordDeletions(), in order of
    // arrival. It stays empty in tests that do not call that method.
    QStringList deletions;
    // Declared before the two repositories that are built on it, so it is destroyed after them.
    // Keep this order.
    std::unique_ptr<quorlin::storage::DatabaseQueue> queue;
    std::unique_ptr<quorlin::storage::SourceRepository> sources;
    std::unique_ptr<quorlin::storage::WikiRepository> wikis;
    quorlin::test::ManualDelayedCalls calls;
    // Ids that other lists want left out; the model asks for them through hiddenMemoIds when it
    // loads.
    QSet<QString> hidden;
    QSet<QString> sharedPendingIds; // what the model last shared with the other lists
    int hiddenReads = 0;
};

TEST_F(LibraryModelTest, loadsNewestFirstWithoutHiddenMemosAndResetsTheWikiFilter)
{
    store(memo("A", 30));
    store(memo("B", 20));
    store(memo("C", 10));
    hidden = {"B"};
    auto model = makeModel();
    // The filter is switched on before the first load. That load finds no wiki page and puts it
    // back to all; otherwise the list would stay empty with nothing for the user to link to.
    model->setWikiFilter(WikiFilter::linked);
    model->load();
    settle(model);
    EXPECT_EQ(idsOf(model->sources()), (QStringList{"C", "A"}));
    // No wiki page yet: the wiki filter cannot stay on.
    EXPECT_EQ(model->wikiCount(), 0);
    EXPECT_EQ(model->state().wikiFilter, WikiFilter::all);

    storeWikiWithMember("A");
    // With a page stored the filter may stay on. loadWikiMembership refreshes the pages and their
    // members without reading the memos again, and A is the one memo with a link.
    model->setWikiFilter(WikiFilter::linked);
    model->loadWikiMembership();
    settle(model);
    EXPECT_EQ(model->wikiCount(), 1);
    EXPECT_EQ(model->state().wikiMembership.value("A"), QStringList{"Page"});
    EXPECT_EQ(model->visible().ids(), QStringList{"A"});

    // The last page goes: the next membership load puts the filter back.
    execute(QStringLiteral("DELETE FROM wiki"));
    // The event alone reloads nothing; it starts the wait that the next line lets run out. The
    // reset of the filter therefore comes from the event and not from a direct call to load().
    post(quorlin::events::wikiUpdated);
    calls.advance(LibraryModel::reloadDelay);
    settle(model);
    EXPECT_EQ(model->wikiCount(), 0);
    EXPECT_EQ(model->state().wikiFilter, WikiFilter::all);

    // Undone elsewhere: listed again on the next load.
    hidden.clear();
    model->load();
    settle(model);
    EXPECT_EQ(idsOf(model->sources()), (QStringList{"C", "B", "A"}));
}

// Showing the screen does two things besides loading: it applies search text still waiting for its
// pause, and it sets the date range back to the current day. A range the user picked does not
// outlive the next show.
TEST_F(LibraryModelTest, aTodayScreenShowsTheDaysMemosEachTimeItIsShown)
{
    store(memo("today", 0));
    store(memo("yesterday", 24 * 60));
    LibraryModel::Setup setup;
    setup.item = LibraryItem::today();
    setup.sources = sources.get();
    setup.wikis = wikis.get();
    setup.calls = &calls;
    setup.timeZone = QTimeZone("Asia/Seoul");
    // A negative count lies in the future, so "now" is 30 minutes after the memo called today.
    // With a fixed clock and time zone the outcome does not depend on when or where the test runs.
    setup.now = [] { return memo("now", -30).capturedAt; };
    LibraryModel model(std::move(setup));
    model.setSearchText(QStringLiteral("pending text"));
    model.show();
    settle(model);
    EXPECT_EQ(model.state().appliedSearch, QStringLiteral("pending text"));
    // The applied text matches neither memo, so it is cleared before the list is checked. Clearing
    // takes effect at once, without moving the clock.
    model.setSearchText(QString());
    EXPECT_EQ(model.visible().ids(), QStringList{"today"});
    EXPECT_FALSE(hasActiveFilters(model.state()));

    // Widens the range to two days so that the second show has something to undo. Both memos lie
    // exactly on its ends and both are listed.
    model.setDateFilter(DateRangeFilter::between(memo("y", 24 * 60).capturedAt,
                                                 memo("t", 0).capturedAt, QTimeZone("Asia/Seoul")));
    EXPECT_EQ(model.visible().ids(), (QStringList{"today", "yesterday"}));
    model.show();
    settle(model);
    EXPECT_EQ(model.visible().ids(), QStringList{"today"});
}

TEST_F(LibraryModelTest, eventsReloadThroughOneCoalescedLoad)
{
    auto model = makeModel();
    model->load();
    settle(model);
    // The first load has already asked for hidden ids, so the count is compared with this value
    // and not with zero.
    const int readsAfterFirstLoad = hiddenReads;
    store(memo("A", 1));

    // The clock stands still during the five posts. One millisecond before the delay ends nothing
    // has loaded; at the delay A appears, and the count has grown by 1, not 5.
    for (int i = 0; i < 5; ++i)
        post(quorlin::events::sourceProcessed);
    calls.advance(LibraryModel::reloadDelay - 1ms);
    settle(model);
    EXPECT_TRUE(model->sources().isEmpty());
    calls.advance(1ms);
    settle(model);
    EXPECT_EQ(idsOf(model->sources()), QStringList{"A"});
    EXPECT_EQ(hiddenReads, readsAfterFirstLoad + 1);

    // "wikiUpdated" in a later delivery, while the memo event's full load waits, keeps that
    // load: the memo saved just before it shows.
    store(memo("B", 0));
    // The second event needs only the wiki membership. If its smaller load replaced the waiting
    // one, B would be stored but not listed.
    post(quorlin::events::sourceSaved);
    post(quorlin::events::wikiUpdated);
    calls.advance(LibraryModel::reloadDelay);
    settle(model);
    EXPECT_EQ(idsOf(model->sources()), (QStringList{"B", "A"}));

    // Delivered together, their order is gone: the full load (membership included) is kept,
    // whichever kind came first.
    for (const QString &memoKind : {quorlin::events::sourceSaved, quorlin::events::noteFoldersChanged}) {
        SCOPED_TRACE(memoKind.toStdString());
        execute(QStringLiteral("DELETE FROM source"));
        store(memo(memoKind, 0));
        // Posted without draining in between, so both notices reach the model in one delivery. The
        // post helper would deliver them one after the other and test the earlier case again.
        quorlin::platform::EventBus::instance().post(memoKind);
        quorlin::platform::EventBus::instance().post(quorlin::events::wikiUpdated);
        EXPECT_TRUE(quorlin::test::drainPostedEvents());
        calls.advance(LibraryModel::reloadDelay);
        settle(model);
        EXPECT_EQ(idsOf(model->sources()), QStringList{memoKind});
    }
    execute(QStringLiteral("DELETE FROM source"));
    store(memo("A", 1));
    post(quorlin::events::sourceSaved);
    calls.advance(LibraryModel::reloadDelay);
    settle(model);

    // Events that do not change the list do not reload it.
    post(quorlin::events::sourceDeleted);
    post(quorlin::events::sourceRenamed);
    calls.advance(LibraryModel::reloadDelay);
    settle(model);
    EXPECT_EQ(idsOf(model->sources()), QStringList{"A"});

    // The table is emptied and the new memo gets the event's name as its id. Each round thus
    // expects a list that no earlier round could have left behind.
    for (const QString &name : {quorlin::events::sourceSaved, quorlin::events::sourceReprocessed,
                                quorlin::events::pendingDeletionsChanged,
                                quorlin::events::noteFoldersChanged}) {
        execute(QStringLiteral("DELETE FROM source"));
        store(memo(name, 0));
        post(name);
        calls.advance(LibraryModel::reloadDelay);
        settle(model);
        EXPECT_EQ(idsOf(model->sources()), QStringList{name});
    }
}

TEST_F(LibraryModelTest, failedLoadKeepsTheListAndLogs)
{
    store(memo("A", 1));
    auto model = makeModel();
    model->load();
    settle(model);
    // Renaming the table makes the next read fail while the database itself stays open. The model
    // must keep the list it had, since an empty one would look as if the memos were gone.
    execute(QStringLiteral("ALTER TABLE source RENAME TO source_moved"));
    quorlin::test::LogCapture log;
    model->load();
    settle(model);
    EXPECT_EQ(idsOf(model->sources()), QStringList{"A"});
    EXPECT_EQ(log.countStartingWith(QStringLiteral("[Quorlin] Failed to load sources: ")), 1);
}

// The second model takes over the new order without a load or an event from the test, and a model
// made afterwards starts with it. So the order must not be treated as private to one screen.
TEST_F(LibraryModelTest, sortOrderIsSharedThroughSettings)
{
    auto first = makeModel();
    auto second = makeModel();
    EXPECT_EQ(first->state().sortOrder, SortOrder::captured);
    first->setSortOrder(SortOrder::title);
    EXPECT_EQ(second->state().sortOrder, SortOrder::title);
    EXPECT_EQ(makeModel()->state().sortOrder, SortOrder::title);
}

// A semantic search the test finishes by hand.
struct PendingSearches {
    // Both lists grow together: done[i] finishes the search for queries[i]. A test can therefore
    // finish searches in any order, or leave them open.
    QStringList queries;
    QList<LibraryModel::SemanticDone> done;
    LibraryModel::SemanticSearch function()
    {
        // The function holds a pointer to this object, so the object must outlive the model that
        // uses it. The tests declare it before the model for that reason.
        return [this](const QString &query, LibraryModel::SemanticDone finish) {
            queries.append(query);
            done.append(std::move(finish));
            return true;
        };
    }
};

TEST_F(LibraryModelTest, searchAppliesAfterAPauseAtOnceOnSubmitAndWhenCleared)
{
    PendingSearches searches;
    auto model = makeModel(searches.function());
    // New text restarts the pause. The two advances add up to almost twice the delay and still
    // apply nothing, because neither text was left alone for the full time; one more millisecond
    // applies "needles".
    model->setSearchText(QStringLiteral("  needle "));
    calls.advance(LibraryModel::searchApplyDelay - 1ms);
    settle(model);
    EXPECT_EQ(model->state().appliedSearch, QString());
    model->setSearchText(QStringLiteral("needles"));
    calls.advance(LibraryModel::searchApplyDelay - 1ms);
    settle(model);
    EXPECT_EQ(model->state().appliedSearch, QString());
    calls.advance(1ms);
    settle(model);
    EXPECT_EQ(model->state().appliedSearch, QStringLiteral("needles"));
    EXPECT_EQ(searches.queries, QStringList{"needles"});
    EXPECT_TRUE(model->isSemanticSearching());

    // Submitting does not wait for the pause. The clock is not moved here, and the applied text
    // changes while the search for "needles" is still unfinished.
    model->setSearchText(QStringLiteral("pin"));
    model->submitSearch();
    settle(model);
    EXPECT_EQ(model->state().appliedSearch, QStringLiteral("pin"));
    // Submitting the same text again searches nothing new.
    model->submitSearch();
    settle(model);
    EXPECT_EQ(searches.queries, (QStringList{"needles", "pin"}));

    // Text of spaces alone counts as a cleared search and is applied at once. It also ends the
    // searching state, although neither semantic search has been finished by the test.
    model->setSearchText(QStringLiteral("  "));
    EXPECT_EQ(model->state().appliedSearch, QString());
    EXPECT_FALSE(model->isSemanticSearching());
    // Lets a full pause go by to show that no leftover timer brings an earlier text back.
    calls.advance(LibraryModel::searchApplyDelay);
    settle(model);
    EXPECT_EQ(model->state().appliedSearch, QString());
}

TEST_F(LibraryModelTest, onlyTheNewestSemanticSearchWritesAndFailuresKeepResults)
{
    PendingSearches searches;
    auto model = makeModel(searches.function());

    // One grapheme (a letter with a combining accent) is too short to search by meaning.
    model->setSearchText(QStringLiteral("e\u0301"));
    // The text is two code points but one visible character, so the minimum length is counted in
    // graphemes. The two-character search that follows does start one.
    model->submitSearch();
    settle(model);
    EXPECT_TRUE(searches.queries.isEmpty());
    EXPECT_FALSE(model->isSemanticSearching());

    model->setSearchText(QStringLiteral("회의"));
    model->submitSearch();
    settle(model);
    model->setSearchText(QStringLiteral("회의록"));
    model->submitSearch();
    settle(model);
    // Stops here if a search did not start, since the lines below index into the list.
    ASSERT_EQ(searches.done.size(), 2);
    // Finishes the newer search first. A late result for an older text must not replace the
    // matches of the text now on screen, so the model has to tell its searches apart.
    searches.done[1](LibraryModel::SemanticMatches{{"new"}, {}}, {});
    EXPECT_EQ(model->state().semanticMatchIDs, QStringList{"new"});
    EXPECT_FALSE(model->isSemanticSearching());
    // The older search finishing late writes nothing.
    searches.done[0](LibraryModel::SemanticMatches{{"old"}, {}}, {});
    EXPECT_EQ(model->state().semanticMatchIDs, QStringList{"new"});

    model->setSearchText(QStringLiteral("회의실"));
    model->submitSearch();
    settle(model);
    EXPECT_TRUE(model->isSemanticSearching());
    quorlin::test::LogCapture log;
    // A failed search is logged and ends the searching state, but the earlier matches stay.
    // Compare the cleared search, where the applied text goes as well.
    searches.done[2](std::nullopt, QStringLiteral("index unreadable"));
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Semantic search failed: index unreadable")), 1);
    EXPECT_FALSE(model->isSemanticSearching());
    EXPECT_EQ(model->state().semanticMatchIDs, QStringList{"new"});

    // A search finishing after the model is gone touches nothing.
    model->setSearchText(QStringLiteral("회의 안건"));
    model->submitSearch();
    settle(model);
    model.reset();
    searches.done[3](LibraryModel::SemanticMatches{{"late"}, {}}, {});
}

// Scheduling hides the memo at once and leaves its row and files in place until the wait is over.
// That is why an undo has nothing to restore on disk.
TEST_F(LibraryModelTest, undoWithinTheWaitDeletesNothing)
{
    recordDeletions();
    const Source a = storeNoted("A", 1);
    auto model = makeModel();
    model->load();
    settle(model);
    model->scheduleDeletion({a});
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->sources().isEmpty());
    EXPECT_EQ(model->undoBannerMessage(), QStringLiteral("메모 1개를 삭제했어요"));
    // An event reload while pending still leaves it out.
    model->load();
    settle(model);
    EXPECT_TRUE(model->sources().isEmpty());

    model->undoDeletion();
    settle(model);
    // Moves past the point where the commit would have run. An undo that brought the memo back but
    // left the timer armed would lose the note file here.
    calls.advance(LibraryModel::deletionUndoDelay);
    settle(model);
    QCoreApplication::processEvents();
    EXPECT_EQ(idsOf(model->sources()), QStringList{"A"});
    EXPECT_EQ(model->undoBannerMessage(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(dataFile(*a.markdownPath)));
    // The first entry announces A when it is scheduled. The empty second one, sent on undo, tells
    // listeners that nothing is pending any more.
    EXPECT_EQ(deletions, (QStringList{"A", ""}));
}

TEST_F(LibraryModelTest, commitRemovesTheCurrentFilesAndNamesOnlyDeletedMemos)
{
    recordDeletions();
    const Source a = storeNoted("A", 1);
    const QStringList snapshots = snapshotsOf("A");
    ASSERT_EQ(snapshots.size(), 1);
    ASSERT_TRUE(QFileInfo::exists(snapshots[0]));
    auto model = makeModel();
    model->load();
    settle(model);
    // Filed elsewhere after the list was loaded: the note file moved with it.
    ASSERT_TRUE(QDir().mkpath(locations().notesFolder(QStringLiteral("moved"))));
    // The model still holds the row as it was loaded, with the old path. The commit has to read
    // the current row, or it would look for the file in its former place and leave the moved one
    // behind.
    ASSERT_TRUE(quorlin::storage::NoteFolders::moveSources({"A"}, QStringLiteral("moved"), *sources)
                    .isEmpty());
    const Source moved = *queue->read([](SqlConnection &db) {
                                  return quorlin::storage::SourceRepository::source(db, "A");
                              }).value();
    ASSERT_NE(moved.markdownPath, a.markdownPath);
    ASSERT_TRUE(QFileInfo::exists(dataFile(*moved.markdownPath)));
    storeWikiWithMember("A");
    // Saving the link does not touch the stored count, so it is set to 1 by hand. Only then does
    // the 0 expected at the end prove that the commit counted again.
    execute(QStringLiteral("UPDATE wiki SET member_count = 1"));

    // "ghost" was never stored: nothing of it is deleted, so it is not announced.
    model->scheduleDeletion({model->sources()[0].source(), memo("ghost", 2)});
    // Up to the last millisecond both memos are pending, "ghost" included. One more millisecond
    // starts the commit, which runs off the GUI thread and needs the settle after it.
    calls.advance(LibraryModel::deletionUndoDelay - 1ms);
    settle(model);
    EXPECT_EQ(model->pendingDeletion().size(), 2);
    calls.advance(1ms);
    settle(model);
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->pendingDeletion().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dataFile(*moved.markdownPath)));
    EXPECT_FALSE(QFileInfo::exists(snapshots[0]));
    EXPECT_EQ(model->actionError(), std::nullopt);
    // The first announcement names what was scheduled, the second what was really deleted. "ghost"
    // is in the first alone, and its absence from the table is not reported as an error.
    EXPECT_EQ(deletions, (QStringList{"A,ghost", "A"}));
    // The page A was filed in counts its members again.
    const auto page = queue->read([](SqlConnection &db) {
        return quorlin::storage::WikiRepository::wiki(db, QStringLiteral("W1"));
    });
    ASSERT_TRUE(page.ok() && page.value());
    EXPECT_EQ(page.value()->memberCount, 0);
    EXPECT_TRUE(model->state().wikiMembership.isEmpty());
    model->load();
    settle(model);
    EXPECT_TRUE(model->sources().isEmpty());
}

TEST_F(LibraryModelTest, nextDeletionCommitsTheSharedOneThenTheEarlierOne)
{
    store(memo("A", 1));
    store(memo("B", 2));
    QStringList order;
    LibraryModel::Setup setup;
    setup.sources = sources.get();
    setup.wikis = wikis.get();
    setup.calls = &calls;
    // Reads the table at the moment it is called, so the recorded text shows which rows still
    // existed when the shared deletion was committed.
    setup.commitSharedDeletion = [&] {
        auto read = queue->read([](SqlConnection &db) {
            return quorlin::storage::SourceRepository::fetchAllNewestFirst(db);
        });
        order.append(QStringLiteral("shared:") + idsOf(read.value()).join(u','));
    };
    auto model = std::make_unique<LibraryModel>(std::move(setup));
    model->load();
    settle(model);
    // After A is scheduled the list starts with B, so the same expression picks B on the next
    // line. Only one deletion can wait at a time: scheduling B commits A, and the banner then
    // counts 1.
    model->scheduleDeletion({model->sources()[0].source()});
    model->scheduleDeletion({model->sources()[0].source()});
    // The shared deletion was committed before A's commit, both times.
    EXPECT_EQ(order, (QStringList{"shared:A,B", "shared:A,B"}));
    EXPECT_EQ(model->undoBannerMessage(), QStringLiteral("메모 1개를 삭제했어요"));
    settle(model); // the earlier deletion is committed off the GUI thread
    auto stored = [&] {
        return idsOf(queue->read([](SqlConnection &db) {
                              return quorlin::storage::SourceRepository::fetchAllNewestFirst(db);
                          }).value());
    };
    EXPECT_EQ(stored(), QStringList{"B"});
    // Hiding the screen commits at once; so does the model going away.
    model->hide();
    settle(model);
    EXPECT_TRUE(stored().isEmpty());

    store(memo("C", 3));
    model->load();
    settle(model);
    model->scheduleDeletion({model->sources()[0].source()});
    // Destroying the model commits C, but the write goes on without it. There is no model left to
    // settle, so the test waits for detached work before it reads the table.
    model.reset();
    quorlin::platform::SerialStore::waitForDetached();
    EXPECT_TRUE(stored().isEmpty());
}

// A screen going away never waits for storage, even while another program holds the file and
// its deletion has to wait: the GUI thread's check is armed, and the deletion, left to run
// alone, is written once the lock goes.
TEST_F(LibraryModelTest, aScreenGoingAwayUnderALockWaitsForNothingAndStillDeletes)
{
    const Source a = storeNoted("A", 1);
    storeNoted("B", 2);
    auto model = makeModel();
    model->load();
    settle(model);
    model->scheduleDeletion({a});
    // A read asked and not yet back, dropped with the screen.
    model->load();
    // Taken after the deletion is scheduled and the read is asked for, so both are outstanding
    // when the model goes. Earlier it would block the test's own writes.
    quorlin::test::HeldLock lock(QDir(tempPath()).filePath(QStringLiteral("quorlin.db")),
                                 quorlin::test::HeldLock::Kind::write);
    ASSERT_TRUE(lock.isHeld()) << lock.error().toStdString();
    // Armed around the destruction alone, because the test itself uses storage on this thread
    // before and after. The lock is released only after reset() has returned, so a destructor that
    // waited for the write could not finish.
    quorlin::storage::GuiThreadStorage::arm();
    model.reset();
    quorlin::storage::GuiThreadStorage::disarm();
    lock.release();
    quorlin::platform::SerialStore::waitForDetached();
    const auto stored = queue->read(
        [](SqlConnection &db) { return quorlin::storage::SourceRepository::fetchAllNewestFirst(db); });
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(idsOf(stored.value()), QStringList{"B"});
    EXPECT_FALSE(QFileInfo::exists(dataFile(*a.markdownPath)));
}

TEST_F(LibraryModelTest, aRowThatCannotBeDeletedComesBackWithItsFiles)
{
    const Source a = storeNoted("A", 1);
    const Source b = storeNoted("B", 2);
    // The trigger refuses B alone, so one commit has a row that goes and a row that stays. The
    // model must treat them separately and not give up both.
    execute(QStringLiteral("CREATE TRIGGER keep_b BEFORE DELETE ON source WHEN old.id = 'B' "
                           "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    auto model = makeModel();
    model->load();
    settle(model);
    quorlin::test::LogCapture log;
    model->scheduleDeletion(quorlin::test::unpackedMemos(model->sources()));
    // Commits without waiting for the delay. B returns to the list with its note file, so files
    // may be removed only for rows that were really deleted; the message counts 1, not 2.
    model->commitPendingDeletion();
    settle(model);
    EXPECT_EQ(idsOf(model->sources()), QStringList{"B"});
    EXPECT_EQ(model->actionError(), QStringLiteral("메모 1개를 지우지 못했어요. 다시 시도해 주세요."));
    EXPECT_EQ(log.countStartingWith(QStringLiteral("[Quorlin] Failed to delete source B: ")), 1);
    EXPECT_FALSE(QFileInfo::exists(dataFile(*a.markdownPath)));
    EXPECT_TRUE(QFileInfo::exists(dataFile(*b.markdownPath)));
    model->dismissActionError();
    EXPECT_EQ(model->actionError(), std::nullopt);
}

// The folder of each stored memo, "-" for none, in id order.
QStringList storedFolders(quorlin::storage::DatabaseQueue &queue)
{
    auto read = queue.read([](SqlConnection &db) {
        return quorlin::storage::SourceRepository::fetchAllNewestFirst(db);
    });
    QList<Source> rows = read.value();
    // Sorted by id so that the expected lists do not depend on capture times.
    std::sort(rows.begin(), rows.end(), [](const Source &a, const Source &b) { return a.id < b.id; });
    QStringList folders;
    for (const Source &row : rows)
        folders.append(row.id + u'=' + row.folder.value_or(QStringLiteral("-")));
    return folders;
}

// The deletion's writes wait for a busy database off the GUI thread; until they are done the
// memos stay hidden in every list and nothing is announced, then the outcome shows as before.
TEST_F(LibraryModelTest, deletionsAndFolderWritesReturnWhileTheDatabaseIsBusy)
{
    // Each case has four steps: prepare runs to its end, write starts while the database is held,
    // whileHeld looks at the state in between, and after checks the outcome once the queue is
    // free.
    const struct {
        const char *name;
        std::function<void(LibraryModel &)> prepare; // before the database is held
        std::function<void(LibraryModel &)> write;   // while it is held
        std::function<void(LibraryModel &)> whileHeld;
        std::function<void(LibraryModel &)> after;
    } cases[] = {
        {"memo deletion commit",
         [](LibraryModel &m) { m.scheduleDeletion({m.sources().back().source()}); },
         [](LibraryModel &m) { m.commitPendingDeletion(); },
         [this](LibraryModel &m) {
             // Z is the oldest memo and so the last in the list. While its deletion waits, the
             // model keeps it out of its own list and keeps sharing its id, or other lists would
             // show it again for a moment.
             EXPECT_TRUE(sharedPendingIds.contains(QStringLiteral("Z")));
             EXPECT_FALSE(idsOf(m.sources()).contains(QStringLiteral("Z")));
         },
         [this](LibraryModel &m) {
             // The shared ids may be emptied only when the row is gone. From then on a fresh load
             // leaves Z out by itself.
             EXPECT_TRUE(sharedPendingIds.isEmpty());
             EXPECT_EQ(idsOf(m.sources()), (QStringList{"X", "Y"}));
             EXPECT_EQ(deletions.last(), QStringLiteral("Z"));
         }},
        {"folder deletion",
         [](LibraryModel &) {},
         [](LibraryModel &m) { m.deleteFolders({QStringLiteral("a")}); },
         [](LibraryModel &m) { EXPECT_EQ(m.undoBannerMessage(), std::nullopt); },
         [this](LibraryModel &m) {
             EXPECT_EQ(m.undoBannerMessage(), QStringLiteral("폴더 1개를 삭제했어요"));
             EXPECT_EQ(storedFolders(*queue), (QStringList{"X=-", "Y=-", "Z=-"}));
         }},
        {"folder deletion undone",
         [this](LibraryModel &m) {
             // The folder is deleted and settled before the database is held, so the undo is the
             // one write that has to wait. Its banner disappears at once, not when the folders are
             // back.
             m.deleteFolders({QStringLiteral("a")});
             settle(m);
         },
         [](LibraryModel &m) { m.undoDeletion(); },
         [](LibraryModel &m) { EXPECT_EQ(m.undoBannerMessage(), std::nullopt); },
         [this](LibraryModel &) {
             EXPECT_TRUE(QFileInfo::exists(locations().notesFolder(QStringLiteral("a/b"))));
             EXPECT_EQ(storedFolders(*queue), (QStringList{"X=a", "Y=a/b", "Z=-"}));
         }},
    };
    recordDeletions();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        execute(QStringLiteral("DELETE FROM source"));
        // No note of an earlier case may stay behind as a file the folder deletion does not know.
        ASSERT_TRUE(QDir(locations().notesDirectory()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(locations().notesFolder(QStringLiteral("a/b"))));
        store(memo("X", 1, QStringLiteral("a")));
        storeNoted("Y", 2, QStringLiteral("a/b"));
        storeNoted("Z", 3);
        auto model = makeModel();
        model->load();
        settle(model);
        c.prepare(*model);
        {
            // The inner scope bounds the hold. The write call must return while the queue is still
            // held; if it waited on this thread, release() could not be reached until the hold ran
            // into its limit.
            quorlin::test::HeldDatabaseQueue busy(*queue);
            c.write(*model);
            // A write that has not finished counts as loading, which is what lets settle wait for
            // it below.
            EXPECT_TRUE(model->isLoading());
            c.whileHeld(*model);
            busy.release();
            EXPECT_FALSE(busy.outlastedTheLimit()) << "the write waited for the database on the GUI thread";
        }
        settle(model);
        QCoreApplication::processEvents();
        EXPECT_EQ(model->actionError(), std::nullopt);
        EXPECT_EQ(model->folderError(), std::nullopt);
        c.after(*model);
    }
}

// The folder goes at once while its memos stay, moved to the top level. What was there is
// recorded, and a single undo puts back both the folders and a memo deletion scheduled in the
// meantime.
TEST_F(LibraryModelTest, folderDeletionLiftsMemosAndOneUndoRestoresFoldersAndMemos)
{
    for (const char *path : {"a/b", "keep"})
        ASSERT_TRUE(QDir().mkpath(locations().notesFolder(QString::fromUtf8(path))));
    const Source inB = storeNoted("Y", 2, QStringLiteral("a/b"));
    // X has a row but no note file, while Y has both. Lifting and restoring must work for either.
    store(memo("X", 1, QStringLiteral("a")));
    store(memo("Z", 3));
    auto model = makeModel();
    model->load();
    settle(model);

    model->deleteFolders({QStringLiteral("a")});
    settle(model);
    EXPECT_FALSE(QFileInfo::exists(locations().notesFolder(QStringLiteral("a"))));
    EXPECT_EQ(storedFolders(*queue), (QStringList{"X=-", "Y=-", "Z=-"}));
    // The record lists each folder removed, nested ones included, while the banner counts what the
    // user deleted: "a" and "a/b" are two paths but one folder.
    EXPECT_EQ(model->deletedFolderPaths(), (QStringList{"a", "a/b"}));
    EXPECT_EQ(model->undoBannerMessage(), QStringLiteral("폴더 1개를 삭제했어요"));
    EXPECT_EQ(model->folderError(), std::nullopt);

    model->scheduleDeletion({memo("Z", 3)});
    EXPECT_EQ(model->undoBannerMessage(), QStringLiteral("메모 1개와 폴더 1개를 삭제했어요"));
    model->undoDeletion();
    settle(model);
    EXPECT_EQ(model->undoBannerMessage(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(locations().notesFolder(QStringLiteral("a/b"))));
    EXPECT_EQ(storedFolders(*queue), (QStringList{"X=a", "Y=a/b", "Z=-"}));
    // Reads the row again because the file was moved twice, and the path in the stored row must
    // match where it ended up.
    const Source back = *queue->read([](SqlConnection &db) {
                                 return quorlin::storage::SourceRepository::source(db, "Y");
                             }).value();
    EXPECT_TRUE(QFileInfo::exists(dataFile(*back.markdownPath)));
    EXPECT_EQ(idsOf(model->sources()), (QStringList{"X", "Y", "Z"}));
    // The undo record is gone with its use.
    calls.advance(LibraryModel::deletionUndoDelay);
    settle(model);
    EXPECT_EQ(idsOf(model->sources()), (QStringList{"X", "Y", "Z"}));
    EXPECT_EQ(storedFolders(*queue), (QStringList{"X=a", "Y=a/b", "Z=-"}));
}

TEST_F(LibraryModelTest, folderRecordExpiresOnItsOwnTimer)
{
    ASSERT_TRUE(QDir().mkpath(locations().notesFolder(QStringLiteral("a"))));
    store(memo("X", 1, QStringLiteral("a")));
    store(memo("Z", 3));
    auto model = makeModel();
    model->load();
    settle(model);
    model->deleteFolders({QStringLiteral("a")});
    settle(model);
    // The two deletions run on separate timers. After two half delays the folder's time is up, but
    // Z has waited only half of its own, so the banner names the memo alone.
    calls.advance(LibraryModel::deletionUndoDelay / 2);
    settle(model);
    model->scheduleDeletion({memo("Z", 3)});
    calls.advance(LibraryModel::deletionUndoDelay / 2);
    settle(model);
    EXPECT_TRUE(model->deletedFolderPaths().isEmpty());
    EXPECT_EQ(model->undoBannerMessage(), QStringLiteral("메모 1개를 삭제했어요"));
    // The undo now brings back Z only. The folder stays gone and X stays at the top level, since
    // the record needed to restore them has expired.
    model->undoDeletion();
    settle(model);
    EXPECT_FALSE(QFileInfo::exists(locations().notesFolder(QStringLiteral("a"))));
    EXPECT_EQ(storedFolders(*queue), (QStringList{"X=-", "Z=-"}));
}

TEST_F(LibraryModelTest, aFolderWithUnknownFilesOrAnUnsafePathIsKept)
{
    ASSERT_TRUE(QDir().mkpath(locations().notesFolder(QStringLiteral("k"))));
    // A file that belongs to no memo. The folder deletion must not remove it, so the folder that
    // holds it has to stay too.
    QFile own(locations().notesFolder(QStringLiteral("k/own.bin")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    // A real directory next to the notes folder that "../outside" would name.
    const QString outside = QDir(locations().notesDirectory()).filePath(QStringLiteral("../outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    store(memo("X", 1, QStringLiteral("k")));
    auto model = makeModel();
    model->load();
    settle(model);

    // Paths that could lead out of the notes folder are passed over without an error. The
    // directory really exists, so its survival shows that the path was refused and not merely not
    // found.
    model->deleteFolders({QStringLiteral("../outside"), QStringLiteral("k\\x")});
    settle(model);
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_EQ(model->folderError(), std::nullopt);

    // The folder is kept, but X has been lifted out of it all the same. Since no folder was
    // deleted there is no record and no banner, and the error text is the only sign for the user.
    model->deleteFolders({QStringLiteral("k")});
    settle(model);
    EXPECT_TRUE(QFileInfo::exists(own.fileName()));
    EXPECT_EQ(model->folderError(), LibraryModel::folderKeptText);
    EXPECT_TRUE(model->deletedFolderPaths().isEmpty());
    EXPECT_EQ(model->undoBannerMessage(), std::nullopt);
    EXPECT_EQ(storedFolders(*queue), QStringList{"X=-"});
}

TEST(LibraryBanner, textsByMemoAndFolderCounts)
{
    struct Case {
        int memos, folders;
        std::optional<QString> text;
    };
    // A part with a count of zero is left out of the sentence. With both at zero there is no text
    // at all, and std::nullopt, not an empty string, means that no banner is shown.
    const Case cases[] = {
        {2, 1, QStringLiteral("메모 2개와 폴더 1개를 삭제했어요")},
        {3, 0, QStringLiteral("메모 3개를 삭제했어요")},
        {0, 2, QStringLiteral("폴더 2개를 삭제했어요")},
        {0, 0, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LibraryModel::undoBannerText(c.memos, c.folders), c.text) << c.memos << c.folders;
}

} // namespace
