/*
 * Pins how wiki pages, links, memberships, revisions and embeddings are turned into rows and back.
 * Most tests write a record through the queue and compare what is read with the original; where
 * the stored form itself matters they look at the raw column or count rows in SQL, since a writer
 * and reader that agree on a wrong form would still round-trip. Others plant bad text directly to
 * see the read fail. The enumeration and equality tests need no store and use no fixture.
 */
#include "storage/wikiembeddings.h"
#include "storage/embeddingrecord.h"
#include "storage/wikilinks.h"
#include "storage/wikirevision.h"
#include "wikifixture.h"

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

using test::WikiStoreTest;

class WikiRecordsTest : public WikiStoreTest {};

TEST_F(WikiRecordsTest, PageWithAbsentOptionalsStoresNullsAndReadsBackEqual)
{
    const Wiki wiki = storePage(QStringLiteral("w1"), QStringLiteral("주제"));
    // Reads the raw row, because a converted Wiki would not show whether an absent field was
    // stored as NULL or as some text.
    const auto row = queue().read([](SqlConnection &db) {
        return *db.queryOne(QStringLiteral("SELECT * FROM wiki WHERE id = 'w1'"));
    });
    ASSERT_TRUE(row.ok());
    for (const char *column : {"summary", "markdown_path", "markdown_error", "markdown_updated_at", "folder"})
        EXPECT_TRUE(row->value(QLatin1String(column)).isNull()) << column;
    EXPECT_EQ(row->value(QStringLiteral("markdown_status")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(row->value(QStringLiteral("markdown_reason")).toString(), QStringLiteral("resynthesis"));
    EXPECT_EQ(row->value(QStringLiteral("markdown_edited")).toLongLong(), 0);
    // Times are stored as text with three decimals for the milliseconds, here .250.
    EXPECT_EQ(row->value(QStringLiteral("created_at")).toString(),
              QStringLiteral("2026-03-01 09:00:00.250"));
    EXPECT_EQ(stored(QStringLiteral("w1")), wiki);
}

TEST_F(WikiRecordsTest, PageWithEveryFieldRoundTrips)
{
    // page() builds the record without storing it, so the row is first written by save below with
    // the fields already set.
    Wiki wiki = page(QStringLiteral("w1"));
    wiki.summary = QString(); // present but empty is not absent
    wiki.markdownPath = QStringLiteral("wiki/R/w1.md");
    wiki.markdownStatus = MarkdownStatus::failed;
    wiki.markdownError = QStringLiteral("요약 실패");
    wiki.markdownUpdatedAt = at(7);
    wiki.markdownEdited = true;
    wiki.markdownReason = WikiRevisionReason::promotion;
    wiki.markdownVersion = 12;
    wiki.memberCount = 3;
    wiki.folder = QStringLiteral("a/b");
    save(wiki);
    const auto back = stored(QStringLiteral("w1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, wiki);
    // Qt treats a null QString and an empty one as equal, so this pins that the optional holds a
    // value at all and did not come back as nullopt.
    EXPECT_EQ(back->summary, std::optional<QString>(QString()));
}

TEST_F(WikiRecordsTest, CurrentTimestampDefaultWithoutMillisecondsReads)
{
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        // Names three columns and leaves the rest to the table's defaults, so created_at is filled
        // by the database and not by recordrow::dateTimeText.
        db.execute(QStringLiteral("INSERT INTO wiki (id, title, topic_slug) VALUES ('d', 'D', 'd')"));
    }).ok());
    const auto back = stored(QStringLiteral("d"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->createdAt.isValid());
    // The text carries no zone, and Qt takes such a time as local unless told otherwise; the
    // reader has to mark it as UTC.
    EXPECT_EQ(back->createdAt.timeSpec(), Qt::UTC);
}

// A stored text that is no case name fails the whole fetch, naming the column.
TEST_F(WikiRecordsTest, UnknownEnumerationTextsFailTheRead)
{
    // The link cases need both pages, as a link to a page that is not stored is refused.
    storePage(QStringLiteral("a"));
    storePage(QStringLiteral("b"));
    struct Case {
        const char *sql;
        const char *column;
    };
    // Link names must match in case and spelling: relatedTopic is valid, RelatedTopic and
    // related_topic are not. The last two cases put words where a time and a number belong.
    const Case cases[] = {
        {"INSERT INTO wiki_wiki_link VALUES ('a', 'b', 1.0, 'RelatedTopic')", "kind"},
        {"INSERT INTO wiki_wiki_link VALUES ('a', 'b', 1.0, 'related_topic')", "kind"},
        {"UPDATE wiki SET markdown_status = 'Completed' WHERE id = 'a'", "markdown_status"},
        {"UPDATE wiki SET markdown_reason = 'merge' WHERE id = 'a'", "markdown_reason"},
        {"UPDATE wiki SET created_at = 'yesterday' WHERE id = 'a'", "created_at"},
        {"UPDATE wiki SET markdown_version = 'many' WHERE id = 'a'", "markdown_version"},
    };
    for (const Case &c : cases) {
        // Puts page a back in order before planting the next bad value. Without this the
        // markdown_status left by the third case could fail the fourth, and the error would name
        // the wrong column.
        ASSERT_TRUE(queue().write([&](SqlConnection &db) {
            db.execute(QStringLiteral("DELETE FROM wiki_wiki_link"));
            db.execute(QStringLiteral("UPDATE wiki SET markdown_status = 'pending', "
                                      "markdown_reason = 'edit', markdown_version = 0, created_at = ? WHERE id = 'a'"),
                       {recordrow::dateTimeText(at(0))});
            db.executeScript(QLatin1String(c.sql));
        }).ok()) << c.sql;
        // Both reads run in each round, but only the one that owns the column is judged: kind
        // belongs to the links, the other columns to the pages.
        const auto links = repository().linkedWikiIds();
        const auto pages = queue().read([](SqlConnection &db) { return WikiRepository::fetchAll(db); });
        const auto &error = QLatin1String(c.column) == QLatin1String("kind") ? links.error()
                                                                             : pages.error();
        EXPECT_FALSE(QLatin1String(c.column) == QLatin1String("kind") ? links.ok() : pages.ok()) << c.sql;
        EXPECT_TRUE(error.message().contains(QLatin1String(c.column))) << error.message().toStdString();
    }
}

TEST_F(WikiRecordsTest, RelatedTopicReadsBackWithItsExactCase)
{
    storePage(QStringLiteral("a"));
    storePage(QStringLiteral("b"));
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        WikiWikiLink::save(db, QStringLiteral("a"), QStringLiteral("b"), 0.8, WikiLinkKind::relatedTopic);
    }).ok());
    // Looks at the stored text itself; the read below would also pass if writing and reading
    // shared another spelling.
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM wiki_wiki_link WHERE kind = 'relatedTopic'")), 1);
    const auto links = repository().linkedWikiIds();
    ASSERT_TRUE(links.ok());
    ASSERT_EQ(links->size(), 1);
    EXPECT_EQ(links->first(), (WikiWikiLink{QStringLiteral("a"), QStringLiteral("b"), 0.8,
                                            WikiLinkKind::relatedTopic}));
}

