#include "search/vectorsearchengine.h"

#include "search/embeddingservice.h"
#include "search/keywordindex.h"
#include "search/rankfusion.h"
#include "search/vectorset.h"
#include "storage/databasequeue.h"
#include "storage/embeddingrecord.h"
#include "storage/sqlconnection.h"
#include "storage/wikiembeddings.h"
#include "support/datarootfixture.h"
#include "support/testdatabase.h"
#include "testmodels.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quorlin::search {
namespace {

using storage::SqlConnection;

const QString withoutModelPrefix = QStringLiteral("[Quorlin] 검색 모델 없이 낱말로만 찾는다: ");

// The real service (tokenizer, chunks, loading) whose query vectors the test chooses.
class ChosenQueryService : public EmbeddingService {
public:
    using EmbeddingService::EmbeddingService;
    Result<std::vector<float>, EmbeddingError> embed(const QString &text) const override
    {
        const auto found = queries.find(text);
        if (found == queries.end())
            return fail(EmbeddingError::modelFailed(QStringLiteral("no vector for this query")));
        return found->second;
    }
    std::map<QString, std::vector<float>> queries;
};

// A unit-length vector of 4 floats whose cosine to e1 is s.
QList<float> atCosine(float s)
{
    return {s, std::sqrt(1.0f - s * s), 0.0f, 0.0f};
}

const std::vector<float> e1 = {1.0f, 0.0f, 0.0f, 0.0f};

class VectorSearchEngineTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        m_queue = quorlin::test::openMigratedTestDatabase(tempPath());
        ASSERT_TRUE(m_queue);
        test::writeTokenizerFiles(modelsPath());
        test::writeTestModel(QDir(modelsPath()).filePath(QStringLiteral("bge-m3-seq512-fp16.pt")));
        m_service = std::make_unique<ChosenQueryService>(modelsPath());
        m_service->queries[QStringLiteral("query")] = e1;
        m_engine = makeEngine(*m_service);
    }

    std::unique_ptr<VectorSearchEngine> makeEngine(EmbeddingService &service)
    {
        return std::make_unique<VectorSearchEngine>(
            service, *m_queue, locations(), [](const storage::Source &source, const std::optional<QString> &markdown) {
                return markdown.value_or(source.content.value_or(QString()));
            });
    }

    // Ids sort in the order the names are given, so ties are predictable.
    void addSource(const QString &id)
    {
        storage::Source source;
        source.id = id;
        source.type = storage::SourceType::note;
        source.capturedAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
        source.createdAt = source.capturedAt;
        ASSERT_TRUE(m_queue->write([&](SqlConnection &db) { source.save(db); }).ok());
    }

    void addVector(const QString &sourceId, qint64 chunk, const QList<float> &vector,
                   const QString &version = QStringLiteral("v3"))
    {
        const auto record = storage::EmbeddingRecord::make(sourceId, vector, QStringLiteral("bge-m3"),
                                                           version, chunk);
        ASSERT_TRUE(m_queue->write([&](SqlConnection &db) { record.save(db); }).ok());
    }

    void index(const QString &sourceId, const QString &text)
    {
        ASSERT_TRUE(m_queue->write([&](SqlConnection &db) { KeywordIndex::index(db, sourceId, text); }).ok());
    }

    void deleteSource(const QString &id)
    {
        ASSERT_TRUE(m_queue->write([&](SqlConnection &db) {
            db.execute(QStringLiteral("DELETE FROM source WHERE id = ?"), {id});
        }).ok());
    }

    void addWiki(const QString &id, const QString &title, std::optional<QString> summary = {})
    {
        storage::Wiki wiki;
        wiki.id = id;
        wiki.title = title;
        wiki.topicSlug = id.toLower();
        wiki.summary = std::move(summary);
        wiki.createdAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
        wiki.updatedAt = wiki.createdAt;
        ASSERT_TRUE(m_queue->write([&](SqlConnection &db) { wiki.save(db); }).ok());
    }

    void replaceWikiVectors(const QString &wikiId, const QList<QList<float>> &vectors)
    {
        ASSERT_TRUE(m_queue->write([&](SqlConnection &db) {
            storage::WikiEmbeddings::replaceEmbeddings(db, wikiId, vectors, QStringLiteral("bge-m3"),
                                                       QStringLiteral("v2"));
        }).ok());
    }

    QList<SearchResult> searchNotes(int limit = 10, float minScore = 0.3f,
                                    const QString &query = QStringLiteral("query"))
    {
        auto results = m_engine->searchNotes(query, limit, minScore);
        EXPECT_TRUE(results.ok());
        return results.valueOr({});
    }

    static QStringList ids(const QList<SearchResult> &results)
    {
        QStringList list;
        for (const SearchResult &result : results)
            list.append(result.source.id);
        return list;
    }

    static QList<int> ranks(const QList<SearchResult> &results)
    {
        QList<int> list;
        for (const SearchResult &result : results)
            list.append(result.rank);
        return list;
    }

    // A text that today's chunking cuts into exactly count chunks.
    QString textWithChunks(int count)
    {
        EXPECT_TRUE(m_service->load().ok());
        const QStringList lines = test::trainingLines();
        QString text;
        for (const QString &line : lines) {
            text += line + QLatin1Char('\n');
            const auto chunks = m_service->chunks(text);
            if (chunks.ok() && chunks->size() == count)
                return text;
        }
        ADD_FAILURE() << "no text of " << count << " chunks";
        return text;
    }

    std::unique_ptr<storage::DatabaseQueue> m_queue;
    std::unique_ptr<ChosenQueryService> m_service;
    std::unique_ptr<VectorSearchEngine> m_engine;
};

