#include "palettefixtures.h"

#include "platform/workpool.h"
#include "support/eventpolls.h"
#include "support/manualdelayedcalls.h"
#include "ui/palette/palettemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <future>

namespace quorlin::ui::palette {
namespace {

using test::snapshotOf;

QStringList ids(const PaletteModel &model)
{
    QStringList made;
    for (const PaletteItem &item : model.items())
        made.append(item.id);
    return made;
}

QStringList titles(const QList<PaletteItem> &items)
{
    QStringList made;
    for (const PaletteItem &item : items)
        made.append(item.title);
    return made;
}

// The palette over a store holding data as its snapshot.
class PaletteModelTest : public ::testing::Test {
protected:
    std::unique_ptr<PaletteModel> model(const PaletteIndexStore::Snapshot &data, QString query = {})
    {
        m_data = data;
        m_store = std::make_unique<PaletteIndexStore>(m_calls);
        PaletteIndexStore::Reads reads;
        reads.wikis = [this] { return std::optional(m_data.wikis); };
        reads.sources = [this](int limit) {
            // The wider partial and the full build's reads wait while a test holds them.
            if (limit > PaletteIndexStore::partialMemoLimit)
                m_fullReads.wait();
            return std::optional(quorlin::ui::palette::test::memoRowsOf(m_data).mid(0, limit));
        };
        reads.conversations = [this] { return std::optional(m_data.conversations); };
        PaletteModel::Setup setup;
        setup.store = m_store.get();
        setup.reads = reads;
        setup.calls = &m_calls;
        setup.initialQuery = std::move(query);
        setup.recordOpen = [this] { ++m_opens; };
        auto made = std::make_unique<PaletteModel>(std::move(setup));
        m_tester = std::make_unique<QAbstractItemModelTester>(
            made.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        made->appear();
        // The palette shows at once; the store's first rows come from its worker.
        EXPECT_TRUE(quorlin::test::processEventsUntil([this] { return m_store->partial() || m_store->snapshot(); }));
        return made;
    }
    // Holds the store's full reads until the returned promise is set.
    std::promise<void> holdFullReads()
    {
        std::promise<void> release;
        m_fullReads = release.get_future().share();
        return release;
    }
    void TearDown() override
    {
        // The store's build runs on the global pool and reads m_data: it ends before the fixture.
        platform::workPool().waitForDone();
    }
    void waitForBuild()
    {
        QSignalSpy spy(m_store.get(), &PaletteIndexStore::generationChanged);
        if (m_store->isBuilding())
            spy.wait(5000);
    }

    quorlin::test::ManualDelayedCalls m_calls;
    std::shared_future<void> m_fullReads = [] {
        std::promise<void> open;
        open.set_value();
        return open.get_future().share();
    }();
    PaletteIndexStore::Snapshot m_data;
    std::unique_ptr<PaletteIndexStore> m_store;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    int m_opens = 0;
};

TEST_F(PaletteModelTest, EmptyQueryShowsFiveOfEachGroupAndEveryCommand)
{
    std::promise<void> release = holdFullReads();
    auto palette = model(snapshotOf(8, 30, 12));
    EXPECT_EQ(m_opens, 1);
    // Opened before the first build: the partial snapshot at once.
    EXPECT_TRUE(palette->data().isPartial);
    ASSERT_EQ(palette->groups().size(), 4);
    EXPECT_EQ(palette->groups()[0].group, PaletteGroup::wiki);
    EXPECT_EQ(palette->groups()[3].group, PaletteGroup::command);
    EXPECT_EQ(palette->rowCount(), 22);
    EXPECT_EQ(titles(palette->groups()[1].items),
              (QStringList{"메모 0", "메모 1", "메모 2", "메모 3", "메모 4"}));
    EXPECT_EQ(titles(palette->groups()[3].items),
              (QStringList{"새 대화", "새 메모", "전체 메모", "오늘 메모", "전체 위키", "전체 대화", "설정"}));
    EXPECT_EQ(palette->highlighted(), 0);
    // Headers on the first row of each group only.
    EXPECT_EQ(palette->index(0).data(PaletteModel::GroupHeaderRole).toString(), QStringLiteral("위키"));
    EXPECT_FALSE(palette->index(1).data(PaletteModel::GroupHeaderRole).isValid());
    EXPECT_EQ(palette->index(5).data(PaletteModel::GroupHeaderRole).toString(), QStringLiteral("메모"));
    EXPECT_EQ(palette->index(15).data(PaletteModel::GroupHeaderRole).toString(), QStringLiteral("명령"));

    // The full snapshot replaces the partial one when the build ends.
    release.set_value();
    waitForBuild();
    EXPECT_FALSE(palette->data().isPartial);
}

TEST_F(PaletteModelTest, GroupsFollowTheQuery)
{
    auto data = snapshotOf(2, 0, 0);
    data.wikis[0].memberCount = 1200;
    auto palette = model(data);
    EXPECT_EQ(ids(*palette).mid(0, 2), (QStringList{"wiki:w0", "wiki:w1"}));
    EXPECT_EQ(palette->items()[0].meta, QStringLiteral("메모 1200개"));
    EXPECT_EQ(palette->items()[1].meta, QStringLiteral("메모 0개"));
    EXPECT_EQ(palette->groups().size(), 2); // wiki and command only

    const struct {
        const char *name;
        QString query;
        QStringList expected;
    } cases[] = {
        {"new", QStringLiteral("새"), {"cmd:newChat", "cmd:newNote"}},
        {"raw value is not a title", QStringLiteral("settings"), {}},
        {"wiki title", QStringLiteral("위키 1"), {"wiki:w1"}},
        {"trimmed", QStringLiteral("  위키 1 "), {"wiki:w1"}},
    };
    for (const auto &c : cases) {
        palette->setQuery(c.query);
        m_calls.advance(PaletteModel::settleDelay);
        EXPECT_EQ(ids(*palette), c.expected) << c.name;
    }
    // A memo keeps its application as the meta; none without one.
    auto withApp = snapshotOf(0, 2, 0);
    withApp.sources[0].application = QStringLiteral("Firefox");
    const auto groups = buildPaletteGroups(QString(), withApp, 5);
    EXPECT_EQ(groups[0].items[0].meta, QStringLiteral("Firefox"));
    EXPECT_FALSE(groups[0].items[1].meta.has_value());
}

TEST_F(PaletteModelTest, TypingSettlesAfterTwoHundredMillisecondsAndReturnTakesTheFullText)
{
    auto palette = model(snapshotOf(3, 3, 3));
    waitForBuild();
    QSignalSpy chosen(palette.get(), &PaletteModel::chosen);
    palette->moveHighlight(1);
    palette->setQuery(QStringLiteral("위"));
    m_calls.advance(std::chrono::milliseconds(199));
    EXPECT_EQ(palette->rowCount(), 3 + 3 + 3 + 7); // not settled yet
    palette->setQuery(QStringLiteral("위키 2"));
    // Return before the settle: the first result of the full text, not the highlighted row.
    palette->activateHighlighted();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].value<PaletteItem>().id, QStringLiteral("wiki:w2"));
    EXPECT_FALSE(palette->isSettling());

