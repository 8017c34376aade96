#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/storedchanges.h"
#include "platform/workpool.h"
#include "support/casenames.h"
#include "support/eventpolls.h"
#include "support/heldqueue.h"
#include "support/modelranges.h"
#include "ui/sidebar/sidebarmemomodel.h"

#include "sidebarfixture.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <ostream>

namespace quorlin::ui::sidebar::test {
namespace {

using storage::ProcessingStatus;
using storage::Source;
using workspace::SortOrder;
using quorlin::test::ranges;
using quorlin::test::rowTexts;
using quorlin::test::settleModel;

// The memo tree's model over a real database: reads run on a worker thread, and one stored change
// reaches the views as the one range it touched, checked throughout by QAbstractItemModelTester;
// after any change the model holds what a fresh reload reads.
class MemoModelTest : public SidebarFixture {
protected:
    // The folders the tests file memos into are open unless told otherwise.
    std::unique_ptr<SidebarMemoModel> makeModel(SortOrder order, int pageSize = 1000,
                                                const QSet<QString> &open = {QStringLiteral("업무"),
                                                                             QStringLiteral("업무/회의")})
    {
        SidebarMemoModel::Setup setup;
        setup.pageSize = pageSize;
        const SidebarServices &made = services();
        setup.reads.memos = [this, read = made.readMemos](const auto &work) {
            m_readOnGuiThread |= QThread::currentThread() == qApp->thread();
            ++m_memoTurns;
            // Counts the statements the model's work runs.
            return read([this, &work](storage::SqlConnection &db) {
                sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &countMemoModelStatement, &m_statements);
                work(db);
                sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
            });
        };
        setup.reads.rows = [this, read = made.readMemoRows](const QStringList &ids,
                                                            const QStringList &excluded) {
            m_readOnGuiThread |= QThread::currentThread() == qApp->thread();
            m_rowReads += ids.size();
            return read(ids, excluded);
        };
        setup.hiddenIds = [this] { return state().undoableDeletion().pendingMemoIds(); };
        setup.calls = &m_calls;
        setup.order = order;
        auto model = std::make_unique<SidebarMemoModel>(std::move(setup));
        model->setOpenFolders(open);
        model->follow(platform::StoredChanges::instance());
        return model;
    }
    static QStringList filedTitles(const SidebarMemoModel &model, const QString &folder)
    {
        QStringList found;
        for (const Source &memo : model.filed().value(folder))
            found.append(memo.displayTitle());
        return found;
    }
    void store(const Source &memo)
    {
        ASSERT_TRUE(state().sourceRepository().dbQueue().write([&](storage::SqlConnection &db) {
            memo.save(db);
        }).ok());
    }

    static int countMemoModelStatement(unsigned, void *context, void *, void *)
    {
        ++*static_cast<std::atomic<int> *>(context);
        return 0;
    }

