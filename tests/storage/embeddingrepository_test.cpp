/*
 * Exercises EmbeddingRepository through the database queue of the base fixture. Tests store source
 * rows before embeddings, because an embedding row without its owner is refused, and then check
 * what reads, counts, averages and backfill lists make of the rows. Results hold either a value or
 * an error, and the helpers turn an error into a value the tests do not expect, so a failed query
 * cannot pass as an empty one. The static repository functions take a connection and therefore run
 * inside a read or write of the queue.
 */
#include "sourcefixture.h"
#include "storage/embeddingrepository.h"
#include "storage/sqlconnection.h"
#include "storage/vectordata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quorlin::storage {
namespace {

const QString model = QStringLiteral("bge-m3");

class EmbeddingRepositoryTest : public quorlin::test::SourceFixture {
protected:
    void SetUp() override
    {
        // The base has to run first: the next line dereferences the queue it sets up.
        SourceFixture::SetUp();
        m_embeddings = std::make_unique<EmbeddingRepository>(*m_queue);
    }

    // The row is in the database before the source is returned, so embeddings can refer to it at
    // once. Completed is the default because sources in another state are not listed for backfill.
    Source storedSource(ProcessingStatus status = ProcessingStatus::completed)
    {
        Source source = makeSource(QStringLiteral("memo"));
        source.processingStatus = status;
        insert(source);
        return source;
    }

    // The defaults file the row under the same model and version that count() asks for; a test
    // names others only to create rows that should be told apart. The returned record is the one
    // built in memory, not one read back.
    EmbeddingRecord save(const QString &sourceId, const QList<float> &vector, qint64 chunkIndex,
                         const QString &version = QStringLiteral("v3"),
                         const QString &modelName = model)
    {
        const EmbeddingRecord record =
            EmbeddingRecord::make(sourceId, vector, modelName, version, chunkIndex);
        EXPECT_TRUE(m_embeddings->save(record).ok());
        return record;
    }

    qint64 count(const QString &sourceId, const QString &version = QStringLiteral("v3"))
    {
        // A failed query gives -1, which no count can be, so it stays distinct from 0 rows.
        return m_embeddings->chunkCount(sourceId, model, version).valueOr(-1);
    }

    // Three outcomes stay apart: nullopt for a source without rows, a list for a computed mean,
    // and {-999} after a failed query.
    std::optional<QList<float>> mean(const QString &sourceId)
    {
        auto result = m_embeddings->meanVector(sourceId);
        EXPECT_TRUE(result.ok());
        return result.valueOr(QList<float>{-999});
    }

    static QStringList ids(const QList<Source> &sources)
    {
        QStringList result;
        for (const Source &source : sources)
            result.append(source.id);
        // Sorted so that comparisons do not depend on the order in which the query lists sources;
        // the expected lists are sorted the same way.
        result.sort();
        return result;
    }

    // Being a member of the derived class, it is destroyed before the members of the base.
    std::unique_ptr<EmbeddingRepository> m_embeddings;
};

TEST_F(EmbeddingRepositoryTest, RecordRoundTripsAndSaveUpdatesById)
{
    const Source source = storedSource();
    EmbeddingRecord record = save(source.id, {1.5f, -2.0f, 0.25f}, 4);
    EXPECT_EQ(record.id.size(), 36);
    EXPECT_EQ(record.id, record.id.toUpper());
    EXPECT_EQ(record.dimensions, 3);
    // Ids must differ even for the same source, since save() takes an equal id to mean the same
    // row and would overwrite it.
    EXPECT_NE(EmbeddingRecord::make(source.id, {}, model, QStringLiteral("v3"), 0).id, record.id);

    auto rows = m_embeddings->records(source.id);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 1);
    const EmbeddingRecord &read = rows->first();
    EXPECT_EQ(read.id, record.id);
    EXPECT_EQ(read.ownerId, source.id);
    EXPECT_EQ(read.vector, vectorDataFromFloats({1.5f, -2.0f, 0.25f}));
    EXPECT_EQ(read.embeddingModel, model);
    EXPECT_EQ(read.embeddingVersion, QStringLiteral("v3"));
    EXPECT_EQ(read.dimensions, 3);
    EXPECT_EQ(read.chunkIndex, 4);
    EXPECT_EQ(read.createdAt, record.createdAt);

    // Same id again: the row changes in place, no second row.
    record.vector = vectorDataFromFloats({9.0f});
    // The field does not follow the vector by itself; whoever swaps the vector in a record sets
    // both.
    record.dimensions = 1;
    ASSERT_TRUE(m_embeddings->save(record).ok());
    // This replaces the list that the reference above points into, so that reference must not be
    // used from here on.
    rows = m_embeddings->records(source.id);
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(floatsFromVectorData(rows->first()), QList<float>{9.0f});
    EXPECT_EQ(rows->first().dimensions, 1);
}

