/*
 * Checks how a wiki's vectors are replaced, counted and found missing, against a real database.
 * Each test stores a page first, since embedding rows refer to it by foreign key, then writes
 * through replace and looks at the raw rows or at what the queries answer. The default model and
 * version are the pair the counts ask for, so a test names another only for rows that should not
 * match.
 */
#include "storage/wikiembeddings.h"
#include "storage/vectordata.h"
#include "wikifixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorlin::storage {
namespace {

class WikiEmbeddingsTest : public test::WikiStoreTest {
protected:
    Result<void, DatabaseError> replace(const QString &wikiId, const QList<QList<float>> &vectors,
                                        const QString &model = QStringLiteral("bge-m3"),
                                        const QString &version = QStringLiteral("v2"))
    {
        return queue().write([&](SqlConnection &db) {
            WikiEmbeddings::replaceEmbeddings(db, wikiId, vectors, model, version);
        });
    }

    // Reads the whole table and filters here, so the check does not lean on the queries under
    // test. The SELECT has no ORDER BY, hence the sort by chunk index. A failed read looks the
    // same as no rows.
    QList<WikiEmbeddingRecord> rowsOf(const QString &wikiId)
    {
        auto all = queue().read([](SqlConnection &db) {
            QList<WikiEmbeddingRecord> rows;
            for (const QVariantMap &row : db.queryAll(QStringLiteral("SELECT * FROM wiki_embedding")))
                rows.append(WikiEmbeddingRecord::fromRow(row));
            return rows;
        }).valueOr({});
        all.removeIf([&](const WikiEmbeddingRecord &r) { return r.ownerId != wikiId; });
        std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.chunkIndex < b.chunkIndex; });
        return all;
    }

    // A failed read gives -1, which no expected count can match; 0 would pass for a wiki without
    // vectors.
    qint64 embeddingCount(const QString &wikiId, const QString &version = QStringLiteral("v2"))
    {
        return queue().read([&](SqlConnection &db) {
            return WikiEmbeddings::embeddingCount(db, wikiId, QStringLiteral("bge-m3"), version);
        }).valueOr(-1);
    }
};

TEST_F(WikiEmbeddingsTest, ReplacementLeavesExactlyTheLastVectorsInOrder)
{
    storePage(QStringLiteral("w"));
    ASSERT_TRUE(replace(QStringLiteral("w"), {{1}, {2}, {3}}).ok());
    ASSERT_TRUE(replace(QStringLiteral("w"), {{5}}, QStringLiteral("old-model"), QStringLiteral("v1")).ok());
    EXPECT_EQ(rowsOf(QStringLiteral("w")).size(), 1) << "other models and versions go too";
    ASSERT_TRUE(replace(QStringLiteral("w"), {{7, 8}, {9, 10}}).ok());

    const QList<WikiEmbeddingRecord> rows = rowsOf(QStringLiteral("w"));
    ASSERT_EQ(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i].chunkIndex, i);
        EXPECT_EQ(rows[i].embeddingModel, QStringLiteral("bge-m3"));
        EXPECT_EQ(rows[i].embeddingVersion, QStringLiteral("v2"));
        EXPECT_EQ(rows[i].dimensions, 2);
        // 36 characters is a UUID with its hyphens and no braces.
        EXPECT_EQ(rows[i].id.size(), 36);
        EXPECT_EQ(rows[i].id, rows[i].id.toUpper());
    }
    EXPECT_EQ(floatsFromVectorData(rows[1]), (QList<float>{9, 10}));
    EXPECT_NE(rows[0].id, rows[1].id);

    // An empty list is a valid replacement: it succeeds and leaves the wiki with no rows.
    ASSERT_TRUE(replace(QStringLiteral("w"), {}).ok());
    EXPECT_EQ(embeddingCount(QStringLiteral("w")), 0);
}