    bool m_readOnGuiThread = false;
    std::atomic<int> m_memoTurns = 0; // turns the model took of the database
    int m_rowReads = 0;
    std::atomic<int> m_statements = 0;
};

TEST_F(MemoModelTest, ReadsOffTheGuiThreadAndLoadsAsOneInsertion)
{
    makeFolders(state(), {QStringLiteral("업무"), QStringLiteral("업무/회의")});
    addMemo(state(), QStringLiteral("회의록"), QStringLiteral("업무/회의"), ProcessingStatus::completed, 5);
    addMemo(state(), QStringLiteral("업무 메모"), QStringLiteral("업무"), ProcessingStatus::completed, 4);
    for (int i = 0; i < 3; ++i)
        addMemo(state(), QStringLiteral("메모 %1").arg(i), std::nullopt, ProcessingStatus::completed, i);
    auto model = makeModel(SortOrder::captured);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    {
        // The database held, the worker's read cannot end before the check below.
        quorlin::test::HeldDatabaseQueue held(state().sourceRepository().dbQueue());
        model->reload();
        // Nothing is read on the GUI thread: the rows come when the worker is done.
        EXPECT_EQ(model->rowCount(), 0);
        EXPECT_FALSE(held.outlastedTheLimit());
    }
    settleModel(*model);
    EXPECT_FALSE(m_readOnGuiThread);
    EXPECT_EQ(ranges(inserted), QStringList{QStringLiteral("0-2")});
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(rowTexts(*model), (QStringList{QStringLiteral("메모 0"), QStringLiteral("메모 1"), QStringLiteral("메모 2")}));
    EXPECT_EQ(model->folderTotals().value(QStringLiteral("업무")), 2);
    EXPECT_EQ(model->folderTotals().value(QStringLiteral("업무/회의")), 1);
    EXPECT_EQ(model->folderOf(model->filed().value(QStringLiteral("업무")).value(0).id), QStringLiteral("업무"));
}

struct SingleChangeCase {
    const char *name;
    SortOrder order;
    // What is stored: the memos in no folder are 가 (30 minutes old), 나 (20), 다 (10).
    enum Change { addNewest, addOldest, retitleInPlace, retitleToTop, fileIntoFolder, deleteRow } change;
    QStringList inserted, removed, changed;
    QStringList titlesAfter;
    friend void PrintTo(const SingleChangeCase &c, std::ostream *out) { *out << c.name; }
};

class MemoModelChangeTest : public MemoModelTest, public ::testing::WithParamInterface<SingleChangeCase> {};

// One memo saved, renamed, filed or deleted: only its row moves, read alone, never a reload.
TEST_P(MemoModelChangeTest, ASingleStoredChangeTouchesOnlyItsRow)
{
    const SingleChangeCase &c = GetParam();
    makeFolders(state(), {QStringLiteral("업무")});
    const Source oldest = addMemo(state(), QStringLiteral("가"), std::nullopt, ProcessingStatus::completed, 30);
    const Source middle = addMemo(state(), QStringLiteral("나"), std::nullopt, ProcessingStatus::completed, 20);
    const Source newest = addMemo(state(), QStringLiteral("다"), std::nullopt, ProcessingStatus::completed, 10);
    // The folder notices of the set-up are delivered before the model listens.
    takeEvents();
    auto model = makeModel(c.order);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    model->reload();
    settleModel(*model);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy filed(model.get(), &SidebarMemoModel::filedChanged);
    m_reads = 0;

    QString id;
    QString notice = events::sourceSaved;
    switch (c.change) {
    case SingleChangeCase::addNewest:
        id = addMemo(state(), QStringLiteral("라"), std::nullopt, ProcessingStatus::completed, 0).id;
        break;
    case SingleChangeCase::addOldest:
        id = addMemo(state(), QStringLiteral("마"), std::nullopt, ProcessingStatus::completed, 40).id;
        break;
    case SingleChangeCase::retitleInPlace:
    case SingleChangeCase::retitleToTop: {
        Source renamed = c.change == SingleChangeCase::retitleInPlace ? middle : newest;
        renamed.title = c.change == SingleChangeCase::retitleInPlace ? QStringLiteral("나나")
                                                                      : QStringLiteral("0 처음");
        store(renamed);
        id = renamed.id;
        notice = events::sourceRenamed;
        break;
    }
    case SingleChangeCase::fileIntoFolder: {
        Source moved = middle;
        moved.folder = QStringLiteral("업무");
        store(moved);
        id = moved.id;
        break;
    }
    case SingleChangeCase::deleteRow:
        ASSERT_TRUE(state().sourceRepository().dbQueue().write([&](storage::SqlConnection &db) {
            storage::SourceRepository::deleteRow(db, middle.id);
        }).ok());
        id = middle.id;
        notice = events::sourceDeleted;
        break;
    }
    platform::EventBus::instance().post(notice, {{events::keys::id, id}});
    takeEvents();
    m_calls.advance(SidebarMemoModel::Setup().delay);
    settleModel(*model);

    EXPECT_EQ(m_reads, 0); // no reload
    EXPECT_EQ(m_rowReads, 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(ranges(inserted), c.inserted);
    EXPECT_EQ(ranges(removed), c.removed);
    EXPECT_EQ(ranges(changed, true), c.changed);
    EXPECT_EQ(rowTexts(*model), c.titlesAfter);
    EXPECT_EQ(filed.count(), c.change == SingleChangeCase::fileIntoFolder ? 1 : 0);

    // What a fresh reload reads, the change applied in place holds too.
    auto fresh = makeModel(c.order);
    fresh->reload();
    settleModel(*fresh);
    EXPECT_EQ(rowTexts(*fresh), rowTexts(*model));
    EXPECT_EQ(filedTitles(*fresh, QStringLiteral("업무")), filedTitles(*model, QStringLiteral("업무")));
    EXPECT_EQ(fresh->folderTotals(), model->folderTotals());
}

const QStringList none;
const SingleChangeCase singleChangeCases[] = {
    {"SavedNewestGoesOnTop", SortOrder::captured, SingleChangeCase::addNewest, {"0-0"}, none, none,
     {"라", "다", "나", "가"}},
    {"SavedOldestGoesLast", SortOrder::captured, SingleChangeCase::addOldest, {"3-3"}, none, none,
     {"다", "나", "가", "마"}},
    {"RenamedInPlaceChangesItsRow", SortOrder::title, SingleChangeCase::retitleInPlace, none, none,
     {"1-1"}, {"가", "나나", "다"}},
    {"RenamedAheadMovesItsRow", SortOrder::title, SingleChangeCase::retitleToTop, {"0-0"}, {"2-2"},
     none, {"0 처음", "가", "나"}},
    {"RenamedAheadKeepsItsPlaceByCapture", SortOrder::captured, SingleChangeCase::retitleToTop, none,
     none, {"0-0"}, {"0 처음", "나", "가"}},
    {"FiledLeavesTheRootRows", SortOrder::captured, SingleChangeCase::fileIntoFolder, none, {"1-1"},
     none, {"다", "가"}},
    {"DeletedLeaves", SortOrder::captured, SingleChangeCase::deleteRow, none, {"1-1"}, none,
     {"다", "가"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MemoModelChangeTest, ::testing::ValuesIn(singleChangeCases),
                         quorlin::test::CaseNames());

struct PagingCase {
    const char *name;
    SortOrder order;
    // The ranges that bring the rest, 20 rows a page (the title order walks to the end at once).
    QStringList restInserted;
    friend void PrintTo(const PagingCase &c, std::ostream *out) { *out << c.name; }
};

class MemoModelPagingTest : public MemoModelTest, public ::testing::WithParamInterface<PagingCase> {};

// The model holds the first rows the tree shows and the count; the rest comes a page at a time
// in the order a whole read sorts, and goes again when fewer are wanted.
TEST_P(MemoModelPagingTest, HoldsTheFirstPageAndTheCountThenReadsTheRestByPages)
{
    const PagingCase &c = GetParam();
    makeFolders(state(), {QStringLiteral("업무")});
    addMemo(state(), QStringLiteral("업무 메모"), QStringLiteral("업무"), ProcessingStatus::completed, 3);
    for (int i = 0; i < 50; ++i) {
        // Titles and changes out of capture order, numbers compared by value ("메모 2" < "메모 10").
        Source memo = addMemo(state(), QStringLiteral("메모 %1").arg((i * 7) % 50), std::nullopt,
                              ProcessingStatus::completed, i + 1);
        if (i % 3 == 0) {
            memo.markdownUpdatedAt = memo.capturedAt.addSecs(60 * (i + 5));
            store(memo);
        }
    }
    const auto whole = state().sourceRepository().dbQueue().read(
        [](storage::SqlConnection &db) { return storage::SourceRepository::fetchUnfiledListRows(db); });
    ASSERT_TRUE(whole.ok());
    QList<Source> expected = whole.value();
    workspace::sortMemos(expected, c.order);
    QStringList expectedTitles;
    for (const Source &memo : std::as_const(expected))
        expectedTitles.append(memo.displayTitle());
    takeEvents();

    auto model = makeModel(c.order, 20);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    model->reload();
    settleModel(*model);
    EXPECT_EQ(model->rowCount(), 10);
    EXPECT_EQ(model->rootTotal(), 50);
    EXPECT_EQ(rowTexts(*model), expectedTitles.mid(0, 10));
    EXPECT_EQ(model->folderTotals().value(QStringLiteral("업무")), 1);

    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    model->setRootWanted(SidebarMemoModel::all);
    settleModel(*model);
    EXPECT_EQ(ranges(inserted), c.restInserted);
    EXPECT_EQ(rowTexts(*model), expectedTitles);
    EXPECT_EQ(model->rootTotal(), 50);

    // A reload with every row shown reads them again a page a turn, so other work takes turns
    // with it: 50 rows of pages of 20 take three turns at least.
    m_memoTurns = 0;
    model->reload();
    settleModel(*model);
    EXPECT_EQ(rowTexts(*model), expectedTitles);
    EXPECT_GE(m_memoTurns.load(), 3);

    model->setRootWanted(10);
    EXPECT_EQ(ranges(removed), QStringList{QStringLiteral("10-49")});
    settleModel(*model);
    EXPECT_EQ(rowTexts(*model), expectedTitles.mid(0, 10));
    EXPECT_TRUE(ranges(inserted).isEmpty());
}

const PagingCase pagingCases[] = {
    {"NewestCapture", SortOrder::captured, {"10-29", "30-49"}},
    {"NewestChange", SortOrder::modified, {"10-29", "30-49"}},
    {"OldestCapture", SortOrder::oldest, {"10-29", "30-49"}},
    {"Title", SortOrder::title, {"10-49"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MemoModelPagingTest, ::testing::ValuesIn(pagingCases),
                         quorlin::test::CaseNames());

// Memos deleted with no notice yet leave the count above what is stored: the reading ends with
// the rows that are there, the short last page among them, and the count follows them.
TEST_F(MemoModelTest, ACountGoneStaleEndsWithTheRowsThere)
{
    QList<Source> stored;
    for (int i = 0; i < 50; ++i)
        stored.append(addMemo(state(), QStringLiteral("메모 %1").arg(i), std::nullopt,
                              ProcessingStatus::completed, i + 1));
    takeEvents();
    auto model = makeModel(SortOrder::captured, 20);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    model->reload();
    settleModel(*model);
    ASSERT_EQ(model->rootTotal(), 50);
    ASSERT_TRUE(state().sourceRepository().dbQueue().write([&](storage::SqlConnection &db) {
        for (int i = 45; i < 50; ++i)
            storage::SourceRepository::deleteRow(db, stored.at(i).id);
    }).ok());
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    model->setRootWanted(SidebarMemoModel::all);
    settleModel(*model);
    EXPECT_EQ(ranges(inserted), (QStringList{QStringLiteral("10-29"), QStringLiteral("30-44")}));
    EXPECT_EQ(model->rootTotal(), 45);
    EXPECT_EQ(rowTexts(*model).last(), QStringLiteral("메모 44"));
}

// Past the first page, each page read costs what it holds: the rows held stay where they are
// rather than all being moved each time the list outgrows its room (a pause as long as the rows
// shown, in the turn of one page). Read as the tree reads them: more rows wanted as the list
// scrolls, or every one at once.
TEST_F(MemoModelTest, PagesPastTheFirstLeaveTheRowsHeldInPlace)
{
    for (int i = 0; i < 300; ++i)
        addMemo(state(), QStringLiteral("메모 %1").arg(i), std::nullopt, ProcessingStatus::completed, i + 1);
    takeEvents();
    for (const int step : {30, int(SidebarMemoModel::all)}) {
        SCOPED_TRACE(step);
        auto model = makeModel(SortOrder::captured, 20);
        model->reload();
        settleModel(*model);
        ASSERT_EQ(model->rowCount(), 10);
        // Where the rows are, and the room they have there, once each page is in: a new room is
        // a move of every row held, unless the allocator happened to grow the old one in place.
        QSet<std::pair<const Source *, qsizetype>> places;
        QObject::connect(model.get(), &QAbstractItemModel::rowsInserted, model.get(), [&places, &model] {
            places.insert({model->rootMemos().constData(), model->rootMemos().capacity()});
        });
        if (step == SidebarMemoModel::all) {
            model->setRootWanted(SidebarMemoModel::all);
            settleModel(*model);
        }
        for (int turns = 0; step != SidebarMemoModel::all && model->rowCount() < 300 && turns < 20; ++turns) {
            model->setRootWanted(model->rowCount() + step);
            settleModel(*model);
        }
        EXPECT_EQ(model->rowCount(), 300);
        EXPECT_EQ(places.size(), 1);
    }
}

// Capture times stored in whole seconds (older rows, the CURRENT_TIMESTAMP default), two memos a
// second, some beside the same second written with milliseconds: read two rows a page in each
// order the database pages by, the tree holds every memo once, in the order a whole read sorts
// (ties by id), and counts the rows it gets. Memos that change keep their place among those of
// their second, so the pages after them still come.
TEST_F(MemoModelTest, TimesStoredInWholeSecondsArePagedEachOnce)
{
    storage::DatabaseQueue &queue = state().sourceRepository().dbQueue();
    const auto exec = [&queue](const QString &sql, const QVariantList &args) {
        ASSERT_TRUE(queue.write([&](storage::SqlConnection &db) { db.execute(sql, args); }).ok());
    };
    QStringList ids;
    for (int i = 0; i < 14; ++i) {
        const Source memo = addMemo(state(), QStringLiteral("메모 %1").arg(i));
        const QString second = QStringLiteral("2026-03-01 12:00:%1").arg(i / 2, 2, 10, QLatin1Char('0'));
        exec(QStringLiteral("UPDATE source SET captured_at = ? WHERE id = ?"),
             {i % 4 == 3 ? second + QStringLiteral(".000") : second, memo.id});
        ids.append(memo.id);
    }
    takeEvents();
    const auto sorted = [&queue](const char *direction) {
        const auto rows = queue.read([&](storage::SqlConnection &db) {
            return db.queryAll(QStringLiteral("SELECT title FROM source ORDER BY captured_at %1, id %1")
                                   .arg(QLatin1String(direction)));
        });
        QStringList titles;
        for (const QVariantMap &row : rows.valueOr({}))
            titles.append(row.value(QStringLiteral("title")).toString());
        return titles;
    };
    const struct {
        const char *name;
        SortOrder order;
        const char *direction;
    } orders[] = {
        {"newest capture", SortOrder::captured, "DESC"},
        {"oldest capture", SortOrder::oldest, "ASC"},
        {"newest change", SortOrder::modified, "DESC"},
    };
    for (const auto &order : orders) {
        SCOPED_TRACE(order.name);
        auto model = makeModel(order.order, 2);
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        model->reload();
        settleModel(*model);
        EXPECT_EQ(model->rootTotal(), 14);
        EXPECT_EQ(rowTexts(*model), sorted(order.direction).mid(0, 10));
        // The last row held and one inside the rows change, their times as stored.
        for (const int row : {9, 4}) {
            const QString id = model->rootMemos().at(row).id;
            exec(QStringLiteral("UPDATE source SET title = title || '′' WHERE id = ?"), {id});
            platform::EventBus::instance().post(events::sourceSaved, {{events::keys::id, id}});
        }
        takeEvents();
        m_calls.advance(SidebarMemoModel::Setup().delay);
        settleModel(*model);
        model->setRootWanted(SidebarMemoModel::all);
        settleModel(*model);
        EXPECT_EQ(rowTexts(*model), sorted(order.direction));
        EXPECT_EQ(model->rootTotal(), 14);
        exec(QStringLiteral("UPDATE source SET title = replace(title, '′', '')"), {});
    }
}

// A memo saved below the rows held is only counted: its place is known when its page is read.
TEST_F(MemoModelTest, AMemoSavedBelowTheRowsHeldOnlyChangesTheCount)
{
    for (int i = 0; i < 12; ++i)
        addMemo(state(), QStringLiteral("메모 %1").arg(i), std::nullopt, ProcessingStatus::completed, i + 1);
    takeEvents();
    auto model = makeModel(SortOrder::captured);
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    model->reload();
    settleModel(*model);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy counted(model.get(), &SidebarMemoModel::rootTotalChanged);
    const Source oldest = addMemo(state(), QStringLiteral("가장 오래된"), std::nullopt,
                                  ProcessingStatus::completed, 100);
    platform::EventBus::instance().post(events::sourceSaved, {{events::keys::id, oldest.id}});
    takeEvents();
    m_calls.advance(SidebarMemoModel::Setup().delay);
    settleModel(*model);
    EXPECT_TRUE(ranges(inserted).isEmpty());
    EXPECT_EQ(counted.count(), 1);
    EXPECT_EQ(model->rootTotal(), 13);
    EXPECT_EQ(model->rowCount(), 10);
    EXPECT_FALSE(model->memo(oldest.id));
}

// A model destroyed while its read waits for a busy database neither waits for the database
// nor, once it is free, reads anything.
TEST_F(MemoModelTest, GoesWithoutWaitingForItsReadWhichThenReadsNothing)
{
    for (int i = 0; i < 3; ++i)
        addMemo(state(), QStringLiteral("메모 %1").arg(i));
    auto model = makeModel(SortOrder::captured);
    {
        quorlin::test::HeldDatabaseQueue held(state().sourceRepository().dbQueue());
        model->reload();
        ASSERT_TRUE(model->isReading());
        model.reset();
        // Had the model waited for its read, the hold would have ended by its limit.
        EXPECT_FALSE(held.outlastedTheLimit());
    }
    platform::workPool().waitForDone();
    EXPECT_EQ(m_statements.load(), 0);
}

// Folders: every folder's count comes with the first read, with its ancestors counted, while only
// the open folders' memos are read; opening a folder reads its memos off the GUI thread and
// closing it lets them go.
TEST_F(MemoModelTest, CountsEveryFolderButReadsOnlyTheOpenOnes)
{
    makeFolders(state(), {QStringLiteral("업무"), QStringLiteral("업무/회의"), QStringLiteral("개인")});
    for (int i = 0; i < 5; ++i)
        addMemo(state(), QStringLiteral("업무 %1").arg(i), QStringLiteral("업무"), ProcessingStatus::completed, i);
    for (int i = 0; i < 3; ++i)
        addMemo(state(), QStringLiteral("회의 %1").arg(i), QStringLiteral("업무/회의"), ProcessingStatus::completed, i);
    for (int i = 0; i < 4; ++i)
        addMemo(state(), QStringLiteral("개인 %1").arg(i), QStringLiteral("개인"), ProcessingStatus::completed, i);
    addMemo(state(), QStringLiteral("밖"));
    takeEvents();
    auto model = makeModel(SortOrder::captured, 1000, {});
    m_reads = 0;
    model->reload();
    settleModel(*model);
    EXPECT_EQ(m_reads, 1); // counts, folders and the first page in one turn of the database
    EXPECT_TRUE(model->filed().isEmpty());
    const QHash<QString, int> totals{{QStringLiteral("업무"), 8}, {QStringLiteral("업무/회의"), 3},
                                     {QStringLiteral("개인"), 4}};
    EXPECT_EQ(model->folderTotals(), totals);
    EXPECT_EQ(rowTexts(*model), QStringList{QStringLiteral("밖")});

    QSignalSpy filed(model.get(), &SidebarMemoModel::filedChanged);
    model->setOpenFolders({QStringLiteral("개인")});
    settleModel(*model);
    EXPECT_FALSE(m_readOnGuiThread);
    EXPECT_EQ(filed.count(), 1);
    EXPECT_EQ(filedTitles(*model, QStringLiteral("개인")),
              (QStringList{QStringLiteral("개인 0"), QStringLiteral("개인 1"), QStringLiteral("개인 2"),
                           QStringLiteral("개인 3")}));
    EXPECT_EQ(model->filed().size(), 1);
    const QString someone = model->filed().value(QStringLiteral("개인")).first().id;
    EXPECT_EQ(model->folderOf(someone), QStringLiteral("개인"));

    model->setOpenFolders({QStringLiteral("업무/회의")});
    EXPECT_FALSE(model->filed().contains(QStringLiteral("개인")));
    EXPECT_FALSE(model->folderOf(someone));
    settleModel(*model);
    EXPECT_EQ(filedTitles(*model, QStringLiteral("업무/회의")).size(), 3);
    EXPECT_EQ(model->folderTotals(), totals);
}

struct ClosedFolderCase {
    const char *name;
    enum Change { fileRootMemo, deleteFiled, moveBetweenFolders } change;
    QHash<QString, int> totalsAfter;
    int rootRowsAfter;
    friend void PrintTo(const ClosedFolderCase &c, std::ostream *out) { *out << c.name; }
};

class MemoModelClosedFolderTest : public MemoModelTest,
                                  public ::testing::WithParamInterface<ClosedFolderCase> {};

// A change that touches a closed folder keeps every count right without holding its memos and
// without a reload.
TEST_P(MemoModelClosedFolderTest, ChangesInClosedFoldersKeepTheCounts)
{
    const ClosedFolderCase &c = GetParam();
    makeFolders(state(), {QStringLiteral("업무"), QStringLiteral("업무/회의"), QStringLiteral("개인")});
    const Source meeting = addMemo(state(), QStringLiteral("회의"), QStringLiteral("업무/회의"),
                                   ProcessingStatus::completed, 3);
    addMemo(state(), QStringLiteral("개인"), QStringLiteral("개인"), ProcessingStatus::completed, 2);
    const Source loose = addMemo(state(), QStringLiteral("밖"), std::nullopt, ProcessingStatus::completed, 1);
    takeEvents();
    auto model = makeModel(SortOrder::captured, 1000, {});
    model->reload();
    settleModel(*model);
    m_reads = 0;

    QString id;
    QString notice = events::sourceSaved;
    switch (c.change) {
    case ClosedFolderCase::fileRootMemo: {
        Source moved = loose;
        moved.folder = QStringLiteral("업무/회의");
        store(moved);
        id = moved.id;
        break;
    }
    case ClosedFolderCase::deleteFiled:
        ASSERT_TRUE(state().sourceRepository().dbQueue().write([&](storage::SqlConnection &db) {
            storage::SourceRepository::deleteRow(db, meeting.id);
        }).ok());
        id = meeting.id;
        notice = events::sourceDeleted;
        break;
    case ClosedFolderCase::moveBetweenFolders: {
        Source moved = meeting;
        moved.folder = QStringLiteral("개인");
        store(moved);
        id = moved.id;
        break;
    }
    }
    platform::EventBus::instance().post(notice, {{events::keys::id, id}});
    takeEvents();
    m_calls.advance(SidebarMemoModel::Setup().delay);
    settleModel(*model);
    EXPECT_EQ(m_reads, 0); // no reload
    EXPECT_EQ(model->folderTotals(), c.totalsAfter);
    EXPECT_TRUE(model->filed().isEmpty());
    EXPECT_EQ(model->rowCount(), c.rootRowsAfter);

    auto fresh = makeModel(SortOrder::captured, 1000, {});
    fresh->reload();
    settleModel(*fresh);
    EXPECT_EQ(fresh->folderTotals(), model->folderTotals());
}

const ClosedFolderCase closedFolderCases[] = {
    {"FiledIntoAClosedFolder", ClosedFolderCase::fileRootMemo,
     {{"업무", 2}, {"업무/회의", 2}, {"개인", 1}}, 0},
    {"DeletedFromAClosedFolder", ClosedFolderCase::deleteFiled, {{"개인", 1}}, 1},
    {"MovedBetweenClosedFolders", ClosedFolderCase::moveBetweenFolders, {{"개인", 2}}, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, MemoModelClosedFolderTest, ::testing::ValuesIn(closedFolderCases),
                         quorlin::test::CaseNames());

class MemoModelBadRowTest : public MemoModelTest,
                            public ::testing::WithParamInterface<quorlin::test::UndecodableValue> {
protected:
    // count memos in no folder, a minute apart, newest first; those from first to last (within
    // that order) get the case's bad value. Returns the titles of the others, in order.
    QStringList addSpoiled(int count, int first, int last)
    {
        QStringList good;
        QStringList bad;
        for (int i = 0; i < count; ++i) {
            const Source memo = addMemo(state(), QStringLiteral("메모 %1").arg(i), std::nullopt,
                                        ProcessingStatus::completed, i + 1);
            if (i >= first && i <= last)
                bad.append(memo.id);
            else
                good.append(memo.displayTitle());
        }
        spoil(GetParam(), bad);
        takeEvents();
        return good;
    }
    // A model of pages of pageSize in capture order, watched by a tester, after its first reload.
    SidebarMemoModel &loadedModel(int pageSize)
    {
        m_model = makeModel(SortOrder::captured, pageSize);
        m_tester.emplace(m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_model->reload();
        settleModel(*m_model);
        return *m_model;
    }
    void TearDown() override
    {
        m_tester.reset();
        m_model.reset();
        MemoModelTest::TearDown();
    }

    std::unique_ptr<SidebarMemoModel> m_model;
    std::optional<QAbstractItemModelTester> m_tester;
};

// A row that cannot be decoded in the first page neither ends the reading nor hides the memos
// after it: paging goes by the rows the database gave, and every good memo is reached.
TEST_P(MemoModelBadRowTest, AnUndecodableRowDoesNotEndThePaging)
{
    const QStringList good = addSpoiled(50, 3, 3);
    SidebarMemoModel *model = &loadedModel(20);
    EXPECT_EQ(rowTexts(*model), good.mid(0, 10));
    // The count is of the memos it can show, before it has read them all.
    EXPECT_EQ(model->rootTotal(), 49);
    model->setRootWanted(SidebarMemoModel::all);
    settleModel(*model);
    EXPECT_EQ(rowTexts(*model), good);
    EXPECT_EQ(model->rootTotal(), 49);
}

// A run of rows that cannot be decoded longer than a page (a batch of memos of a type a newer
// version stored): the paging goes past it to the good memos after it, which the count took in.
TEST_P(MemoModelBadRowTest, ARunLongerThanAPageDoesNotEndThePaging)
{
    const QStringList good = addSpoiled(60, 12, 36);
    SidebarMemoModel *model = &loadedModel(20);
    EXPECT_EQ(model->rootTotal(), good.size());
    model->setRootWanted(SidebarMemoModel::all);
    settleModel(*model);
    EXPECT_EQ(rowTexts(*model), good);
    EXPECT_EQ(model->rootTotal(), good.size());
}

// The search walks every memo: it finds each good one it matches and none of those it cannot
// decode, however many of them run together.
TEST_P(MemoModelBadRowTest, TheSearchGoesPastUndecodableRows)
{
    const QStringList good = addSpoiled(30, 4, 26);
    SidebarMemoModel *model = &loadedModel(5);
    QSignalSpy found(model, &SidebarMemoModel::searchChanged);
    model->setSearch(QStringLiteral("메모"));
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !found.isEmpty() && !model->isReading(); }));
    QStringList titles;
    for (const Source &memo : model->searchResults())
        titles.append(memo.displayTitle());
    EXPECT_EQ(titles, good);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoModelBadRowTest, ::testing::ValuesIn(quorlin::test::undecodableValues),
                         quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::ui::sidebar::test