TEST_F(EmbeddingRepositoryTest, RowsBelongToAnExistingSourceAndGoWithIt)
{
    const auto orphan = m_embeddings->save(
        EmbeddingRecord::make(QStringLiteral("NO-SUCH-SOURCE"), {1}, model, QStringLiteral("v3"), 0));
    ASSERT_FALSE(orphan.ok());
    EXPECT_TRUE(orphan.error().isConstraint());

    const Source source = storedSource();
    save(source.id, {1}, 0);
    save(source.id, {2}, 1);
    // Only the source row is deleted here; its embeddings have to go as a consequence. The count
    // must then be 0 rather than the -1 of a failed query.
    ASSERT_TRUE(m_queue->write([&](SqlConnection &db) { SourceRepository::deleteRow(db, source.id); }).ok());
    EXPECT_EQ(count(source.id), 0);
}

TEST_F(EmbeddingRepositoryTest, DeleteChunksRemovesEveryVersionOfThatSourceOnly)
{
    const Source a = storedSource();
    const Source b = storedSource();
    EXPECT_TRUE(m_embeddings->deleteChunks(a.id).ok()) << "a source without rows";

    // One row each for the usual pair, another version and another model: deleteChunks() takes
    // only the source id, so none of the three may survive.
    save(a.id, {1}, 0);
    save(a.id, {1}, 1, QStringLiteral("v2"));
    save(a.id, {1}, 0, QStringLiteral("v3"), QStringLiteral("other-model"));
    save(b.id, {1}, 0);
    ASSERT_TRUE(m_embeddings->deleteChunks(a.id).ok());
    EXPECT_TRUE(m_embeddings->records(a.id)->isEmpty());
    EXPECT_EQ(count(b.id), 1);
}

TEST_F(EmbeddingRepositoryTest, ChunkCountIsPerSourceModelAndVersion)
{
    const Source a = storedSource();
    const Source b = storedSource();
    save(a.id, {1}, 0);
    save(a.id, {1}, 1);
    save(a.id, {1}, 0, QStringLiteral("v2"));
    save(a.id, {1}, 0, QStringLiteral("v3"), QStringLiteral("other-model"));
    save(b.id, {1}, 0);

    // Of the four rows of this source, only chunks 0 and 1 match both model and version; the v2
    // row and the other model's row are not counted.
    EXPECT_EQ(count(a.id), 2);
    EXPECT_EQ(count(a.id, QStringLiteral("v2")), 1);
    EXPECT_EQ(count(b.id), 1);
    EXPECT_EQ(count(QStringLiteral("unknown")), 0);
}

TEST_F(EmbeddingRepositoryTest, RecordsComeInChunkOrder)
{
    const Source source = storedSource();
    // Saved out of order, so insertion order cannot pass for chunk order. The vector holds its own
    // index, which shows that it stayed with its row.
    for (int index : {2, 0, 3, 1})
        save(source.id, {float(index)}, index);
    auto rows = m_embeddings->records(source.id);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows->at(i).chunkIndex, i);
        EXPECT_EQ(floatsFromVectorData(rows->at(i)), QList<float>{float(i)});
    }
}