TEST(RankFusionTest, FusedValuesAndTotalOrder)
{
    const auto fused = reciprocalRankFusion({"A", "B"}, {"B", "C"}, 60);
    EXPECT_DOUBLE_EQ(fused.value("A"), 1.0 / 61);
    EXPECT_DOUBLE_EQ(fused.value("B"), 1.0 / 62 + 1.0 / 61);
    EXPECT_DOUBLE_EQ(fused.value("C"), 1.0 / 62);
    const auto ranked = rankedEntries(fused, -1);
    ASSERT_EQ(ranked.size(), 3);
    EXPECT_EQ(ranked[0].first, "B");
    EXPECT_EQ(ranked[1].first, "A");
    EXPECT_EQ(ranked[2].first, "C");

    // First in both lists beats first-and-second; equal values go by id; a twice-listed id
    // receives both terms.
    const auto both = reciprocalRankFusion({"X", "Y"}, {"X", "Z", "Y"}, 60);
    EXPECT_NEAR(both.value("X"), 2.0 / 61, 1e-12);
    const auto tie = reciprocalRankFusion({"N", "M"}, {"M", "N"}, 60);
    EXPECT_EQ(tie.value("M"), tie.value("N"));
    EXPECT_EQ(rankedEntries(tie, -1).first().first, "M");
    EXPECT_DOUBLE_EQ(reciprocalRankFusion({"D", "D"}, {}, 60).value("D"), 1.0 / 61 + 1.0 / 62);
    EXPECT_EQ(rankedEntries(tie, 1).size(), 1);
    EXPECT_TRUE(rankedEntries(tie, 0).isEmpty());
}

