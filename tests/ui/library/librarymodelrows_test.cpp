#include "memofixtures.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/serialstore.h"
#include "platform/storedchanges.h"
#include "platform/workpool.h"
#include "storage/databasequeue.h"
#include "storage/notefolders.h"
#include "storage/sourcerenaming.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "storage/wikirepository.h"
#include "support/casenames.h"
#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/manualdelayedcalls.h"
#include "support/modelranges.h"
#include "support/testdatabase.h"
#include "support/undecodablevalues.h"
#include "ui/library/librarymodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>

#include <memory>

namespace quorlin::ui::library {
namespace {

using storage::Source;
using storage::SqlConnection;
using test::idsOf;
using test::memo;
using quorlin::test::ranges;
using namespace std::chrono_literals;

// The library's rows as an item model over a real database: every change to the stored memos
// reaches the views as the ranges it touched, checked throughout by QAbstractItemModelTester.
class LibraryModelRowsTest : public test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        ASSERT_TRUE(locations().ensureFolders().ok());
        queue = test::openMigratedTestDatabase(tempPath());
        ASSERT_NE(queue, nullptr);
        sources = std::make_unique<storage::SourceRepository>(*queue, locations());
        wikis = std::make_unique<storage::WikiRepository>(*queue, locations());
        for (const auto &[id, minutesAgo] : {std::pair{"A", 30}, {"B", 20}, {"C", 10}})
            store(titled(id, minutesAgo));

        LibraryModel::Setup setup;
        setup.sources = sources.get();
        setup.wikis = wikis.get();
        setup.bus = &platform::EventBus::instance();
        setup.changes = &platform::StoredChanges::instance();
        setup.calls = &calls;
        setup.hiddenMemoIds = [this] { return hidden; };
        model = std::make_unique<LibraryModel>(std::move(setup));
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        model->load();
        settle();
        ASSERT_EQ(shownIds(), (QStringList{"C", "B", "A"}));
        resets = std::make_unique<QSignalSpy>(model.get(), &QAbstractItemModel::modelReset);
        inserted = std::make_unique<QSignalSpy>(model.get(), &QAbstractItemModel::rowsInserted);
        removed = std::make_unique<QSignalSpy>(model.get(), &QAbstractItemModel::rowsRemoved);
        changed = std::make_unique<QSignalSpy>(model.get(), &QAbstractItemModel::dataChanged);
    }
    void TearDown() override
    {
        tester.reset();
        model.reset();
        // A model gone leaves its reads and writes running alone; they end before the database.
        quorlin::platform::SerialStore::waitForDetached();
        quorlin::platform::workPool().waitForDone();
        DataRootFixture::TearDown();
    }

    static Source titled(const QString &id, int minutesAgo)
    {
        Source source = memo(id, minutesAgo);
        source.title = QStringLiteral("메모 ") + id;
        source.content = QStringLiteral("본문 ") + id;
        return source;
    }
    void store(const Source &source) const
    {
        ASSERT_TRUE(queue->write([&](SqlConnection &db) { source.save(db); }).ok());
    }
    void settle() const
    {
        EXPECT_TRUE(test::processEventsUntil([this] { return !model->isLoading(); }));
    }
    // A notice of the bus, then the coalesced reload.
    void announce(const QString &name)
    {
        platform::EventBus::instance().post(name);
        EXPECT_TRUE(test::drainPostedEvents());
        calls.advance(LibraryModel::reloadDelay);
        settle();
    }
    // A model of its own over the same memos, loaded by the test.
    LibraryModel::Setup freshSetup()
    {
        LibraryModel::Setup setup;
        setup.sources = sources.get();
        setup.wikis = wikis.get();
        setup.changes = &platform::StoredChanges::instance();
        setup.calls = &calls;
        return setup;
    }
    QStringList shownIds() const
    {
        QStringList ids;
        for (int row = 0; row < model->rowCount(); ++row)
            ids.append(model->index(row).data(LibraryModel::IdRole).toString());
        return ids;
    }
    void expectNoOtherSignals()
    {
        EXPECT_EQ(resets->count(), 0);
        EXPECT_TRUE(ranges(*inserted).isEmpty());
        EXPECT_TRUE(ranges(*removed).isEmpty());
        EXPECT_TRUE(ranges(*changed, true).isEmpty());
    }

