// The wiki computations over many pages of 1024-float vectors.
//
// LintSuggestions/<pages>: computeLintSuggestions, which reads every page and every stored page
// vector from SQLite and compares every pair (the wiki list runs it on the GUI thread).
// SimilarWikiMap/<pages>: the similarity map over vectors already in memory.
// RouteTwentyMemos/<pages>: WikiRouter::routeNoteToWikis of 20 memos with stored vectors and
// topics against every page, each page with a stored vector and one member memo.
//
// Vectors are random (fixed seed); one database per page count, built once in a temporary folder.

#include "storage/databasequeue.h"
#include "storage/datalocations.h"
#include "storage/embeddingrecord.h"
#include "storage/embeddingrepository.h"
#include "storage/migrations.h"
#include "storage/recordrow.h"
#include "storage/source.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "storage/vectordata.h"
#include "storage/wiki.h"
#include "storage/wikiembeddings.h"
#include "storage/wikilinks.h"
#include "storage/wikirepository.h"
#include "wiki/wikilint.h"
#include "wiki/wikirouter.h"
#include "wiki/wikisimilarity.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace {

using namespace quorlin;

constexpr int dimensions = 1024;
constexpr int memoCount = 20;

// The components are independent standard normal draws, so a vector's length is near sqrt(1024) =
// 32 rather than 1, and the cosine of two of them lies near 0 with a spread of about 1/32. The
// generator is passed by reference and carries on from call to call, so the order of calls decides
// which vector a row gets.
QList<float> randomVector(std::mt19937 &random)
{
    std::normal_distribution<float> normal;
    QList<float> vector(dimensions);
    for (float &value : vector)
        value = normal(random);
    return vector;
}

// Members are destroyed in reverse order, so folder must stay first: the queue then goes before
// the folder that holds its database is deleted. pageVectors keeps the same floats the database
// stores for the pages, keyed by page id.
struct Corpus {
    QTemporaryDir folder;
    std::unique_ptr<storage::DatabaseQueue> queue;
    QHash<QString, QList<float>> pageVectors;
    QList<storage::Source> memos;
};

// The model and version labels match those corpus gives the page vectors. Change them in both
// places together, or memos and pages would carry vectors labelled as coming from different
// models.
storage::EmbeddingRecord memoRecord(const QString &sourceId, const QList<float> &vector)
{
    storage::EmbeddingRecord record;
    record.id = sourceId + QStringLiteral("-0");
    record.ownerId = sourceId;
    record.vector = storage::vectorDataFromFloats(vector);
    record.embeddingModel = QStringLiteral("bge-m3");
    record.embeddingVersion = QStringLiteral("v2");
    record.dimensions = dimensions;
    record.createdAt = QDateTime::currentDateTimeUtc();
    return record;
}

// topics is JSON text rather than a list: topic 3 gives ["주제 3", "공통"]. The first entry equals the
// title of page 3, and the second is common to all the memos.
storage::Source memo(const QString &id, int topic)
{
    storage::Source source;
    source.id = id;
    source.title = id;
    source.topics = QStringLiteral("[\"주제 %1\", \"공통\"]").arg(topic);
    source.capturedAt = QDateTime::currentDateTimeUtc();
    source.createdAt = source.capturedAt;
    return source;
}

// Google Benchmark may call a benchmark function several times while it settles the iteration
// count, so a corpus is kept per page count and later calls return it at once. The returned
// reference stays valid because the map is static and holds pointers.
Corpus &corpus(int pages)
{
    static std::map<int, std::unique_ptr<Corpus>> built;
    auto &slot = built[pages];
    if (slot)
        return *slot;
    slot = std::make_unique<Corpus>();
    Corpus &c = *slot;
    auto opened = storage::openMigratedDatabaseQueue(QDir(c.folder.path()).filePath(QStringLiteral("quorlin.db")));
    if (!opened.ok()) {
        std::fprintf(stderr, "database: %s\n", qPrintable(opened.error().message()));
        std::abort();
    }
    c.queue = std::move(opened).value();
    // The seed does not depend on the page count and the page vectors are drawn first, so page0 to
    // page299 have the same vectors in the 300-page and the 1000-page corpus.
    std::mt19937 random(32);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int p = 0; p < pages; ++p)
        c.pageVectors.insert(QStringLiteral("page%1").arg(p), randomVector(random));
    auto written = c.queue->write([&](storage::SqlConnection &db) {
        for (int p = 0; p < pages; ++p) {
            storage::Wiki wiki;
            wiki.id = QStringLiteral("page%1").arg(p);
            wiki.title = QStringLiteral("주제 %1").arg(p);
            wiki.topicSlug = QStringLiteral("주제-%1").arg(p);
            // Pages 0, 7, 14 and so on store a count of 0, which is 43 of 300 pages.
            wiki.memberCount = p % 7 == 0 ? 0 : 1;
            wiki.createdAt = now;
            wiki.updatedAt = now.addSecs(p);
            wiki.save(db);
            storage::WikiEmbeddings::replaceEmbeddings(db, wiki.id, {c.pageVectors.value(wiki.id)},
                                                       QStringLiteral("bge-m3"), QStringLiteral("v2"));
            const storage::Source member = memo(QStringLiteral("member%1").arg(p), p);
            member.save(db);
            memoRecord(member.id, randomVector(random)).save(db);
            storage::NoteWikiLink::save(db, member.id, wiki.id, std::nullopt);
        }
        // These memos are saved without a link to a page. Their topics name the titles of pages 0
        // to 19, so a corpus of fewer than memoCount pages would leave some without a matching
        // title.
        for (int m = 0; m < memoCount; ++m) {
            const storage::Source routed = memo(QStringLiteral("routed%1").arg(m), m);
            routed.save(db);
            memoRecord(routed.id, randomVector(random)).save(db);
            c.memos.append(routed);
        }
    });
    if (!written.ok()) {
        std::fprintf(stderr, "corpus: %s\n", qPrintable(written.error().message()));
        // The slot already points to this corpus, so going on would let a later call measure a
        // half-filled database.
        std::abort();
    }
    return c;
}

storage::DataLocations locationsOf(const Corpus &c)
{
    return storage::DataLocations(c.folder.path(), c.folder.path(), c.folder.path());
}

void LintSuggestions(benchmark::State &state)
{
    Corpus &c = corpus(int(state.range(0)));
    const storage::WikiRepository repository(*c.queue, locationsOf(c));
    for (auto _ : state)
        benchmark::DoNotOptimize(wiki::computeLintSuggestions(repository));
}

void SimilarWikiMap(benchmark::State &state)
{
    Corpus &c = corpus(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(wiki::similarWikiMap(c.pageVectors));
}

void RouteTwentyMemos(benchmark::State &state)
{
    Corpus &c = corpus(int(state.range(0)));
    // Built once before the loop, so the times cover routing and not the setup of the
    // repositories.
    const wiki::WikiRouter router(storage::EmbeddingRepository(*c.queue),
                                  storage::WikiRepository(*c.queue, locationsOf(c)),
                                  storage::SourceRepository(*c.queue, locationsOf(c)));
    for (auto _ : state) {
        auto routed = router.routeNoteToWikis(c.memos);
        if (!routed.ok())
            state.SkipWithError("routing failed");
        benchmark::DoNotOptimize(routed);
    }
}

} // namespace

BENCHMARK(LintSuggestions)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
// Going from 300 to 1000 pages raises the number of page pairs from 44,850 to 499,500, about 11
// times.
BENCHMARK(SimilarWikiMap)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(RouteTwentyMemos)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