TEST(CosineTest, RuleOfTheLengthsAndTheDenominator)
{
    const std::vector<float> q = {3.0f, 4.0f};
    EXPECT_NEAR(cosineSimilarity(q, QList<float>{6.0f, 8.0f}), 1.0f, 1e-6);
    EXPECT_NEAR(cosineSimilarity(q, QList<float>{-4.0f, 3.0f}), 0.0f, 1e-6);
    EXPECT_EQ(cosineSimilarity(q, QList<float>{3.0f, 4.0f, 0.0f}), 0.0f); // length differs
    EXPECT_EQ(cosineSimilarity(q, QList<float>{0.0f, 0.0f}), 0.0f);       // no denominator
    EXPECT_EQ(cosineSimilarity(std::vector<float>{}, QList<float>{}), 0.0f);
    // Long vectors: the lanes and the tail both count.
    std::vector<float> a(1027);
    QList<float> b(1027);
    double expected = 0, aa = 0, bb = 0;
    for (int i = 0; i < 1027; ++i) {
        a[i] = std::sin(float(i));
        b[i] = std::cos(float(i) * 0.5f);
        expected += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    EXPECT_NEAR(cosineSimilarity(a, b), expected / std::sqrt(aa) / std::sqrt(bb), 1e-5);
}

// Many replacements (new segments, dead rows, compaction) score as a set made afresh.
TEST(VectorSetTest, ReplacementsScoreAsAFreshSet)
{
    std::mt19937 random(5);
    std::normal_distribution<float> normal;
    const auto vector = [&] {
        QList<float> values(24);
        for (float &value : values)
            value = normal(random);
        return values;
    };
    QMap<QString, QList<VectorRow>> byOwner;
    QList<VectorRow> rows;
    for (int o = 0; o < 40; ++o)
        for (int c = 0; c < 3; ++c)
            byOwner[QStringLiteral("O%1").arg(o)].append({QStringLiteral("O%1").arg(o), c, vector()});
    for (const auto &ownerRows : byOwner)
        rows.append(ownerRows);
    auto set = VectorSet::fromRows(rows);
    std::vector<float> query(24);
    for (float &value : query)
        value = normal(random);

    for (int round = 0; round < 60; ++round) {
        const QString owner = QStringLiteral("O%1").arg((round * 7) % 45); // some owners are new
        QList<VectorRow> replacement;
        for (int c = 0; c < round % 4; ++c) // none: the owner is gone
            replacement.append({owner, c, vector()});
        byOwner[owner] = replacement;
        set = set->withOwnersReplaced({owner}, replacement);
        EXPECT_LE(set->segmentCount(), 17);

        QList<VectorRow> all;
        for (const auto &ownerRows : byOwner)
            all.append(ownerRows);
        const auto fresh = VectorSet::fromRows(all)->score(query, 0.0f);
        const auto replaced = set->score(query, 0.0f);
        ASSERT_EQ(replaced.keys().size(), fresh.keys().size()) << "round " << round;
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
            ASSERT_TRUE(replaced.contains(it.key())) << "round " << round;
            EXPECT_EQ(replaced.value(it.key()).best, it->best);
            EXPECT_EQ(replaced.value(it.key()).chunkScores, it->chunkScores);
        }
        EXPECT_EQ(set->rowCount(), all.size());
    }
}

// The writer's report of a replacement can arrive after a search picked the owners to read again
// and before it read them; the read then sees the replacement half done (old rows deleted). The
// owner's re-read here is that interleaving, made deterministic: the replacement starts inside
// the read.
TEST(VectorCacheTest, AReplacementStartedBetweenThePickAndTheReadIsNotSeen)
{
    QMap<QString, QList<VectorRow>> table{{"A", {{"A", 0, atCosine(0.9f)}}},
                                          {"B", {{"B", 0, atCosine(0.5f)}}}};
    std::function<void()> duringRead;
    const auto rowsOf = [&](const QStringList &owners) {
        QList<VectorRow> rows;
        for (const QString &owner : owners)
            rows.append(table.value(owner));
        return rows;
    };
    VectorCache cache([&]() -> Result<QList<VectorRow>, storage::DatabaseError> { return rowsOf(table.keys()); },
                      [&](const QStringList &owners) -> Result<QList<VectorRow>, storage::DatabaseError> {
                          if (duringRead)
                              std::exchange(duringRead, {})();
                          return rowsOf(owners);
                      });
    const auto scores = [&] {
        auto set = cache.current();
        EXPECT_TRUE(set.ok());
        QMap<QString, QList<qint64>> chunks;
        const auto scored = set.value()->score(e1, 0.0f);
        for (auto it = scored.cbegin(); it != scored.cend(); ++it)
            chunks.insert(it.key(), it->chunkScores.keys());
        return chunks;
    };
    ASSERT_EQ(scores().value("B"), (QList<qint64>{0}));

    // B was replaced in one write (reported), and its next replacement starts inside the read:
    // old rows deleted, one of two new rows written.
    table["B"] = {{"B", 0, atCosine(0.6f)}};
    cache.ownerReplaced("B");
    duringRead = [&] {
        cache.ownerReplacing("B");
        table["B"] = {{"B", 1, atCosine(0.7f)}};
    };
    EXPECT_EQ(scores().value("B"), (QList<qint64>{0})) << "the rows B had, not the half-done ones";
    EXPECT_EQ(scores().value("B"), (QList<qint64>{0})) << "still being replaced";

    table["B"] = {{"B", 1, atCosine(0.7f)}, {"B", 2, atCosine(0.8f)}};
    cache.ownerReplaced("B");
    EXPECT_EQ(scores().value("B"), (QList<qint64>{1, 2}));
    EXPECT_EQ(scores().value("A"), (QList<qint64>{0}));
}