TEST(WikiEnumerationTest, StoredNamesAreExactCaseNames)
{
    for (WikiLinkKind kind : {WikiLinkKind::explicit_, WikiLinkKind::comembership,
                              WikiLinkKind::relatedTopic, WikiLinkKind::similarity})
        EXPECT_EQ(wikiLinkKindFromName(wikiLinkKindName(kind)), kind);
    // The underscore is there because explicit is a C++ keyword; the stored name goes without it.
    EXPECT_EQ(wikiLinkKindName(WikiLinkKind::explicit_), QStringLiteral("explicit"));
    EXPECT_FALSE(wikiLinkKindFromName(QStringLiteral("Explicit")));
    EXPECT_FALSE(wikiLinkKindFromName(QString()));
    for (WikiRevisionReason reason : {WikiRevisionReason::resynthesis, WikiRevisionReason::edit,
                                      WikiRevisionReason::promotion})
        EXPECT_EQ(wikiRevisionReasonFromName(wikiRevisionReasonName(reason)), reason);
    EXPECT_FALSE(wikiRevisionReasonFromName(QStringLiteral("Edit")));
}

TEST_F(WikiRecordsTest, ZeroAndAbsentMatchScoresDiffer)
{
    storePage(QStringLiteral("w"));
    addSource(QStringLiteral("s1"));
    addSource(QStringLiteral("s2"));
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        // Zero is a real score and nullopt means none. A null QVariant converts to 0.0, so the
        // reader must test for NULL before converting or the two would merge.
        NoteWikiLink::save(db, QStringLiteral("s1"), QStringLiteral("w"), 0.0);
        NoteWikiLink::save(db, QStringLiteral("s2"), QStringLiteral("w"), std::nullopt);
    }).ok());
    const auto links = queue().read([](SqlConnection &db) {
        QList<NoteWikiLink> links;
        for (const QVariantMap &row :
             db.queryAll(QStringLiteral("SELECT * FROM note_wiki_link ORDER BY source_id")))
            links.append(NoteWikiLink::fromRow(row));
        return links;
    });
    ASSERT_TRUE(links.ok());
    ASSERT_EQ(links->size(), 2);
    EXPECT_EQ(links->at(0).matchScore, std::optional<double>(0.0));
    EXPECT_EQ(links->at(1).matchScore, std::nullopt);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM note_wiki_link WHERE match_score IS NULL")), 1);
    // Copies one record and clears just the score, so nothing else can cause the inequality.
    NoteWikiLink zero = links->at(0);
    NoteWikiLink absent = zero;
    absent.matchScore.reset();
    EXPECT_NE(zero, absent);
}

