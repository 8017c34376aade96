// Note search over stored 1024-float chunk vectors, beside the path it replaces and the floor.
//
// NoteSearchRescan/<rows>: every query reads every row of the model from SQLite, decodes its
// blob and computes the cosine with both sums of squares, then ranks, fuses and reads the hits'
// sources: the search as first designed.
// NoteSearchCached/<rows>: VectorSearchEngine::searchNotes with the vectors kept in memory.
// MemoryScan/<rows>: one plain dot-product pass over the same floats, already in memory, in one
// flat array, on the calling thread.
//
// Rows hold random vectors (fixed seed), one source per row; the query is random too, and the
// minimum is 0.1 so that a realistic few dozen rows are hits. Limit 48, as the chat engine asks.
// The embedding model is replaced by a service that returns the query vector, so only the search
// is measured. Each row count gets one database, built once in a temporary folder.

#include "search/embeddingservice.h"
#include "search/rankfusion.h"
#include "search/vectorsearchengine.h"
#include "search/vectorset.h"
#include "storage/databasequeue.h"
#include "storage/embeddingrecord.h"
#include "storage/embeddingrepository.h"
#include "storage/migrations.h"
#include "storage/source.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace quorlin;

constexpr int dimensions = 1024;
constexpr int searchLimit = 48;
constexpr float minScore = 0.1f;
const QString queryText = QStringLiteral("지난주 회의에서 정한 일정");

class FixedQueryService : public search::EmbeddingService {
public:
    explicit FixedQueryService(std::vector<float> vector)
        : EmbeddingService(QString()), m_vector(std::move(vector))
    {
    }
    Result<void, search::EmbeddingError> load() override { return {}; }
    Result<std::vector<float>, search::EmbeddingError> embed(const QString &) const override
    {
        return m_vector;
    }

private:
    std::vector<float> m_vector;
};

std::vector<float> randomVector(std::mt19937 &random)
{
    std::normal_distribution<float> normal;
    std::vector<float> vector(dimensions);
    for (float &value : vector)
        value = normal(random);
    return vector;
}

struct Corpus {
    QTemporaryDir folder;
    std::unique_ptr<storage::DatabaseQueue> queue;
    std::vector<float> flat; // every row, one after another, for the floor
    std::vector<float> query;
    std::unique_ptr<FixedQueryService> service;
    std::unique_ptr<search::VectorSearchEngine> engine;
};

Corpus &corpus(int rows)
{
    static std::map<int, std::unique_ptr<Corpus>> corpora;
    auto &slot = corpora[rows];
    if (slot)
        return *slot;
    slot = std::make_unique<Corpus>();
    Corpus &c = *slot;
    auto queue = storage::openMigratedDatabaseQueue(QDir(c.folder.path()).filePath(QStringLiteral("quorlin.db")));
    if (!queue.ok()) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(queue.error().message()));
        std::abort();
    }
    c.queue = std::move(queue).value();
    std::mt19937 random(20260 + static_cast<unsigned>(rows));
    c.flat.reserve(static_cast<std::size_t>(rows) * dimensions);
    auto written = c.queue->write([&](storage::SqlConnection &db) {
        const QDateTime at(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
        for (int i = 0; i < rows; ++i) {
            storage::Source source;
            source.id = QStringLiteral("SRC-%1").arg(i, 6, 10, QLatin1Char('0'));
            source.type = storage::SourceType::note;
            source.capturedAt = at;
            source.createdAt = at;
            source.save(db);
            const std::vector<float> vector = randomVector(random);
            c.flat.insert(c.flat.end(), vector.begin(), vector.end());
            storage::EmbeddingRecord::make(source.id, QList<float>(vector.begin(), vector.end()),
                                           QStringLiteral("bge-m3"), QStringLiteral("v3"), 0)
                .save(db);
        }
    });
    if (!written.ok()) {
        std::fprintf(stderr, "cannot fill the database: %s\n", qPrintable(written.error().message()));
        std::abort();
    }
    c.query = randomVector(random);
    c.service = std::make_unique<FixedQueryService>(c.query);
    const QString root = c.folder.path();
    c.engine = std::make_unique<search::VectorSearchEngine>(
        *c.service, *c.queue,
        storage::DataLocations(root + QStringLiteral("/data"), root + QStringLiteral("/support"),
                               root + QStringLiteral("/models")),
        [](const storage::Source &, const std::optional<QString> &markdown) { return markdown.value_or(QString()); });
    return c;
}

// The search as first designed: read, decode and score every row per query.
int rescanSearch(Corpus &c)
{
    storage::EmbeddingRepository repository(*c.queue);
    auto rows = repository.embeddings(QStringLiteral("bge-m3"), QStringLiteral("v3"));
    QHash<QString, float> best;
    for (const storage::EmbeddingRecord &row : rows.value()) {
        const float s = search::cosineSimilarity(c.query, storage::floatsFromVectorData(row));
        if (s < minScore)
            continue;
        auto found = best.find(row.ownerId);
        if (found == best.end())
            best.insert(row.ownerId, s);
        else if (s > *found)
            *found = s;
    }
    QStringList vectorList;
    for (const auto &entry : search::rankedEntries(best, -1))
        vectorList.append(entry.first);
    const auto taken = search::rankedEntries(
        search::reciprocalRankFusion(vectorList, {}, search::rankFusionK), searchLimit);
    auto sources = c.queue->read([&](storage::SqlConnection &db) {
        int found = 0;
        for (const auto &entry : taken)
            found += storage::SourceRepository::source(db, entry.first) ? 1 : 0;
        return found;
    });
    return sources.valueOr(0);
}

void noteSearchRescan(benchmark::State &state, int rows)
{
    Corpus &c = corpus(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(rescanSearch(c));
}

void noteSearchCached(benchmark::State &state, int rows)
{
    Corpus &c = corpus(rows);
    auto warm = c.engine->searchNotes(queryText, searchLimit, minScore); // fills the cache
    if (!warm.ok() || static_cast<int>(warm->size()) != rescanSearch(c)) {
        state.SkipWithError("the cached search differs from the rescan");
        return;
    }
    for (auto _ : state) {
        auto results = c.engine->searchNotes(queryText, searchLimit, minScore);
        benchmark::DoNotOptimize(results);
    }
}

void memoryScan(benchmark::State &state, int rows)
{
    Corpus &c = corpus(rows);
    std::vector<float> sums(static_cast<std::size_t>(rows));
    for (auto _ : state) {
        for (int r = 0; r < rows; ++r)
            sums[static_cast<std::size_t>(r)] =
                search::dotProduct(c.query.data(), c.flat.data() + static_cast<std::size_t>(r) * dimensions,
                                   dimensions);
        benchmark::DoNotOptimize(sums.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (int rows : {10000, 50000}) {
        benchmark::RegisterBenchmark(QStringLiteral("NoteSearchRescan/%1").arg(rows).toUtf8().constData(),
                                     noteSearchRescan, rows)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(QStringLiteral("NoteSearchCached/%1").arg(rows).toUtf8().constData(),
                                     noteSearchCached, rows)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(QStringLiteral("MemoryScan/%1").arg(rows).toUtf8().constData(),
                                     memoryScan, rows)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