TEST_F(WikiEmbeddingsTest, LargeVectorStoredAsFourBytesPerValue)
{
    storePage(QStringLiteral("w"));
    QList<float> vector(1024, 0.5f);
    ASSERT_TRUE(replace(QStringLiteral("w"), {vector}).ok());
    // SQLite's length() counts bytes for a blob, so 1024 floats give 4 * 1024 = 4096.
    EXPECT_EQ(countRows(QStringLiteral("SELECT length(vector) FROM wiki_embedding")), 4096);
    EXPECT_EQ(countRows(QStringLiteral("SELECT dimensions FROM wiki_embedding")), 1024);
    EXPECT_EQ(embeddingCount(QStringLiteral("w")), 1);
    EXPECT_EQ(embeddingCount(QStringLiteral("w"), QStringLiteral("v1")), 0);
    EXPECT_EQ(embeddingCount(QStringLiteral("nobody")), 0);
}

TEST_F(WikiEmbeddingsTest, InsertFailingHalfWayKeepsThePreviousRows)
{
    storePage(QStringLiteral("w"));
    ASSERT_TRUE(replace(QStringLiteral("w"), {{1}, {2}}).ok());
    const QList<WikiEmbeddingRecord> before = rowsOf(QStringLiteral("w"));
    // The trigger refuses the second vector, chunk index 1. RAISE(ABORT) undoes only the failing
    // statement and leaves an open transaction open, so the old rows survive only if the whole
    // write is rolled back. Being TEMP, the trigger exists only on the connection that created it.
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        db.executeScript(QStringLiteral(
            "CREATE TEMP TRIGGER refuse_second BEFORE INSERT ON wiki_embedding "
            "WHEN NEW.chunk_index = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }).ok());
    EXPECT_FALSE(replace(QStringLiteral("w"), {{7}, {8}, {9}}).ok());
    const QList<WikiEmbeddingRecord> after = rowsOf(QStringLiteral("w"));
    ASSERT_EQ(after.size(), 2);
    // The same id shows that the old row itself is still there, not a new row with equal content.
    EXPECT_EQ(after[0].id, before[0].id);
    EXPECT_EQ(after[1].vector, before[1].vector);
    // The trigger is still in place but lets chunk index 0 through, so this failure comes from the
    // absent page.
    EXPECT_FALSE(replace(QStringLiteral("missing"), {{1}}).ok()) << "foreign key";
}

TEST_F(WikiEmbeddingsTest, PagesMissingVectorsHaveAFileAndNoRowOfThatVersion)
{
    struct Case {
        const char *id;
        bool hasFile;
        const char *version; // of its rows, or null for none
        bool listed;
    };
    // Each case changes one thing from the case before: a file is added, then rows of another
    // version, then the version asked for.
    const Case cases[] = {
        {"nofile", false, nullptr, false},
        {"novectors", true, nullptr, true},
        {"otherversion", true, "v1", true},
        {"current", true, "v2", false},
    };
    for (const Case &c : cases) {
        Wiki wiki = page(QLatin1String(c.id));
        if (c.hasFile)
            wiki.markdownPath = QStringLiteral("wiki/%1.md").arg(QLatin1String(c.id));
        save(wiki);
        if (c.version) {
            ASSERT_TRUE(replace(wiki.id, {{1}, {2}}, QStringLiteral("bge-m3"), QLatin1String(c.version)).ok());
        }
    }
    const auto missing = queue().read([](SqlConnection &db) {
        return WikiEmbeddings::wikisMissingEmbeddings(db, QStringLiteral("bge-m3"), QStringLiteral("v2"));
    });
    ASSERT_TRUE(missing.ok());
    QStringList ids;
    for (const Wiki &wiki : *missing)
        ids.append(wiki.id);
    ids.sort();
    // Compared as a sorted list and not as a set: "otherversion" has two rows, and a query that
    // gave the page once for each row would fail here.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("novectors"), QStringLiteral("otherversion")}));
}

} // namespace
} // namespace quorlin::storage