// A note with rows of two older versions is scored with the same version by a fresh engine and
// after its rows are read again.
TEST_F(VectorSearchEngineTest, VersionFallbackIsTheSameForTheFirstReadAndARereadOfTheNote)
{
    addSource("A");
    addVector("A", 0, atCosine(0.9f), QStringLiteral("v2")); // the first row
    addVector("A", 0, atCosine(0.2f), QStringLiteral("v1"));
    const auto first = searchNotes(10, 0.0f);
    ASSERT_EQ(first.size(), 1);
    EXPECT_NEAR(first[0].score, 0.9f, 1e-6);
    m_engine->noteVectorsReplaced("A");
    const auto reread = searchNotes(10, 0.0f);
    ASSERT_EQ(reread.size(), 1);
    EXPECT_NEAR(reread[0].score, 0.9f, 1e-6);
}

TEST_F(VectorSearchEngineTest, FusesVectorAndKeywordListsWithRanks)
{
    for (const char *id : {"A", "B", "C"})
        addSource(QString::fromLatin1(id));
    addVector("A", 0, atCosine(0.9f));
    addVector("B", 0, atCosine(0.8f));
    index("B", QStringLiteral("프로젝트 일정"));
    index("C", QStringLiteral("프로젝트 회의"));
    m_service->queries[QStringLiteral("프로젝트")] = e1;

    const auto results = searchNotes(10, 0.3f, QStringLiteral("프로젝트"));
    ASSERT_EQ(ids(results), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(ranks(results), (QList<int>{1, 2, 3}));
    EXPECT_NEAR(results[0].score, 0.8f, 1e-6);
    EXPECT_NEAR(results[1].score, 0.9f, 1e-6);
    // Found only by the keyword index, with the model available.
    EXPECT_EQ(results[2].score, 0.3f);
    EXPECT_TRUE(results[2].chunkScores.isEmpty());
    for (const SearchResult &result : results)
        EXPECT_FALSE(result.keywordOnly);
}

TEST_F(VectorSearchEngineTest, ChunkScoresKeepWhatReachesTheMinimum)
{
    addSource("A");
    addVector("A", 0, atCosine(0.5f));
    addVector("A", 1, atCosine(0.7f));
    addVector("A", 2, atCosine(0.2f));
    addSource("B");
    addVector("B", 0, {1.0f, 0.0f, 0.0f}); // another length: similarity 0
    addSource("E");
    const QList<float> exact = atCosine(0.4f);
    addVector("E", 3, exact);

    const float atMinimum = cosineSimilarity(e1, exact);
    auto results = searchNotes(10, atMinimum);
    ASSERT_EQ(ids(results), (QStringList{"A", "E"}));
    EXPECT_EQ(results[1].score, atMinimum); // equal to the minimum counts
    EXPECT_EQ(results[1].chunkScores.keys(), (QList<qint64>{3}));

    results = searchNotes(10, 0.3f);
    ASSERT_EQ(ids(results), (QStringList{"A", "E"}));
    EXPECT_NEAR(results[0].score, 0.7f, 1e-6);
    EXPECT_EQ(results[0].chunkScores.keys(), (QList<qint64>{0, 1}));
    EXPECT_NEAR(results[0].chunkScores.value(0), 0.5f, 1e-6);
}

TEST_F(VectorSearchEngineTest, ADeletedSourceKeepsItsPosition)
{
    for (const char *id : {"A", "B", "C"})
        addSource(QString::fromLatin1(id));
    addVector("A", 0, atCosine(0.9f));
    addVector("B", 0, atCosine(0.8f));
    addVector("C", 0, atCosine(0.7f));
    ASSERT_EQ(ids(searchNotes()), (QStringList{"A", "B", "C"}));

    // Deleted after the vectors were read into memory, with no report: its entry is left out
    // and its position still counts; the list is not refilled from later entries.
    deleteSource("B");
    auto results = searchNotes(2);
    EXPECT_EQ(ids(results), (QStringList{"A"}));
    EXPECT_EQ(ranks(results), (QList<int>{1}));
    // Its rows went with it, and the next search no longer has them either.
    results = searchNotes();
    EXPECT_EQ(ids(results), (QStringList{"A", "C"}));
    EXPECT_EQ(ranks(results), (QList<int>{1, 2}));

    // A keyword entry left behind by a deleted source: the gap stays.
    addSource("D");
    index("D", QStringLiteral("프로젝트 회의"));
    m_service->queries[QStringLiteral("프로젝트")] = e1;
    ASSERT_TRUE(m_queue->write([](SqlConnection &db) {
        db.execute(QStringLiteral("DELETE FROM source WHERE id = 'D'"));
    }).ok());
    results = searchNotes(10, 0.3f, QStringLiteral("프로젝트"));
    EXPECT_EQ(ids(results), (QStringList{"A", "C"}));
    EXPECT_EQ(ranks(results), (QList<int>{1, 3})); // A and D tie at 1/61; A goes first by id
}

TEST_F(VectorSearchEngineTest, EmptyCases)
{
    EXPECT_TRUE(searchNotes().isEmpty());
    addSource("A");
    addVector("A", 0, atCosine(0.9f));
    index("A", QStringLiteral("프로젝트 회의"));
    EXPECT_TRUE(searchNotes(0).isEmpty());
    auto wikis = m_engine->searchWikis(QStringLiteral("query"), 5, 0.3f);
    ASSERT_TRUE(wikis.ok());
    EXPECT_TRUE(wikis->isEmpty());
}

TEST_F(VectorSearchEngineTest, WithoutTheModelAnswersFromKeywordsAlone)
{
    for (const char *id : {"A", "B", "C"})
        addSource(QString::fromLatin1(id));
    addVector("A", 0, atCosine(0.9f));
    index("C", QStringLiteral("프로젝트 회의 회의"));
    index("B", QStringLiteral("프로젝트 일정"));
    addWiki("W", QStringLiteral("프로젝트"));
    replaceWikiVectors("W", {atCosine(0.9f)});

    EmbeddingService missing(QDir(tempPath()).filePath(QStringLiteral("no-models")));
    auto engine = makeEngine(missing);
    test::LogCapture log;
    auto results = engine->searchNotes(QStringLiteral("프로젝트 회의"), 10, 0.45f);
    ASSERT_TRUE(results.ok());
    ASSERT_EQ(ids(*results), (QStringList{"C", "B"}));
    for (const SearchResult &result : *results) {
        EXPECT_TRUE(result.keywordOnly);
        EXPECT_EQ(result.score, 0.45f);
        EXPECT_TRUE(result.chunkScores.isEmpty());
    }
    int lines = 0;
    for (const QString &line : log.lines())
        lines += line.startsWith(withoutModelPrefix) ? 1 : 0;
    EXPECT_EQ(lines, 1);

    auto wikis = engine->searchWikis(QStringLiteral("프로젝트"), 5, 0.3f);
    ASSERT_TRUE(wikis.ok());
    EXPECT_TRUE(wikis->isEmpty());
    EXPECT_EQ(engine->notePieces({}, QStringLiteral("text")), std::nullopt);
}

TEST_F(VectorSearchEngineTest, AFailedQueryEmbeddingIsKeywordOnly)
{
    addSource("A");
    addVector("A", 0, atCosine(0.9f));
    index("A", QStringLiteral("프로젝트 회의"));
    test::LogCapture log;
    const auto results = searchNotes(10, 0.3f, QStringLiteral("프로젝트"));
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0].keywordOnly);
    EXPECT_TRUE(log.lines().join('\n').contains(withoutModelPrefix));
}