    std::unique_ptr<storage::DatabaseQueue> queue;
    std::unique_ptr<storage::SourceRepository> sources;
    std::unique_ptr<storage::WikiRepository> wikis;
    test::ManualDelayedCalls calls;
    QSet<QString> hidden;
    std::unique_ptr<LibraryModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<QSignalSpy> resets, inserted, removed, changed;
};

TEST_F(LibraryModelRowsTest, eachStoredChangeTouchesOnlyItsRows)
{
    // Added: one row inserted where its capture time puts it.
    store(titled("D", 15));
    announce(events::sourceSaved);
    EXPECT_EQ(shownIds(), (QStringList{"C", "D", "B", "A"}));
    EXPECT_EQ(ranges(*inserted), QStringList{"1-1"});
    expectNoOtherSignals();

    // Renamed: that row changes, in place.
    ASSERT_TRUE(storage::SourceRenaming(*sources).rename("B", QStringLiteral("새 이름")).ok());
    announce(events::sourceSaved);
    EXPECT_EQ(ranges(*changed, true), QStringList{"2-2"});
    EXPECT_EQ(model->index(2).data().toString(), QStringLiteral("새 이름"));
    expectNoOtherSignals();

    // Moved to a folder: that row changes.
    ASSERT_TRUE(QDir().mkpath(locations().notesFolder(QStringLiteral("f"))));
    ASSERT_TRUE(storage::NoteFolders::moveSources({"A"}, QStringLiteral("f"), *sources).isEmpty());
    announce(events::noteFoldersChanged);
    EXPECT_EQ(ranges(*changed, true), QStringList{"3-3"});
    EXPECT_EQ(model->index(3).data(LibraryModel::SourceRole).value<Source>().folder,
              QStringLiteral("f"));
    expectNoOtherSignals();

    // Deleted: its row goes; two neighbours go as one range.
    ASSERT_TRUE(queue->write([](SqlConnection &db) {
                         storage::SourceRepository::deleteRow(db, "D");
                         storage::SourceRepository::deleteRow(db, "B");
                     }).ok());
    announce(events::pendingDeletionsChanged);
    EXPECT_EQ(shownIds(), (QStringList{"C", "A"}));
    EXPECT_EQ(ranges(*removed), QStringList{"1-2"});
    expectNoOtherSignals();

    // Hidden by an undoable deletion elsewhere, then back.
    hidden = {"C"};
    announce(events::pendingDeletionsChanged);
    EXPECT_EQ(ranges(*removed), QStringList{"0-0"});
    hidden.clear();
    announce(events::pendingDeletionsChanged);
    EXPECT_EQ(ranges(*inserted), QStringList{"0-0"});
    EXPECT_EQ(shownIds(), (QStringList{"C", "A"}));
    expectNoOtherSignals();
}