    // Spaces only: at once, without the wait.
    palette->setQuery(QStringLiteral("   "));
    EXPECT_FALSE(palette->isSettling());
    EXPECT_EQ(palette->rowCount(), 16);
}

TEST_F(PaletteModelTest, KeysWrapAndDoNothingOnAnEmptyList)
{
    auto palette = model(snapshotOf(1, 1, 0));
    QSignalSpy moved(palette.get(), &PaletteModel::highlightChanged);
    palette->moveHighlight(-1);
    EXPECT_EQ(palette->highlighted(), palette->rowCount() - 1);
    EXPECT_TRUE(moved.last()[1].toBool()); // scrolls
    palette->moveHighlight(1);
    EXPECT_EQ(palette->highlighted(), 0);

    // The pointer: the first event only records where it rests; a real move highlights
    // without scrolling.
    palette->hover(3, QPoint(10, 40));
    EXPECT_EQ(palette->highlighted(), 0);
    palette->hover(3, QPoint(10, 40));
    EXPECT_EQ(palette->highlighted(), 0);
    palette->hover(3, QPoint(11, 41));
    EXPECT_EQ(palette->highlighted(), 3);
    EXPECT_FALSE(moved.last()[1].toBool());
    palette->moveHighlight(1);
    EXPECT_EQ(palette->highlighted(), 4);
    EXPECT_TRUE(moved.last()[1].toBool());

    palette->setQuery(QStringLiteral("없는 말"));
    m_calls.advance(PaletteModel::settleDelay);
    EXPECT_EQ(palette->rowCount(), 0);
    QSignalSpy chosen(palette.get(), &PaletteModel::chosen);
    const int signals = static_cast<int>(moved.count());
    palette->moveHighlight(1);
    palette->moveHighlight(-1);
    palette->activateHighlighted();
    EXPECT_EQ(moved.count(), signals);
    EXPECT_EQ(chosen.count(), 0);
}

TEST_F(PaletteModelTest, NewGenerationKeepsTheHighlightWithinTheRows)
{
    auto palette = model(snapshotOf(5, 5, 5));
    waitForBuild();
    // Five pages and "전체 위키"; the fifth row highlighted.
    palette->setQuery(QStringLiteral("위키"));
    m_calls.advance(PaletteModel::settleDelay);
    for (int i = 0; i < 4; ++i)
        palette->moveHighlight(1);
    EXPECT_EQ(palette->highlighted(), 4);
    // The library shrinks to three pages: the highlight stays within the four rows left.
    m_data = snapshotOf(3, 0, 0);
    m_store->rebuild();
    waitForBuild();
    EXPECT_EQ(palette->query(), QStringLiteral("위키"));
    EXPECT_EQ(palette->rowCount(), 4); // three pages and "전체 위키"
    EXPECT_EQ(palette->highlighted(), 3);
}

// A new index while a typed query waits to settle: the settle searches it, once.
TEST_F(PaletteModelTest, ANewGenerationDuringTypingIsSearchedOnceBySettling)
{
    auto palette = model(snapshotOf(3, 3, 3));
    waitForBuild();
    palette->setQuery(QStringLiteral("위키"));
    m_data = snapshotOf(5, 0, 0);
    m_store->rebuild();
    QSignalSpy resets(palette.get(), &QAbstractItemModel::modelReset);
    waitForBuild();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(palette->isSettling());

    m_calls.advance(PaletteModel::settleDelay);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(palette->rowCount(), 6); // five pages and "전체 위키"
    EXPECT_EQ(palette->highlighted(), 0);
}

// Return on a typed word before the whole index is in opens the first row of what was typed: at
// once when there is one (also one the Return itself made by settling the word), else the first
// one found as soon as a snapshot holds it; typing meanwhile drops the choice, and a row picked
// with the keys opens at once.
TEST_F(PaletteModelTest, ReturnBeforeTheIndexIsInOpensTheRowTheWordFinds)
{
    QList<storage::Source> memos;
    for (int i = 0; i < 80; ++i)
        memos.append(test::memo(QStringLiteral("m%1").arg(i), QStringLiteral("메모 %1").arg(i),
                                QStringLiteral("평범한 기록")));
    memos[70].title = QStringLiteral("기차표 예매"); // past the partial snapshot's 50
    memos[3].content = QStringLiteral("기차 시간을 적어 두었다");
    const auto data = PaletteIndexStore::buildEntries({}, memos, {});
    const struct {
        const char *name;
        QString query;
        bool settleFirst;  // Return after the typed word settled
        int moveBy;        // rows moved with the keys before Return
        QString typeAfter; // typed after Return, before the index
        bool chosenAtOnce;
        QString expected;  // the row chosen in the end; none: nothing
    } cases[] = {
        {"title found past the newest", QStringLiteral("기차"), false, 0, {}, false, QStringLiteral("memo:m70")},
        {"after the settle too", QStringLiteral("기차"), true, 0, {}, false, QStringLiteral("memo:m70")},
        {"a title among the newest", QStringLiteral("메모 4"), false, 0, {}, true, QStringLiteral("memo:m4")},
        {"found nowhere", QStringLiteral("없는 말"), false, 0, {}, false, {}},
        {"typing after Return drops it", QStringLiteral("기차"), false, 0, QStringLiteral("기차표 취소"), false, {}},
        {"a row picked with the keys", QStringLiteral("메모 1"), true, 1, {}, true, QStringLiteral("memo:m10")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::promise<void> release = holdFullReads();
        auto palette = model(data);
        QSignalSpy chosen(palette.get(), &PaletteModel::chosen);
        palette->setQuery(c.query);
        if (c.settleFirst)
            m_calls.advance(PaletteModel::settleDelay);
        palette->moveHighlight(c.moveBy);
        palette->activateHighlighted();
        EXPECT_EQ(chosen.count(), c.chosenAtOnce ? 1 : 0);
        EXPECT_EQ(palette->choosesWhenIndexed(), !c.chosenAtOnce);
        if (!c.typeAfter.isEmpty())
            palette->setQuery(c.typeAfter);
        release.set_value();
        waitForBuild();
        EXPECT_FALSE(palette->data().isPartial);
        EXPECT_FALSE(palette->choosesWhenIndexed());
        if (c.expected.isEmpty()) {
            EXPECT_EQ(chosen.count(), 0);
        } else {
            ASSERT_EQ(chosen.count(), 1);
            EXPECT_EQ(chosen[0][0].value<PaletteItem>().id, c.expected);
        }
        platform::workPool().waitForDone();
    }
}

} // namespace
} // namespace quorlin::ui::palette