TEST_F(VectorSearchEngineTest, ReportedReplacementsAreReadAgainAndHalfDoneOnesAreNotSeen)
{
    for (const char *id : {"A", "B"})
        addSource(QString::fromLatin1(id));
    addVector("A", 0, atCosine(0.9f));
    addVector("B", 0, atCosine(0.5f));
    ASSERT_EQ(ids(searchNotes()), (QStringList{"A", "B"}));
    const quint64 generation = m_engine->noteVectorGeneration();

    // A replacement under way: rows deleted, one of two new rows written.
    m_engine->noteVectorsReplacing("B");
    ASSERT_TRUE(m_queue->write([](SqlConnection &db) {
        storage::EmbeddingRepository::deleteChunks(db, QStringLiteral("B"));
    }).ok());
    addVector("B", 0, atCosine(0.1f));
    auto results = searchNotes();
    ASSERT_EQ(ids(results), (QStringList{"A", "B"}));
    EXPECT_NEAR(results[1].score, 0.5f, 1e-6); // the rows it had

    addVector("B", 1, atCosine(0.95f));
    m_engine->noteVectorsReplaced("B");
    EXPECT_GT(m_engine->noteVectorGeneration(), generation);
    results = searchNotes();
    ASSERT_EQ(ids(results), (QStringList{"B", "A"}));
    EXPECT_EQ(results[0].chunkScores.keys(), (QList<qint64>{1}));

    // Deleted rows reported: gone from the vector list.
    ASSERT_TRUE(m_queue->write([](SqlConnection &db) {
        storage::EmbeddingRepository::deleteChunks(db, QStringLiteral("A"));
    }).ok());
    m_engine->noteVectorsReplaced("A");
    EXPECT_EQ(ids(searchNotes()), (QStringList{"B"}));

    // A new source's rows.
    addSource("C");
    addVector("C", 0, atCosine(0.99f));
    m_engine->noteVectorsReplaced("C");
    EXPECT_EQ(ids(searchNotes()), (QStringList{"C", "B"}));
}