TEST_F(EmbeddingRepositoryTest, MeanVector)
{
    struct Case {
        const char *name;
        QList<QByteArray> blobs; // in chunk order
        // nullopt means there are no rows at all; an empty list means there are rows, but the
        // first holds no complete float.
        std::optional<QList<float>> expected;
    };
    // Parentheses matter: they give 1024 copies of 1.0, while braces would give a list of the two
    // numbers 1024 and 1.
    const QList<float> wide(1024, 1.0f);
    // The first row sets the length and rows of another length count neither in the sum nor in the
    // divisor: with 1024, 512 and 1024 floats the mean is (1 + 3) / 2 = 2. A first blob of 2 bytes
    // is shorter than one 4-byte float, so the length is 0 and the later row of two floats is left
    // out. The last case is (1 + 1 + 2) times 1/3, about 1.333.
    const Case cases[] = {
        {"no rows", {}, std::nullopt},
        {"one row unchanged", {vectorDataFromFloats({0.1f, -7.0f})}, QList<float>{0.1f, -7.0f}},
        {"two rows", {vectorDataFromFloats({1, 2}), vectorDataFromFloats({3, 4})}, QList<float>{2, 3}},
        {"other length left out",
         {vectorDataFromFloats(wide), vectorDataFromFloats(QList<float>(512, 5.0f)),
          vectorDataFromFloats(QList<float>(1024, 3.0f))},
         QList<float>(1024, 2.0f)},
        {"short first blob", {QByteArray("\x01\x02", 2), vectorDataFromFloats({1, 2})}, QList<float>{}},
        {"three rows scaled by the reciprocal",
         {vectorDataFromFloats({1}), vectorDataFromFloats({1}), vectorDataFromFloats({2})},
         QList<float>{4.0f * (1.0f / 3.0f)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Source source = storedSource();
        for (qsizetype i = 0; i < c.blobs.size(); ++i) {
            // Built from an empty list and then given raw bytes, so a blob need not be a whole
            // number of floats. The dimensions field is not updated, so the mean has to go by the
            // blobs themselves.
            EmbeddingRecord record = EmbeddingRecord::make(source.id, {}, model, QStringLiteral("v3"), i);
            record.vector = c.blobs.at(i);
            ASSERT_TRUE(m_embeddings->save(record).ok());
        }
        EXPECT_EQ(mean(source.id), c.expected);
    }
}

TEST_F(EmbeddingRepositoryTest, SearchRowsPreferTheRequestedVersionPerSource)
{
    const Source onlyV3 = storedSource();
    const Source onlyV2 = storedSource();
    const Source both = storedSource();
    const Source otherModel = storedSource();
    save(onlyV3.id, {1}, 0);
    save(onlyV3.id, {2}, 1);
    save(onlyV2.id, {3}, 0, QStringLiteral("v2"));
    save(both.id, {4}, 0, QStringLiteral("v2"));
    save(both.id, {5}, 0);
    // There is no v3 row with index 1 for this source, yet this v2 row must stay out: the version
    // is chosen for the source as a whole, not chunk by chunk.
    save(both.id, {6}, 1, QStringLiteral("v2"));
    save(otherModel.id, {7}, 0, QStringLiteral("v3"), QStringLiteral("other-model"));

    auto rows = m_embeddings->embeddings(model, QStringLiteral("v3"));
    ASSERT_TRUE(rows.ok());
    // A multi-hash, since a source can contribute several rows and a plain hash would keep only
    // the last.
    QMultiHash<QString, QString> versions;
    for (const EmbeddingRecord &row : rows.value())
        versions.insert(row.ownerId, row.embeddingVersion);
    EXPECT_EQ(versions.values(onlyV3.id), (QStringList{QStringLiteral("v3"), QStringLiteral("v3")}));
    EXPECT_EQ(versions.values(onlyV2.id), QStringList{QStringLiteral("v2")});
    EXPECT_EQ(versions.values(both.id), QStringList{QStringLiteral("v3")});
    EXPECT_FALSE(versions.contains(otherModel.id));
    // Two rows from the first source, one from the second and one from the third. The total would
    // also reveal a row filed under an unexpected owner.
    EXPECT_EQ(rows->size(), 4);

    EXPECT_TRUE(m_embeddings->embeddings(QStringLiteral("none"), QStringLiteral("v3"))->isEmpty());
}

TEST_F(EmbeddingRepositoryTest, SourcesMissingEmbeddingsListsCompletedSourcesWithoutThatVersion)
{
    const Source current = storedSource();
    const Source olderVersion = storedSource();
    const Source bare = storedSource();
    const Source pending = storedSource(ProcessingStatus::pending);
    const Source processing = storedSource(ProcessingStatus::processing);
    const Source failed = storedSource(ProcessingStatus::failed);
    save(current.id, {1}, 0);
    // Two old rows, so a query that joins sources to their rows without removing duplicates would
    // list this source twice.
    save(olderVersion.id, {1}, 0, QStringLiteral("v2"));
    save(olderVersion.id, {1}, 1, QStringLiteral("v2"));
    save(bare.id, {1}, 0, QStringLiteral("v3"), QStringLiteral("other-model"));

    auto missing = m_embeddings->sourcesMissingEmbeddings(model, QStringLiteral("v3"), 50);
    ASSERT_TRUE(missing.ok());
    QStringList expected{olderVersion.id, bare.id};
    expected.sort();
    EXPECT_EQ(ids(missing.value()), expected) << "each listed once, whole rows decoded";

    // Two sources qualify, so the limit of 1 really cuts the list; which of them remains is left
    // open.
    auto limited = m_embeddings->sourcesMissingEmbeddings(model, QStringLiteral("v3"), 1);
    ASSERT_TRUE(limited.ok());
    EXPECT_EQ(limited->size(), 1);
}

// What the backfill takes up: no rows of the version, or rows that cannot be a whole set.
TEST_F(EmbeddingRepositoryTest, SourcesNeedingEmbeddingsFindsMissingAndDamagedRows)
{
    struct Case {
        const char *name;
        std::function<void(const QString &id)> rows;
        bool needed;
    };
    // A whole set has the indexes 0 to n-1 once each. In the three index cases the row count
    // differs from the highest index plus one: 1, 2 gives 2 against 3; 0, 2 gives 2 against 3; 0,
    // 0, 1 gives 3 against 2.
    const std::vector<Case> cases = {
        {"whole set", [&](const QString &id) { save(id, {1}, 0); save(id, {1}, 1); }, false},
        {"no rows", [](const QString &) {}, true},
        {"other version only", [&](const QString &id) { save(id, {1}, 0, QStringLiteral("v2")); }, true},
        {"first chunk missing", [&](const QString &id) { save(id, {1}, 1); save(id, {1}, 2); }, true},
        {"gap", [&](const QString &id) { save(id, {1}, 0); save(id, {1}, 2); }, true},
        {"index twice", [&](const QString &id) { save(id, {1}, 0); save(id, {1}, 0); save(id, {1}, 1); }, true},
        {"short blob", [&](const QString &id) {
             EmbeddingRecord record = EmbeddingRecord::make(id, {1, 2}, model, QStringLiteral("v3"), 0);
             // Two floats take 8 bytes; 6 remain, which is no whole number of floats, while
             // dimensions still says 2.
             record.vector.chop(2);
             EXPECT_TRUE(m_embeddings->save(record).ok());
         }, true},
    };
    QStringList expected;
    for (const Case &c : cases) {
        const Source source = storedSource();
        c.rows(source.id);
        if (c.needed)
            expected.append(source.id);
    }
    const Source pending = storedSource(ProcessingStatus::pending); // never taken up
    expected.sort();

    const auto needing = [&](const QStringList &excluding) {
        auto listed = m_queue->read([&](SqlConnection &db) {
            return EmbeddingRepository::sourcesNeedingEmbeddings(db, model, QStringLiteral("v3"), 50, excluding);
        });
        EXPECT_TRUE(listed.ok());
        // An empty list after an error cannot match, as both expectations below hold at least one
        // id.
        return listed.ok() ? ids(listed.value()) : QStringList();
    };
    EXPECT_EQ(needing({}), expected);
    // Excluding all but the smallest id must leave exactly that one.
    EXPECT_EQ(needing(expected.mid(1)), expected.mid(0, 1));
}

TEST_F(EmbeddingRepositoryTest, ReplaceChunksIsAllOrNothing)
{
    const Source source = storedSource();
    save(source.id, {1}, 0);
    save(source.id, {1}, 1);
    const QList<EmbeddingRecord> fresh = {EmbeddingRecord::make(source.id, {2}, model, QStringLiteral("v3"), 0),
                                          EmbeddingRecord::make(QStringLiteral("no such source"), {2}, model,
                                                                QStringLiteral("v3"), 1)};

    auto refused = m_queue->write([&](SqlConnection &db) { EmbeddingRepository::replaceChunks(db, source.id, fresh); });

    EXPECT_FALSE(refused.ok()); // the second row breaks the foreign key
    // The old rows were to be deleted and the first new row is valid, so a partly kept write would
    // leave 1 row. Still finding 2 shows that the whole write was rolled back.
    EXPECT_EQ(count(source.id), 2);
    auto replaced = m_queue->write(
        [&](SqlConnection &db) { EmbeddingRepository::replaceChunks(db, source.id, fresh.mid(0, 1)); });
    EXPECT_TRUE(replaced.ok());
    EXPECT_EQ(count(source.id), 1);
}

TEST_F(EmbeddingRepositoryTest, DatabaseErrorsReachTheCaller)
{
    const Source source = storedSource();
    save(source.id, {1}, 0);
    // With the queue closed, each call below has to return an error; an empty list, a zero count
    // or a missing mean would look like a source without embeddings.
    m_queue->close();
    EXPECT_FALSE(m_embeddings->records(source.id).ok());
    EXPECT_FALSE(m_embeddings->meanVector(source.id).ok());
    EXPECT_FALSE(m_embeddings->embeddings(model, QStringLiteral("v3")).ok());
    EXPECT_FALSE(m_embeddings->chunkCount(source.id, model, QStringLiteral("v3")).ok());
    EXPECT_FALSE(m_embeddings->deleteChunks(source.id).ok());
    EXPECT_FALSE(m_embeddings->sourcesMissingEmbeddings(model, QStringLiteral("v3"), 5).ok());
}

} // namespace
} // namespace quorlin::storage