TEST(WikiRecordEqualityTest, EveryFieldTakesPart)
{
    Wiki a;
    a.id = QStringLiteral("w");
    a.createdAt = a.updatedAt = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    Wiki b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.memberCount = 1;
    EXPECT_NE(a, b);
    // Unequal values may share a hash in general; this check pins that memberCount feeds into
    // qHash.
    EXPECT_NE(qHash(a), qHash(b));
    // b goes back to a before the next change, so each inequality comes from a single field.
    b = a;
    b.folder = QString();
    EXPECT_NE(a, b) << "an empty folder is not an absent one";
    b = a;
    // One millisecond is enough to make two pages differ.
    b.updatedAt = b.updatedAt.addMSecs(1);
    EXPECT_NE(a, b);

    WikiRevision r1{QStringLiteral("r"), QStringLiteral("w"), QStringLiteral("p"), 1, std::nullopt,
                    WikiRevisionReason::edit, std::nullopt, a.createdAt};
    WikiRevision r2 = r1;
    EXPECT_EQ(qHash(r1), qHash(r2));
    r2.summary = QStringLiteral("s");
    EXPECT_NE(r1, r2);
}

TEST_F(WikiRecordsTest, RevisionAndEmbeddingRowsRoundTrip)
{
    storePage(QStringLiteral("w"));
    const WikiRevision revision{QStringLiteral("R1"), QStringLiteral("w"),
                                QStringLiteral(".revisions/wiki/w/R1.md"), 4, QStringLiteral("요약"),
                                WikiRevisionReason::edit, QStringLiteral("s1,s2"), at(3)};
    WikiEmbeddingRecord embedding;
    embedding.id = QStringLiteral("E1");
    embedding.ownerId = QStringLiteral("w");
    // Four bytes make one float, which agrees with dimensions = 1; the last check reads them back
    // as 1.0f.
    embedding.vector = QByteArray::fromHex("0000803f");
    embedding.embeddingModel = QStringLiteral("bge-m3");
    embedding.embeddingVersion = QStringLiteral("v2");
    embedding.dimensions = 1;
    // The sole chunk has index 2, so a reader that numbered chunks from 0 would be caught.
    embedding.chunkIndex = 2;
    embedding.createdAt = at(4);
    ASSERT_TRUE(queue().write([&](SqlConnection &db) {
        recordrow::insertRow(db, WikiRevision::tableName, revision.toRow());
        recordrow::insertRow(db, WikiEmbeddingRecord::tableName, embedding.toRow());
    }).ok());
    // Without a WHERE this relies on the table holding one revision. The embedding is asked for by
    // the same model and version it was stored with.
    const auto back = queue().read([](SqlConnection &db) {
        return std::make_pair(
            WikiRevision::fromRow(*db.queryOne(QStringLiteral("SELECT * FROM wiki_revision"))),
            WikiEmbeddings::embeddings(db, QStringLiteral("bge-m3"), QStringLiteral("v2")));
    });
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->first, revision);
    ASSERT_EQ(back->second.size(), 1);
    const WikiEmbeddingRecord &read = back->second.first();
    EXPECT_EQ(read.vector, embedding.vector);
    EXPECT_EQ(read.chunkIndex, 2);
    EXPECT_EQ(read.createdAt, embedding.createdAt);
    EXPECT_EQ(floatsFromVectorData(read), QList<float>{1.0f});
}

} // namespace
} // namespace quorlin::storage