// A first load shows the newest page of memos on its own, then the rest after it as one range; a
// reload after that keeps the whole list and touches only what changed.
TEST_F(LibraryModelRowsTest, aFirstLoadListsTheNewestPageBeforeTheRest)
{
    const int total = LibraryModel::firstPageRows + 150;
    ASSERT_TRUE(queue->write([&](SqlConnection &db) {
                         for (int i = 0; i < total; ++i)
                             titled(QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')), 100 + i).save(db);
                     }).ok());
    LibraryModel fresh(freshSetup());
    QAbstractItemModelTester freshTester(&fresh, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy freshResets(&fresh, &QAbstractItemModel::modelReset);
    QSignalSpy freshInserted(&fresh, &QAbstractItemModel::rowsInserted);
    QStringList states; // at each change: whole list read, newest page only, rows
    QObject::connect(&fresh, &LibraryModel::changed, &fresh, [&] {
        states.append(QStringLiteral("%1 %2 %3")
                          .arg(fresh.hasLoaded())
                          .arg(fresh.hasNewestRowsOnly())
                          .arg(fresh.rowCount()));
    });
    EXPECT_FALSE(fresh.hasLoaded() || fresh.hasNewestRowsOnly());
    fresh.load();
    EXPECT_TRUE(test::processEventsUntil([&] { return !fresh.isLoading(); }));
    const int all = total + 3;
    EXPECT_EQ(ranges(freshInserted), (QStringList{QStringLiteral("0-%1").arg(LibraryModel::firstPageRows - 1),
                                                  QStringLiteral("%1-%2").arg(LibraryModel::firstPageRows).arg(all - 1)}));
    // Applied while the page was all there was, then once the whole list was in.
    EXPECT_EQ(states, (QStringList{QStringLiteral("0 1 %1").arg(LibraryModel::firstPageRows),
                                   QStringLiteral("1 0 %1").arg(all)}));
    EXPECT_EQ(freshResets.count(), 0);
    ASSERT_EQ(fresh.rowCount(), all);
    // Newest capture first, across the page's end.
    for (int row = 1; row < all; ++row)
        EXPECT_GE(fresh.sources().at(row - 1).capturedAt(), fresh.sources().at(row).capturedAt());
    // The first page's heads came with it; the others' are read when asked, once.
    const QString firstId = fresh.sources().first().id;
    const QString lastId = fresh.sources().last().id;
    EXPECT_EQ(fresh.bodyHead(firstId), std::optional(std::optional(QStringLiteral("본문 ") + firstId)));
    EXPECT_FALSE(fresh.bodyHead(lastId));
    EXPECT_FALSE(fresh.index(all - 1).data(LibraryModel::SourceRole).value<Source>().bodyHead);
    QSignalSpy headsRead(&fresh, &LibraryModel::bodyHeadsRead);
    fresh.readBodyHeads({lastId, QStringLiteral("gone")});
    fresh.readBodyHeads({lastId}); // being read: not asked again
    EXPECT_TRUE(test::processEventsUntil([&] { return !fresh.isLoading(); }));
    EXPECT_EQ(headsRead.count(), 1);
    EXPECT_EQ(fresh.bodyHead(lastId), std::optional(std::optional(QStringLiteral("본문 ") + lastId)));
    EXPECT_EQ(fresh.index(all - 1).data(LibraryModel::SourceRole).value<Source>().bodyHead,
              QStringLiteral("본문 ") + lastId);
    // A memo that was not there has no head, and is not read again.
    ASSERT_TRUE(fresh.bodyHead(QStringLiteral("gone")).has_value());
    EXPECT_FALSE(fresh.bodyHead(QStringLiteral("gone"))->has_value());
    fresh.readBodyHeads({QStringLiteral("gone")});
    EXPECT_FALSE(fresh.isLoading());

    store(titled("N", 1));
    platform::EventBus::instance().post(events::sourceSaved);
    EXPECT_TRUE(test::drainPostedEvents());
    calls.advance(LibraryModel::reloadDelay);
    EXPECT_TRUE(test::processEventsUntil([&] { return !fresh.isLoading(); }));
    EXPECT_EQ(ranges(freshInserted), QStringList{"0-0"});
    EXPECT_EQ(fresh.rowCount(), all + 1);
    EXPECT_EQ(freshResets.count(), 0);
}

TEST_F(LibraryModelRowsTest, updatesByIdTouchOnlyThoseRows)
{
    Source b = titled("B", 20);
    b.title = QStringLiteral("바뀐 B");
    store(b);
    store(titled("E", 25));
    model->sourcesChanged({"B", "E", "gone"});
    settle();
    EXPECT_EQ(shownIds(), (QStringList{"C", "B", "E", "A"}));
    EXPECT_EQ(ranges(*changed, true), QStringList{"1-1"});
    EXPECT_EQ(ranges(*inserted), QStringList{"2-2"});
    EXPECT_EQ(model->index(1).data().toString(), QStringLiteral("바뀐 B"));
    expectNoOtherSignals();

    // A row read again after its memo went is removed; sourcesRemoved drops rows at once.
    ASSERT_TRUE(queue->write([](SqlConnection &db) { storage::SourceRepository::deleteRow(db, "E"); }).ok());
    model->sourcesChanged({"E"});
    settle();
    EXPECT_EQ(ranges(*removed), QStringList{"2-2"});
    model->sourcesRemoved({"C", "A"});
    EXPECT_EQ(ranges(*removed), (QStringList{"2-2", "0-0"}));
    EXPECT_EQ(shownIds(), QStringList{"B"});
    expectNoOtherSignals();
}

// The rows hold no bodies; the heads of the first page's rows come with them, and a head is read
// again with its row when the memo changes.
TEST_F(LibraryModelRowsTest, rowsCarryNoBodiesTheirHeadsComeApartAndTheTextSearchStillFindsThem)
{
    const auto shown = [this](int row) { return model->index(row).data(LibraryModel::SourceRole).value<Source>(); };
    for (int row = 0; row < model->rowCount(); ++row) {
        EXPECT_TRUE(shown(row).bodiesOmitted);
        EXPECT_FALSE(shown(row).content);
        EXPECT_EQ(shown(row).bodyHead, QStringLiteral("본문 ") + shown(row).id);
        EXPECT_EQ(model->bodyHead(shown(row).id), std::optional(std::optional(QStringLiteral("본문 ") + shown(row).id)));
    }
    QSignalSpy headsRead(model.get(), &LibraryModel::bodyHeadsRead);
    model->readBodyHeads(shownIds()); // all known: nothing to read
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->bodyHead("gone"));

    Source b = titled("B", 20);
    b.content = QStringLiteral("새 본문");
    store(b);
    model->sourcesChanged({"B"});
    settle();
    EXPECT_EQ(model->bodyHead("B"), std::optional(std::optional(QStringLiteral("새 본문"))));
    EXPECT_EQ(headsRead.count(), 1);
    // Found by a word only their body holds.
    model->setSearchText(QStringLiteral("본문 a"));
    model->submitSearch();
    settle();
    EXPECT_EQ(model->visible().ids(), QStringList{"A"});
    expectNoOtherSignals();
}

class LibraryModelUndecodableTest : public LibraryModelRowsTest,
                                    public ::testing::WithParamInterface<quorlin::test::UndecodableValue> {};

// Memos whose rows cannot be decoded among the newest and across the end of the first page: the
// library lists every other memo, newest first, to the last, and its search finds those alone.
TEST_P(LibraryModelUndecodableTest, listsEveryReadableMemoPastTheUndecodableOnes)
{
    const int total = LibraryModel::firstPageRows + 40;
    QStringList bad;
    QStringList readable{"C", "B", "A"};
    ASSERT_TRUE(queue->write([&](SqlConnection &db) {
                         for (int i = 0; i < total; ++i) {
                             const QString id = QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0'));
                             titled(id, 100 + i).save(db);
                             (i < 3 || (i >= 95 && i < 101) ? bad : readable).append(id);
                         }
                         quorlin::test::storeUndecodable(db, GetParam(), bad);
                     }).ok());
    LibraryModel fresh(freshSetup());
    QAbstractItemModelTester freshTester(&fresh, QAbstractItemModelTester::FailureReportingMode::Fatal);
    fresh.load();
    EXPECT_TRUE(test::processEventsUntil([&] { return !fresh.isLoading(); }));
    EXPECT_TRUE(fresh.hasLoaded());
    QStringList listed;
    for (const storage::PackedSource &row : fresh.sources())
        listed.append(row.id);
    EXPECT_EQ(listed, readable);

    fresh.setSearchText(QStringLiteral("메모 M00"));
    fresh.submitSearch();
    EXPECT_TRUE(test::processEventsUntil([&] { return !fresh.isLoading(); }));
    QStringList found = readable;
    found.removeIf([](const QString &id) { return !id.startsWith(QLatin1String("M00")); });
    EXPECT_EQ(fresh.visible().ids(), found);
}

INSTANTIATE_TEST_SUITE_P(Values, LibraryModelUndecodableTest,
                         ::testing::ValuesIn(quorlin::test::undecodableValues), quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::ui::library
