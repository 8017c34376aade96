#include "palettefixtures.h"

#include "app/undoabledeletion.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "support/casenames.h"
#include "support/eventpolls.h"
#include "support/fullsource.h"
#include "support/manualdelayedcalls.h"
#include "support/testdatabase.h"
#include "support/undecodablevalues.h"
#include "storage/conversationrepository.h"
#include "storage/sourcepages.h"
#include "ui/palette/paletteindexstore.h"
#include "ui/palette/paletteitems.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace quorlin::ui::palette {
namespace {

using test::conversation;
using test::memo;
using test::wiki;

TEST(PaletteIndexStoreTest, EntriesJoinTheMemoFieldsThatArePresent)
{
    storage::Source plan = memo(QStringLiteral("a"), QStringLiteral("Plan"), QStringLiteral("first line"));
    plan.userNote = QStringLiteral("mine");
    plan.application = QStringLiteral("Firefox"); // not searched
    storage::Source emptyTitle = memo(QStringLiteral("b"), QString(), QStringLiteral("x"));
    storage::Source bare;
    bare.id = QStringLiteral("c");
    storage::Source every = memo(QStringLiteral("d"), QStringLiteral("T"), QStringLiteral("C"));
    every.summary = QStringLiteral("S");
    every.ocrText = QStringLiteral("O");
    every.transcript = QStringLiteral("R");
    every.userNote = QStringLiteral("U");
    every.windowTitle = QStringLiteral("W");
    const struct {
        const char *name;
        storage::Source source;
        QString body;
    } cases[] = {
        {"absent fields skipped", plan, QStringLiteral("Plan\nfirst line\nmine")},
        {"present empty field keeps its line", emptyTitle, QStringLiteral("\nx")},
        {"nothing present", bare, QString()},
        {"all seven in order", every, QStringLiteral("T\nS\nC\nO\nR\nU\nW")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PaletteIndexStore::sourceBody(c.source), c.body) << c.name;

    const auto snapshot = PaletteIndexStore::buildEntries(
        {wiki(QStringLiteral("w1"), QStringLiteral("Topic")),
         wiki(QStringLiteral("w2"), QStringLiteral("Other"), QStringLiteral("Notes"))},
        {bare}, {conversation(QStringLiteral("c1"), QStringLiteral("Chat"))});
    EXPECT_FALSE(snapshot.isPartial);
    ASSERT_EQ(snapshot.wikiIndex.size(), 2);
    EXPECT_EQ(snapshot.wikiIndex[0].body, QString());
    EXPECT_EQ(snapshot.wikiIndex[1].bodyKey, QStringLiteral("notes"));
    // A memo without any field is still found by its display title.
    ASSERT_EQ(snapshot.sourceIndex.size(), 1);
    EXPECT_EQ(snapshot.sourceIndex[0].title, bare.displayTitle());
    EXPECT_FALSE(snapshot.sourceIndex[0].titleKey.isEmpty());
    EXPECT_EQ(snapshot.conversations.size(), 1);
}

// The snapshot keeps every memo's searched text once, in its entry: the rows it keeps for the
// palette's items carry no bodies, and an item's title and excerpt still come from them.
TEST(PaletteIndexStoreTest, SnapshotMemosKeepNoBodiesButStayFoundAndTitled)
{
    storage::Source untitled = memo(QStringLiteral("a"), QString(), QStringLiteral("회의 내용을 정리했다"));
    untitled.title.reset();
    untitled.application = QStringLiteral("Firefox");
    storage::Source every = memo(QStringLiteral("b"), QStringLiteral("계획"), QStringLiteral("본문"));
    every.summary = QStringLiteral("요약");
    every.ocrText = QStringLiteral("화면 글자 예산");
    every.transcript = QStringLiteral("녹음");
    every.userNote = QStringLiteral("메모");
    const QList<storage::Source> full{untitled, every};
    const auto snapshot = PaletteIndexStore::buildEntries({}, full, {});
    ASSERT_EQ(snapshot.sources.size(), 2);
    for (qsizetype i = 0; i < full.size(); ++i) {
        const storage::Source kept = snapshot.sources[i].source();
        SCOPED_TRACE(kept.id.toStdString());
        EXPECT_TRUE(kept.bodiesOmitted);
        EXPECT_FALSE(kept.content || kept.ocrText || kept.transcript || kept.userNote || kept.summary);
        EXPECT_EQ(kept.id, full[i].id);
        EXPECT_EQ(kept.type, full[i].type);
        EXPECT_EQ(kept.application, full[i].application);
        EXPECT_EQ(snapshot.sourceIndex[i].title, full[i].displayTitle());
        EXPECT_EQ(snapshot.sourceIndex[i].body, PaletteIndexStore::sourceBody(full[i]));
    }
    const struct {
        const char *query;
        QString title;
        bool excerpt;
    } searches[] = {
        {"회의", untitled.displayTitle(), false},
        {"예산", QStringLiteral("계획"), true},
    };
    for (const auto &each : searches) {
        SCOPED_TRACE(each.query);
        const QList<PaletteItemGroup> groups = buildPaletteGroups(QString::fromUtf8(each.query), snapshot, 10);
        ASSERT_FALSE(groups.isEmpty());
        ASSERT_EQ(groups.first().group, PaletteGroup::memo);
        ASSERT_EQ(groups.first().items.size(), 1);
        EXPECT_EQ(groups.first().items.first().title, each.title);
        EXPECT_EQ(groups.first().items.first().snippet.has_value(), each.excerpt);
    }
}

// The snapshot keeps its memos packed; each gives back, field for field, the light row an item
// and the route it opens carry: the row without bodies, summary or head.
TEST(PaletteIndexStoreTest, SnapshotMemosGiveBackTheirLightRowsWhole)
{
    const storage::Source every = quorlin::test::fullyPopulatedSource();
    // Texts that are present but empty, and a gap among the rarely set ones.
    storage::Source some = memo(QStringLiteral("some"), QString());
    some.windowTitle = QString();
    some.folder = QStringLiteral("일");
    some.markdownError = QString();
    storage::Source bare;
    bare.id = QStringLiteral("bare");
    bare.title.reset();
    for (const storage::Source &row : {every, some, bare}) {
        SCOPED_TRACE(row.id.toStdString());
        storage::Source light = row;
        light.bodiesOmitted = true;
        light.hasContent = row.content.has_value();
        for (std::optional<QString> *body : {&light.content, &light.ocrText, &light.transcript,
                                             &light.userNote, &light.summary, &light.bodyHead})
            body->reset();
        const auto snapshot = PaletteIndexStore::buildEntries({}, {row}, {});
        ASSERT_EQ(snapshot.sources.size(), 1);
        EXPECT_EQ(snapshot.sources[0].source(), light);
        EXPECT_EQ(snapshot.sources[0].id, row.id);
    }
}

// Reads that count their calls, can fail, and can be held until the test lets them go.
class StoreTest : public ::testing::Test {
protected:
    static constexpr int memoCount = 60;

    struct Counters {
        std::atomic<int> builds{0};
        std::atomic<int> largestLimit{0};
        std::atomic<bool> failConversations{false};
        std::atomic<bool> hold{false}; // builds wait while it is set
    };

    PaletteIndexStore::Reads reads()
    {
        PaletteIndexStore::Reads made;
        std::shared_ptr<Counters> counters = m_counters;
        made.wikis = [counters]() -> std::optional<QList<storage::Wiki>> {
            ++counters->builds;
            while (counters->hold)
                QThread::msleep(1);
            return QList<storage::Wiki>{wiki(QStringLiteral("w1"), QStringLiteral("Topic"))};
        };
        // Sixty memos, cut to the limit asked for.
        made.sources = [counters](int limit) -> std::optional<QList<storage::Source>> {
            int seen = counters->largestLimit;
            while (limit > seen && !counters->largestLimit.compare_exchange_weak(seen, limit)) {
            }
            QList<storage::Source> memos;
            for (int i = 0; i < std::min(limit, memoCount); ++i)
                memos.append(memo(QStringLiteral("m%1").arg(i), QStringLiteral("Memo %1").arg(i)));
            return memos;
        };
        made.conversations = [counters]() -> std::optional<QList<storage::Conversation>> {
            if (counters->failConversations)
                return std::nullopt;
            return QList<storage::Conversation>{conversation(QStringLiteral("c1"), QStringLiteral("Chat"))};
        };
        made.hidden = [this] { return m_hidden; };
        return made;
    }

    // Waits until no build runs (a fast build may already have ended), then returns whether
    // the generation grew since `since`.
    bool builtSince(PaletteIndexStore &store, int since)
    {
        quorlin::test::processEventsUntil([&store] { return !store.isBuilding(); });
        return store.generation() > since;
    }
    void settle(PaletteIndexStore &store) { builtSince(store, 0); }

    std::shared_ptr<Counters> m_counters = std::make_shared<Counters>();
    PaletteIndexStore::Hidden m_hidden;
    quorlin::test::ManualDelayedCalls m_calls;
};

TEST_F(StoreTest, PrepareBuildsOnceAndLaterPreparesChangeNothing)
{
    PaletteIndexStore store(m_calls);
    int generation = 0;
    store.rebuild(); // not prepared: nothing
    EXPECT_FALSE(store.isBuilding());
    m_counters->hold = true;
    store.prepare(reads());
    EXPECT_TRUE(store.isBuilding());
    m_counters->hold = false;
    ASSERT_TRUE(builtSince(store, generation));
    generation = store.generation();
    EXPECT_EQ(store.generation(), 1);
    ASSERT_TRUE(store.snapshot());
    EXPECT_EQ(store.snapshot()->sources.size(), memoCount);
    EXPECT_EQ(m_counters->largestLimit.load(), PaletteIndexStore::fullMemoLimit);

    // A second prepare, with other reads, starts no build and registers no second observer.
    PaletteIndexStore::Reads other = reads();
    other.wikis = [] { return std::optional<QList<storage::Wiki>>(); };
    store.prepare(other);
    EXPECT_FALSE(store.isBuilding());
    platform::EventBus::instance().post(events::sourceSaved);
    EXPECT_TRUE(quorlin::test::drainPostedEvents());
    EXPECT_EQ(m_calls.waitingCount(), 1);
    m_calls.advance(PaletteIndexStore::coalesceDelay);
    ASSERT_TRUE(builtSince(store, generation));
    generation = store.generation();
    // The first reads are kept: the first build read through them twice (its partial snapshot
    // first), the second once.
    EXPECT_EQ(m_counters->builds.load(), 3);
    EXPECT_EQ(store.generation(), 2);
}

TEST_F(StoreTest, BurstsCoalesceAndBuildsNeverOverlap)
{
    PaletteIndexStore store(m_calls);
    int generation = 0;
    store.prepare(reads());
    settle(store);
    const int before = m_counters->builds;

    // Ten events within 0.2 s: one build, 0.3 s after the last.
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            m_calls.advance(std::chrono::milliseconds(20));
        platform::EventBus::instance().post(events::sourceSaved);
        EXPECT_TRUE(quorlin::test::drainPostedEvents());
    }
    m_calls.advance(std::chrono::milliseconds(299));
    EXPECT_FALSE(store.isBuilding());
    m_calls.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(store.isBuilding());
    settle(store);
    EXPECT_EQ(m_counters->builds - before, 1);

    // Five requests during a build: exactly one build after it.
    generation = store.generation();
    m_counters->hold = true;
    store.rebuild();
    for (int i = 0; i < 5; ++i)
        store.rebuild();
    EXPECT_TRUE(store.isBuilding());
    m_counters->hold = false;
    settle(store);
    EXPECT_EQ(m_counters->builds - before, 3);
    EXPECT_EQ(store.generation(), generation + 2);
}

TEST_F(StoreTest, FailingReadEmptiesItsListAndTheGenerationGrows)
{
    m_counters->failConversations = true;
    PaletteIndexStore store(m_calls);
    int generation = 0;
    store.prepare(reads());
    ASSERT_TRUE(builtSince(store, generation));
    generation = store.generation();
    EXPECT_EQ(store.generation(), 1);
    EXPECT_TRUE(store.snapshot()->conversations.isEmpty());
    EXPECT_EQ(store.snapshot()->wikis.size(), 1);
    EXPECT_EQ(store.snapshot()->sources.size(), memoCount);
}

// Deleted items whose deletion can still be undone were offered; now they are left out, and a
// "pendingDeletionsChanged" brings them back after an undo.
TEST_F(StoreTest, ItemsPendingDeletionAreLeftOut)
{
    m_hidden.memos = {QStringLiteral("m1")};
    PaletteIndexStore store(m_calls);
    int generation = 0;
    store.prepare(reads());
    ASSERT_TRUE(builtSince(store, generation));
    generation = store.generation();
    ASSERT_EQ(store.snapshot()->sources.size(), memoCount - 1);
    EXPECT_EQ(store.snapshot()->sources[1].id, QStringLiteral("m2"));
    EXPECT_EQ(store.snapshot()->sourceIndex[1].title, QStringLiteral("Memo 2"));
    EXPECT_EQ(store.partialSnapshot().sources.size(), PaletteIndexStore::partialMemoLimit - 1);

    m_hidden = {};
    platform::EventBus::instance().post(events::pendingDeletionsChanged);
    EXPECT_TRUE(quorlin::test::drainPostedEvents());
    m_calls.advance(PaletteIndexStore::coalesceDelay);
    ASSERT_TRUE(builtSince(store, generation));
    generation = store.generation();
    EXPECT_EQ(store.snapshot()->sources.size(), memoCount);
}

TEST_F(StoreTest, PartialSnapshotReadsFiftyMemosAndLeavesTheStoreAlone)
{
    PaletteIndexStore store(m_calls);
    EXPECT_TRUE(store.partialSnapshot().sources.isEmpty()); // before prepare
    store.prepare(reads());
    const auto partial = store.partialSnapshot();
    EXPECT_TRUE(partial.isPartial);
    EXPECT_EQ(partial.sources.size(), PaletteIndexStore::partialMemoLimit);
    EXPECT_EQ(store.generation(), 0);
    settle(store);
    EXPECT_EQ(store.generation(), 1);
    EXPECT_FALSE(store.snapshot()->isPartial);
    EXPECT_EQ(store.snapshot()->sources.size(), memoCount);
}

// A store with the application's reads over a real database in a temporary folder.
struct RealDatabasePalette {
    // Stores sources (then alters them, when asked, in the same write), then builds the store's
    // first snapshot; false when either failed.
    bool build(const QList<storage::Source> &sources,
               const std::function<void(storage::SqlConnection &)> &alter = {})
    {
        if (!queue || !queue->write([&](storage::SqlConnection &db) {
                              for (const storage::Source &source : sources)
                                  source.save(db);
                              if (alter)
                                  alter(db);
                          }).ok())
            return false;
        store.prepare(PaletteIndexStore::applicationReads(*queue, conversations, deletion));
        return quorlin::test::processEventsUntil([&] { return store.snapshot().has_value(); });
    }