TEST_F(VectorSearchEngineTest, OlderVersionRowsCountUntilReplaced)
{
    addSource("A");
    addVector("A", 0, atCosine(0.8f), QStringLiteral("v2"));
    EXPECT_EQ(ids(searchNotes()), (QStringList{"A"}));
    addVector("A", 0, atCosine(0.4f));
    m_engine->noteVectorsReplaced("A");
    const auto results = searchNotes();
    ASSERT_EQ(results.size(), 1);
    EXPECT_NEAR(results[0].score, 0.4f, 1e-6);
}

TEST_F(VectorSearchEngineTest, InMemoryScanMatchesARescanOfTheRows)
{
    constexpr int dimensions = 1024;
    std::mt19937 random(11);
    std::normal_distribution<float> normal;
    QStringList sourceIds;
    for (int s = 0; s < 300; ++s) {
        const QString id = QStringLiteral("S%1").arg(s, 4, 10, QLatin1Char('0'));
        addSource(id);
        sourceIds.append(id);
        for (int c = 0; c < 1 + s % 3; ++c) {
            QList<float> vector(dimensions);
            for (float &value : vector)
                value = normal(random);
            addVector(id, c, vector);
        }
    }
    std::vector<float> query(dimensions);
    for (float &value : query)
        value = normal(random);
    m_service->queries[QStringLiteral("query")] = query;

    // The rows read and decoded one by one.
    auto rows = storage::EmbeddingRepository(*m_queue).embeddings(QStringLiteral("bge-m3"),
                                                                   QStringLiteral("v3"));
    ASSERT_TRUE(rows.ok());
    QHash<QString, float> best;
    for (const storage::EmbeddingRecord &row : *rows) {
        const float s = cosineSimilarity(query, storage::floatsFromVectorData(row));
        if (s >= 0.02f && (!best.contains(row.ownerId) || s > best.value(row.ownerId)))
            best.insert(row.ownerId, s);
    }
    const auto expected = rankedEntries(best, 20);
    ASSERT_FALSE(expected.isEmpty());

    const auto results = searchNotes(20, 0.02f);
    ASSERT_EQ(results.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(results[i].source.id, expected[i].first);
        EXPECT_NEAR(results[i].score, expected[i].second, 1e-6);
    }
}