    QTemporaryDir folder;
    std::unique_ptr<storage::DatabaseQueue> queue = quorlin::test::openMigratedTestDatabase(folder.path());
    quorlin::test::ManualDelayedCalls calls;
    app::UndoableDeletion deletion{calls};
    storage::ConversationRepository conversations{*queue};
    PaletteIndexStore store{calls};
};

// The full build reads the memos a page at a time from the database and keeps each page's
// entries only: it finds what a build over every memo whole finds, with the same excerpts, in
// Korean and Latin, over more than one page; a body folding leaves as it is is kept once.
TEST(PaletteIndexStoreTest, PagedBuildOfARealDatabaseFindsWhatAWholeBuildFinds)
{
    const QDateTime noon(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc());
    QList<storage::Source> stored;
    const auto add = [&](const QString &title, const QString &content) {
        storage::Source made = memo(QStringLiteral("m%1").arg(stored.size(), 4, 10, QLatin1Char('0')), title, content);
        made.capturedAt = noon.addSecs(-60 * stored.size());
        made.createdAt = made.capturedAt;
        stored.append(made);
    };
    add(QStringLiteral("주간 회의"), QStringLiteral("다음 주 일정을 정했다"));
    add(QStringLiteral("Quarterly Plan"), QStringLiteral("Budget review with the TEAM"));
    for (int i = 0; i < storage::SourcePages::pageRows + 40; ++i)
        add(QStringLiteral("메모 %1").arg(i), QStringLiteral("평범한 하루의 기록 %1").arg(i));
    add(QStringLiteral("오래된 글"), QStringLiteral("내년 예산안 초안을 검토했다"));
    add(QStringLiteral("Old notes"), QStringLiteral("Straße names and a quarterly BUDGET"));
    RealDatabasePalette palette;
    ASSERT_TRUE(palette.build(stored));
    const PaletteIndexStore::Snapshot &paged = palette.store.snapshot().value();
    const PaletteIndexStore::Snapshot whole = PaletteIndexStore::buildEntries({}, stored, {});
    ASSERT_EQ(paged.sources.size(), stored.size());
    EXPECT_EQ(paged.sourceIndex, whole.sourceIndex);

    const struct {
        const char *query;
        QStringList ids;        // memo rows found, in order
        QStringList snippets;   // their excerpts ("" for a title hit)
    } cases[] = {
        {"회의", {"memo:m0000"}, {""}},
        {"예산안", {"memo:m0292"}, {"오래된 글 내년 예산안 초안을 검토했다"}},
        {"plan", {"memo:m0001"}, {""}},
        {"budget", {"memo:m0001", "memo:m0293"},
         {"…uarterly Plan Budget review with the TEAM", "…d a quarterly BUDGET"}},
        {"STRASSE", {}, {}},
        {"없는 말", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        const QString query = QString::fromUtf8(c.query);
        for (const PaletteIndexStore::Snapshot *snapshot : {&paged, &whole}) {
            QStringList ids;
            QStringList snippets;
            for (const PaletteItemGroup &group : buildPaletteGroups(query, *snapshot, 10)) {
                if (group.group != PaletteGroup::memo)
                    continue;
                for (const PaletteItem &item : group.items) {
                    ids.append(item.id);
                    snippets.append(item.snippet.value_or(QString()));
                }
            }
            EXPECT_EQ(ids, c.ids);
            EXPECT_EQ(snippets, c.snippets);
        }
    }
    // Korean text folds to itself: its body is kept once. Capitals fold: the key is its own.
    const PaletteSearch::Entry &korean = paged.sourceIndex.at(0);
    EXPECT_EQ(korean.bodyKey.constData(), korean.body.constData());
    EXPECT_EQ(korean.titleKey.constData(), korean.title.constData());
    const PaletteSearch::Entry &latin = paged.sourceIndex.at(1);
    EXPECT_NE(latin.bodyKey.constData(), latin.body.constData());
    EXPECT_EQ(latin.bodyKey, QStringLiteral("quarterly plan\nbudget review with the team"));
}

// A memo of millions of characters in every body enters both the partial and the full build
// with at most the entry's bound of each body, read without the rest: each head is searched
// and excerpted, the note after them too, the memo's row is the light one, and the other memos
// are as before.
TEST(PaletteIndexStoreTest, AHugeMemoEntersEveryBuildWithTheHeadOfItsBodies)
{
    const QDateTime noon(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc());
    storage::Source huge = memo(QStringLiteral("huge"), QStringLiteral("큰 메모"),
                                QStringLiteral("앞머리 표지 ") + QString(4'000'000, u'가') + QStringLiteral(" 꼬리 표지"));
    huge.ocrText = QString(2'000'000, u'나');
    huge.userNote = QStringLiteral("메모 끝에 붙인 말");
    huge.processingStatus = storage::ProcessingStatus::failed;
    huge.capturedAt = noon;
    huge.createdAt = noon;
    storage::Source small = memo(QStringLiteral("small"), QStringLiteral("작은 메모"), QStringLiteral("예산안 초안"));
    small.capturedAt = noon.addSecs(-60);
    small.createdAt = small.capturedAt;
    RealDatabasePalette palette;
    ASSERT_TRUE(palette.build({huge, small}));
    const PaletteIndexStore::Snapshot partial = palette.store.partialSnapshot();
    for (const PaletteIndexStore::Snapshot *snapshot : {&partial, &palette.store.snapshot().value()}) {
        SCOPED_TRACE(snapshot->isPartial ? "partial" : "full");
        ASSERT_EQ(snapshot->sources.size(), 2);
        EXPECT_EQ(snapshot->sources.at(0).id, QStringLiteral("huge"));
        EXPECT_TRUE(snapshot->sources.at(0).source().hasContent);
        const PaletteSearch::Entry &entry = snapshot->sourceIndex.at(0);
        EXPECT_EQ(entry.title, QStringLiteral("큰 메모"));
        EXPECT_EQ(entry.body.size(), QStringLiteral("큰 메모\n\n\n메모 끝에 붙인 말").size() + 2 * PaletteSearch::bodyLimit);
        EXPECT_TRUE(entry.body.startsWith(QStringLiteral("큰 메모\n앞머리 표지 가가")));
        EXPECT_EQ(snapshot->sourceIndex.at(1), PaletteSearch::entry(QStringLiteral("작은 메모"),
                                                                    QStringLiteral("작은 메모\n예산안 초안")));
        const auto found = PaletteSearch::search(QStringLiteral("머리 표지"), snapshot->sourceIndex, 10);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.first().snippet,
                  QStringLiteral("큰 메모 앞머리 표지 ") + QString(PaletteSearch::snippetAfter - 1, u'가') + QStringLiteral("…"));
        // Past the heads: the rest of the content and of the OCR text.
        for (const char *beyond : {"꼬리 표지", "가나"})
            EXPECT_TRUE(PaletteSearch::search(QString::fromUtf8(beyond), snapshot->sourceIndex, 10).isEmpty()) << beyond;
        // The note, after both heads, is found with its excerpt.
        const auto note = PaletteSearch::search(QStringLiteral("붙인 말"), snapshot->sourceIndex, 10);
        ASSERT_EQ(note.size(), 1);
        EXPECT_EQ(note.first().snippet, QStringLiteral("…") + QString(PaletteSearch::snippetBefore - 7, u'나')
                                            + QStringLiteral(" 메모 끝에 붙인 말"));
    }
}

class PaletteUndecodableTest : public ::testing::TestWithParam<quorlin::test::UndecodableValue> {};

// Memos whose rows cannot be decoded among the newest and in a run across the end of a page of
// the build's walk: the full build holds every other memo, newest first, and its search finds
// those alone.
TEST_P(PaletteUndecodableTest, TheBuildHoldsEveryReadableMemo)
{
    const QDateTime noon(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc());
    constexpr int pageRows = storage::SourcePages::pageRows;
    QList<storage::Source> stored;
    QStringList readable;
    QStringList bad;
    for (int i = 0; i < pageRows + 20; ++i) {
        storage::Source made = memo(QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0')),
                                    QStringLiteral("메모 %1").arg(i), QStringLiteral("하루의 기록"));
        made.capturedAt = noon.addSecs(-60 * i);
        made.createdAt = made.capturedAt;
        stored.append(made);
        (i < 3 || (i >= pageRows - 5 && i < pageRows + 5) ? bad : readable).append(made.id);
    }
    RealDatabasePalette palette;
    ASSERT_TRUE(palette.build(stored, [&](storage::SqlConnection &db) {
        quorlin::test::storeUndecodable(db, GetParam(), bad);
    }));
    const PaletteIndexStore::Snapshot &built = palette.store.snapshot().value();
    QStringList held;
    for (const storage::PackedSource &row : built.sources)
        held.append(row.id);
    EXPECT_EQ(held, readable);
    EXPECT_EQ(PaletteSearch::search(QStringLiteral("기록"), built.sourceIndex, 1000).size(), readable.size());
}

INSTANTIATE_TEST_SUITE_P(Values, PaletteUndecodableTest, ::testing::ValuesIn(quorlin::test::undecodableValues),
                         quorlin::test::CaseNames());

// Before the first build ends its worker hands over a partial snapshot of the newest memos, so
// a palette opened meanwhile reads nothing itself, then a wider one, whose wiki pages and
// conversations are read once; the full one replaces them.
TEST_F(StoreTest, FirstBuildHandsOverPartialSnapshotsFirst)
{
    PaletteIndexStore store(m_calls);
    QStringList order;
    QList<qsizetype> sizes;
    QObject::connect(&store, &PaletteIndexStore::partialReady, [&] {
        order.append(QStringLiteral("partial"));
        ASSERT_TRUE(store.partial());
        EXPECT_TRUE(store.partial()->isPartial);
        sizes.append(store.partial()->sources.size());
        EXPECT_EQ(store.partial()->sourceIndex.size(), store.partial()->sources.size());
        EXPECT_EQ(store.partial()->wikis.size(), 1);
        EXPECT_EQ(store.partial()->conversations.size(), 1);
        EXPECT_FALSE(store.snapshot());
    });
    QObject::connect(&store, &PaletteIndexStore::generationChanged, [&] { order.append(QStringLiteral("full")); });
    store.prepare(reads());
    settle(store);
    EXPECT_EQ(order, (QStringList{"partial", "partial", "full"}));
    EXPECT_EQ(sizes, (QList<qsizetype>{PaletteIndexStore::partialMemoLimit, memoCount}));
    EXPECT_EQ(m_counters->builds.load(), 2);
    EXPECT_FALSE(store.partial());
    EXPECT_EQ(store.snapshot()->sources.size(), memoCount);

    // Later builds replace the full snapshot only.
    platform::EventBus::instance().post(events::sourceSaved);
    EXPECT_TRUE(quorlin::test::drainPostedEvents());
    m_calls.advance(PaletteIndexStore::coalesceDelay);
    ASSERT_TRUE(builtSince(store, 1));
    EXPECT_EQ(order, (QStringList{"partial", "partial", "full", "full"}));
}

// The store goes (the program quits) while its build reads: the read under way is ended, and the
// build makes no other read and hands nothing more over, whichever of the first build's three
// reads of memos it was in. The build runs at a background priority: on a busy machine each
// further read took a second or more, and the quit waited for them all.
TEST_F(StoreTest, TheStoresEndEndsTheReadUnderWayAndStartsNoOther)
{
    const struct {
        const char *name;
        int heldRead; // the read of memos that is under way: 1 partial, 2 wider, 3 full
    } cases[] = {{"the first partial read", 1}, {"the wider partial read", 2}, {"the full read", 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        struct Seen {
            std::atomic<int> memoReads{0};
            std::atomic<bool> held{false};
            std::atomic<bool> interrupted{false};
            std::atomic<int> readsAfterInterrupt{0};
        };
        const auto seen = std::make_shared<Seen>();
        PaletteIndexStore::Reads made = reads();
        const auto afterInterrupt = [seen] {
            if (seen->interrupted)
                ++seen->readsAfterInterrupt;
        };
        made.wikis = [seen, afterInterrupt, wikis = made.wikis] {
            afterInterrupt();
            return wikis();
        };
        made.conversations = [seen, afterInterrupt, conversations = made.conversations] {
            afterInterrupt();
            return conversations();
        };
        const int heldRead = c.heldRead;
        made.sources = [seen, afterInterrupt, heldRead, sources = made.sources](int limit) {
            afterInterrupt();
            if (++seen->memoReads != heldRead)
                return sources(limit);
            // As the database's read does: under way until it is interrupted, then failed.
            seen->held = true;
            while (!seen->interrupted)
                QThread::msleep(1);
            return std::optional<QList<storage::Source>>();
        };
        made.interrupt = [seen] { seen->interrupted = true; };
        int partials = 0;
        auto store = std::make_unique<PaletteIndexStore>(m_calls);
        QObject::connect(store.get(), &PaletteIndexStore::partialReady, [&partials] { ++partials; });
        store->prepare(made);
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return seen->held.load(); }));
        const int partialsBefore = partials;
        store.reset();
        EXPECT_TRUE(seen->interrupted);
        EXPECT_EQ(seen->readsAfterInterrupt.load(), 0);
        EXPECT_EQ(seen->memoReads.load(), heldRead);
        EXPECT_TRUE(quorlin::test::drainPostedEvents());
        EXPECT_EQ(partials, partialsBefore);
    }
}

} // namespace
} // namespace quorlin::ui::palette