TEST_F(VectorSearchEngineTest, WikiSearchOrdersPagesAndSkipsMissingOnes)
{
    addWiki("P1", QStringLiteral("일정"));
    addWiki("P2", QStringLiteral("회의"));
    addWiki("P3", QStringLiteral("검색"));
    replaceWikiVectors("P1", {atCosine(0.6f), atCosine(0.1f)});
    replaceWikiVectors("P2", {atCosine(0.9f)});
    replaceWikiVectors("P3", {atCosine(0.5f)});

    auto results = m_engine->searchWikis(QStringLiteral("query"), 5, 0.3f);
    ASSERT_TRUE(results.ok());
    ASSERT_EQ(results->size(), 3);
    EXPECT_EQ(results->at(0).wiki.id, "P2");
    EXPECT_EQ(results->at(1).wiki.id, "P1");
    EXPECT_EQ(results->at(1).chunkScores.keys(), (QList<qint64>{0}));

    // A page deleted after the vectors were read keeps its position; a re-synthesis reported.
    ASSERT_TRUE(m_queue->write([](SqlConnection &db) {
        db.execute(QStringLiteral("DELETE FROM wiki WHERE id = 'P1'"));
    }).ok());
    replaceWikiVectors("P3", {atCosine(0.95f)});
    results = m_engine->searchWikis(QStringLiteral("query"), 5, 0.3f);
    ASSERT_TRUE(results.ok());
    ASSERT_EQ(results->size(), 2);
    EXPECT_EQ(results->at(1).rank, 3);
    m_engine->wikiVectorsReplaced("P3");
    results = m_engine->searchWikis(QStringLiteral("query"), 1, 0.3f);
    ASSERT_TRUE(results.ok());
    ASSERT_EQ(results->size(), 1);
    EXPECT_EQ(results->at(0).wiki.id, "P3");
    EXPECT_EQ(results->at(0).rank, 1);
}

TEST_F(VectorSearchEngineTest, NotePiecesOnlyWhenTheChunksLineUp)
{
    const QString text = textWithChunks(4);
    addSource("A");
    SearchResult result;
    ASSERT_TRUE(m_queue->read([](SqlConnection &db) {
        return storage::SourceRepository::source(db, QStringLiteral("A"));
    }).ok());
    result.source.id = QStringLiteral("A");

    struct Case {
        const char *name;
        int storedRows;
        QMap<qint64, float> chunkScores;
        bool expectPieces;
    };
    const Case cases[] = {
        {"no chunk scores", 4, {}, false},
        {"rows equal chunks", 4, {{1, 0.5f}}, true},
        {"3 rows, 4 chunks", 3, {{0, 0.5f}}, false},
        {"no rows, score past the chunks", 0, {{5, 0.5f}}, false},
        {"no rows, scores within", 0, {{0, 0.5f}, {2, 0.6f}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_queue->write([](SqlConnection &db) {
            storage::EmbeddingRepository::deleteChunks(db, QStringLiteral("A"));
        }).ok());
        for (int i = 0; i < c.storedRows; ++i)
            addVector("A", i, atCosine(0.5f));
        result.chunkScores = c.chunkScores;
        const auto pieces = m_engine->notePieces(result, text);
        ASSERT_EQ(pieces.has_value(), c.expectPieces);
        if (!pieces)
            continue;
        ASSERT_EQ(pieces->size(), 4);
        for (qsizetype i = 0; i < 4; ++i) {
            EXPECT_EQ(pieces->at(i).index, i);
            EXPECT_FALSE(pieces->at(i).text.isEmpty());
            EXPECT_EQ(pieces->at(i).score.has_value(), c.chunkScores.contains(i));
        }
    }
    result.chunkScores = {{0, 0.5f}};
    EXPECT_EQ(m_engine->notePieces(result, QString()), std::nullopt); // empty text
}

TEST_F(VectorSearchEngineTest, WikiPiecesJoinTitleSummaryAndMarkdown)
{
    WikiSearchResult result;
    result.wiki.id = QStringLiteral("P");
    result.wiki.title = QStringLiteral("회의");
    result.chunkScores = {{0, 0.5f}};
    EXPECT_EQ(m_engine->wikiPieces(result, std::nullopt), std::nullopt);
    EXPECT_EQ(m_engine->wikiPieces(result, QString()), std::nullopt);

    const auto pieces = m_engine->wikiPieces(result, QStringLiteral("오늘 일정을 확인했다"));
    ASSERT_TRUE(pieces.has_value());
    ASSERT_EQ(pieces->size(), 1);
    EXPECT_EQ(pieces->at(0).text, QStringLiteral("회의\n오늘 일정을 확인했다"));
    EXPECT_EQ(pieces->at(0).score, 0.5f);

    result.wiki.summary = QStringLiteral("요약은");
    const auto withSummary = m_engine->wikiPieces(result, QStringLiteral("답변"));
    ASSERT_TRUE(withSummary.has_value());
    EXPECT_EQ(withSummary->at(0).text, QStringLiteral("회의\n요약은\n답변"));
}

} // namespace
} // namespace quorlin::search
