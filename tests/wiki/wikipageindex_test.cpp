// The page embeddings, the backfill, the re-index after an edit and the related-topic links of
// the re-synthesizer.
#include "wiki/wikiresynthesizer.h"

#include "search/vectorsearchengine.h"
#include "storage/embeddingrecord.h"
#include "storage/vectordata.h"
#include "stubembeddingservice.h"
#include "support/logcapture.h"
#include "wikistorefixture.h"
#include "../search/testmodels.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace quorlin;
using storage::WikiLinkKind;
using storage::WikiWikiLink;
using test::LogCapture;
using test::stubVector;

namespace {

struct StoredVector {
    qint64 chunkIndex;
    QList<float> vector;
    QString model;
    QString version;
    qint64 dimensions;
};

class WikiPageIndexTest : public test::WikiDataTest {
protected:
    void SetUp() override
    {
        WikiDataTest::SetUp();
        m_search = std::make_unique<search::VectorSearchEngine>(
            m_service, queue(), locations(),
            [](const storage::Source &, const std::optional<QString> &) { return QString(); });
        m_resynthesizer = std::make_unique<wiki::WikiResynthesizer>(
            storage::SourceRepository(queue(), locations()), repository(), m_service, m_search.get());
    }

    wiki::WikiResynthesizer &resynthesizer() { return *m_resynthesizer; }

    // A page with a page file holding text (no file when text is absent).
    storage::Wiki pageWithFile(const QString &id, const std::optional<QByteArray> &text,
                               const std::optional<QString> &summary = std::nullopt)
    {
        storage::Wiki wiki = page(id);
        wiki.topicSlug = id.toLower();
        wiki.summary = summary;
        wiki.markdownPath = QStringLiteral("wiki/%1.md").arg(id);
        wiki.markdownStatus = storage::MarkdownStatus::completed;
        if (text)
            putFile(*wiki.markdownPath, *text);
        save(wiki);
        return wiki;
    }

    QList<StoredVector> vectors(const QString &wikiId)
    {
        return queue().read([&](storage::SqlConnection &db) {
            QList<StoredVector> out;
            for (const QVariantMap &row : db.queryAll(QStringLiteral("SELECT * FROM wiki_embedding "
                                                                     "WHERE wiki_id = ? ORDER BY chunk_index"),
                                                      {wikiId})) {
                const auto record = storage::WikiEmbeddingRecord::fromRow(row);
                out.append({record.chunkIndex, storage::floatsFromVectorData(record), record.embeddingModel,
                            record.embeddingVersion, record.dimensions});
            }
            return out;
        }).valueOr({});
    }

    // The vectors of a page as a list of chunk vectors in chunk order.
    QList<QList<float>> chunkVectors(const QString &wikiId)
    {
        QList<QList<float>> out;
        for (const StoredVector &stored : vectors(wikiId))
            out.append(stored.vector);
        return out;
    }

    void link(const QString &from, const QString &to, double weight, WikiLinkKind kind)
    {
        ASSERT_TRUE(queue().write([&](storage::SqlConnection &db) {
            WikiWikiLink::save(db, from, to, weight, kind);
        }).ok());
    }

    QStringList linkTexts()
    {
        QStringList texts;
        for (const WikiWikiLink &link : allLinks())
            texts.append(QStringLiteral("%1>%2 %3 %4")
                             .arg(link.fromWikiId, link.toWikiId, storage::wikiLinkKindName(link.kind))
                             .arg(link.weight.value_or(-1)));
        return texts;
    }

    test::StubEmbeddingService m_service;
    std::unique_ptr<search::VectorSearchEngine> m_search;
    std::unique_ptr<wiki::WikiResynthesizer> m_resynthesizer;
};

TEST_F(WikiPageIndexTest, EmbedsTheNonEmptyOfTitleSummaryAndPageAsOneChunkEach)
{
    const struct {
        const char *name;
        std::optional<QString> summary;
        QString markdown;
        QString text;
    } cases[] = {
        {"all three", QStringLiteral("Short"), QStringLiteral("# Body\nline two"),
         QStringLiteral("Topic\nShort\n# Body\nline two")},
        {"no summary", std::nullopt, QStringLiteral("# Body"), QStringLiteral("Topic\n# Body")},
        {"title alone", QString(), QString(), QStringLiteral("Topic")},
    };
    const storage::Wiki wiki = storePage(QStringLiteral("P"), QStringLiteral("Topic"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const quint64 generation = m_search->wikiVectorGeneration();
        resynthesizer().embedWiki(wiki, c.summary, c.markdown);
        EXPECT_EQ(m_service.chunkedTexts().last(), c.text);

        const QList<StoredVector> stored = vectors(QStringLiteral("P"));
        const QStringList lines = c.text.split(QLatin1Char('\n'));
        ASSERT_EQ(stored.size(), lines.size());
        for (qsizetype i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(stored.at(i).chunkIndex, i);
            EXPECT_EQ(stored.at(i).vector, stubVector(lines.at(i)));
            EXPECT_EQ(stored.at(i).model, QStringLiteral("bge-m3"));
            EXPECT_EQ(stored.at(i).version, QStringLiteral("v2"));
            EXPECT_EQ(stored.at(i).dimensions, 3);
        }
        // The search engine reads the page's vectors again on its next search.
        EXPECT_GT(m_search->wikiVectorGeneration(), generation);
    }
}

TEST_F(WikiPageIndexTest, FailuresKeepTheOldRowsAndLogTheirLine)
{
    const storage::Wiki wiki = storePage(QStringLiteral("P"), QStringLiteral("Topic"));
    addPageVector(QStringLiteral("P"), {9, 9, 9});
    const QString failed = QStringLiteral("[Quorlin] Wiki embedding failed P: ");

    enum class Fault { model, chunking, secondChunk, write };
    const struct {
        const char *name;
        Fault fault;
        QString line;
    } cases[] = {
        {"model missing", Fault::model, QStringLiteral("[Quorlin] Embedding model unavailable for wiki P")},
        {"chunking fails", Fault::chunking, failed},
        {"chunk 2 of 3 fails", Fault::secondChunk, failed},
        {"the write fails", Fault::write, failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_service.failLoad = c.fault == Fault::model;
        m_service.failChunking = c.fault == Fault::chunking;
        m_service.failEmbedAt.reset();
        if (c.fault == Fault::secondChunk)
            m_service.armEmbedFailure(1);
        if (c.fault == Fault::write)
            refuse(QStringLiteral("INSERT"), QStringLiteral("wiki_embedding"));
        const quint64 generation = m_search->wikiVectorGeneration();
        LogCapture log;
        resynthesizer().embedWiki(wiki, QStringLiteral("Summary"), QStringLiteral("Body"));
        const QStringList lines = log.lines();
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines.first().startsWith(c.line)) << lines.first().toStdString();
        EXPECT_EQ(chunkVectors(QStringLiteral("P")), (QList<QList<float>>{{9, 9, 9}}));
        EXPECT_EQ(m_search->wikiVectorGeneration(), generation);
    }
}

TEST_F(WikiPageIndexTest, EmptyTextWritesNothing)
{
    const storage::Wiki untitled = storePage(QStringLiteral("U"), QStringLiteral("U"));
    storage::Wiki blank = untitled;
    blank.title.clear();
    addPageVector(QStringLiteral("U"), {9, 9, 9});
    resynthesizer().embedWiki(blank, QString(), QString());
    EXPECT_TRUE(m_service.chunkedTexts().isEmpty());
    EXPECT_EQ(chunkVectors(QStringLiteral("U")), (QList<QList<float>>{{9, 9, 9}}));
}

TEST_F(WikiPageIndexTest, BackfillEmbedsMissingPagesAndTriesEachOnce)
{
    pageWithFile(QStringLiteral("A"), QByteArray("alpha page"), QStringLiteral("A summary"));
    pageWithFile(QStringLiteral("Gone"), std::nullopt);         // file deleted
    pageWithFile(QStringLiteral("Empty"), QByteArray());        // file emptied
    pageWithFile(QStringLiteral("Bad"), QByteArray("xyz"));      // its embedding fails
    pageWithFile(QStringLiteral("Done"), QByteArray("done"));
    addPageVector(QStringLiteral("Done"), {7, 7, 7});
    storePage(QStringLiteral("NoFile"));
    LogCapture log;
    {
        // Only the page "Bad" fails: its text is "Bad\nxyz", and the chunk "xyz" is refused.
        struct Refuse : test::StubEmbeddingService {
            Result<std::vector<float>, search::EmbeddingError> embed(const QString &text) const override
            {
                if (text == QStringLiteral("xyz"))
                    return fail(search::EmbeddingError::modelFailed(QStringLiteral("refused")));
                return StubEmbeddingService::embed(text);
            }
        } service;
        wiki::WikiResynthesizer resynthesizer(storage::SourceRepository(queue(), locations()),
                                              repository(), service);
        resynthesizer.backfillEmbeddings();

        // Each page with text was chunked exactly once, the others not at all.
        EXPECT_EQ(service.chunkedTexts(),
                  (QStringList{"A\nA summary\nalpha page", "Bad\nxyz"}));
    }
    EXPECT_EQ(chunkVectors(QStringLiteral("A")).size(), 3);
    EXPECT_TRUE(vectors(QStringLiteral("Bad")).isEmpty());
    EXPECT_TRUE(vectors(QStringLiteral("Gone")).isEmpty());
    EXPECT_TRUE(vectors(QStringLiteral("Empty")).isEmpty());
    EXPECT_EQ(chunkVectors(QStringLiteral("Done")), (QList<QList<float>>{{7, 7, 7}}));
    EXPECT_EQ(log.lines(), QStringList{"[Quorlin] Wiki embedding failed Bad: " +
                                       search::EmbeddingError::modelFailed(QStringLiteral("refused")).description()});
}

TEST_F(WikiPageIndexTest, BackfillWithoutModelLogsOnce)
{
    pageWithFile(QStringLiteral("A"), QByteArray("alpha"));
    m_service.failLoad = true;
    LogCapture log;
    resynthesizer().backfillEmbeddings();
    EXPECT_EQ(log.lines(), QStringList{"[Quorlin] Embedding model unavailable for wiki backfill"});
    EXPECT_TRUE(m_service.chunkedTexts().isEmpty());
}

TEST_F(WikiPageIndexTest, ReindexEmbedsThePageThenRewritesOnlyItsSimilarityLinks)
{
    // Q, R, S point three ways; P's new text embeds next to Q, so P and Q are unusually close.
    m_service.vectorOf = [](const QString &chunk) -> std::vector<float> {
        return chunk.startsWith(QLatin1Char('P')) ? std::vector<float>{1, 0, 0} : std::vector<float>{0, 0, 0};
    };
    pageWithFile(QStringLiteral("P"), QByteArray("P body"));
    for (const char *id : {"Q", "R", "S"})
        storePage(QString::fromLatin1(id));
    addPageVector(QStringLiteral("Q"), {1, 0, 0});
    addPageVector(QStringLiteral("R"), {0, 1, 0});
    addPageVector(QStringLiteral("S"), {0, 0, 1});
    link(QStringLiteral("P"), QStringLiteral("S"), 0.4, WikiLinkKind::similarity); // stale
    link(QStringLiteral("S"), QStringLiteral("P"), 0.4, WikiLinkKind::similarity);
    link(QStringLiteral("P"), QStringLiteral("R"), 0.8, WikiLinkKind::relatedTopic);

    resynthesizer().reindexWiki(QStringLiteral("P"));

    EXPECT_EQ(chunkVectors(QStringLiteral("P")), (QList<QList<float>>{{1, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(linkTexts(), (QStringList{"P>Q similarity 1", "P>R relatedTopic 0.8", "Q>P similarity 1"}));
}

TEST_F(WikiPageIndexTest, ReindexOfAPageWithoutTextChangesNothing)
{
    pageWithFile(QStringLiteral("P"), QByteArray()); // emptied by hand
    pageWithFile(QStringLiteral("M"), std::nullopt); // file gone
    storePage(QStringLiteral("Q"));
    addPageVector(QStringLiteral("P"), {5, 5, 5});
    addPageVector(QStringLiteral("Q"), {5, 5, 5});
    link(QStringLiteral("P"), QStringLiteral("Q"), 0.4, WikiLinkKind::similarity);

    for (const char *id : {"P", "M", "unknown"})
        resynthesizer().reindexWiki(QString::fromLatin1(id));

    EXPECT_TRUE(m_service.chunkedTexts().isEmpty());
    EXPECT_EQ(chunkVectors(QStringLiteral("P")), (QList<QList<float>>{{5, 5, 5}}));
    EXPECT_EQ(linkTexts(), QStringList{"P>Q similarity 0.4"});
}

TEST_F(WikiPageIndexTest, RelatedTopicsLinkExistingPagesBothWays)
{
    storage::Wiki self = addPage(QStringLiteral("P"), QStringLiteral("Page"), 1, 1, QStringLiteral("page"));
    addPage(QStringLiteral("ML"), QStringLiteral("Machine Learning"), 1, 1, QStringLiteral("machine-learning"));
    addPage(QStringLiteral("O"), QStringLiteral("Other"), 1, 1, QStringLiteral("other"));
    link(QStringLiteral("P"), QStringLiteral("O"), 1.0, WikiLinkKind::comembership);
    link(QStringLiteral("O"), QStringLiteral("P"), 0.3, WikiLinkKind::similarity);

    resynthesizer().applyRelatedTopics({QStringLiteral("  Machine  Learning \n"), QStringLiteral("PAGE"),
                                        QStringLiteral("nothing here"), QStringLiteral("Other"),
                                        QString()},
                                       self);
    EXPECT_EQ(linkTexts(), (QStringList{"ML>P relatedTopic 0.8", "O>P relatedTopic 0.8",
                                        "P>ML relatedTopic 0.8", "P>O relatedTopic 0.8"}));

    // A copy with an old topic key still never links the page to itself.
    self.topicSlug = QStringLiteral("old-key");
    resynthesizer().applyRelatedTopics({QStringLiteral("page")}, self);
    EXPECT_EQ(allLinks().size(), 4);
}

TEST_F(WikiPageIndexTest, RelatedTopicSaveFailureSkipsOnlyThatTopic)
{
    const storage::Wiki self = addPage(QStringLiteral("P"), QStringLiteral("Page"), 1, 1, QStringLiteral("page"));
    addPage(QStringLiteral("A"), QStringLiteral("A"), 1, 1, QStringLiteral("a"));
    addPage(QStringLiteral("B"), QStringLiteral("B"), 1, 1, QStringLiteral("b"));
    ASSERT_TRUE(queue().write([](storage::SqlConnection &db) {
        db.executeScript(QStringLiteral("CREATE TEMP TRIGGER refuse_a BEFORE INSERT ON wiki_wiki_link "
                                        "WHEN NEW.to_wiki_id = 'A' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }).ok());

    resynthesizer().applyRelatedTopics({QStringLiteral("A"), QStringLiteral("B")}, self);
    // No one-way link is left for A.
    EXPECT_EQ(linkTexts(), (QStringList{"B>P relatedTopic 0.8", "P>B relatedTopic 0.8"}));
}

// The same path on the real service over the tiny test model: one 1024-value row per chunk the
// service cuts, in order.
class WikiPageIndexModelTest : public test::WikiStoreTest {};

TEST_F(WikiPageIndexModelTest, EmbedsWithTheOnDeviceModel)
{
    search::test::writeTokenizerFiles(modelsPath());
    search::test::writeTestModel(QDir(modelsPath()).filePath(QStringLiteral("bge-m3-seq512-fp16.pt")));
    search::EmbeddingService service(modelsPath());
    wiki::WikiResynthesizer resynthesizer(storage::SourceRepository(queue(), locations()), repository(),
                                          service);
    const storage::Wiki wiki = storePage(QStringLiteral("P"), QStringLiteral("회의 메모"));
    const QString markdown = QStringLiteral("# 회의 메모\n\n- 다음 주 화요일 발표\n- budget review");

    resynthesizer.embedWiki(wiki, QStringLiteral("요약"), markdown);

    ASSERT_TRUE(service.isLoaded());
    const auto chunks = service.chunks(QStringLiteral("회의 메모\n요약\n") + markdown);
    ASSERT_TRUE(chunks.ok());
    const auto rows = queue().read([](storage::SqlConnection &db) {
        return storage::WikiEmbeddings::embeddings(db, QStringLiteral("bge-m3"), QStringLiteral("v2"));
    });
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows.value().size(), chunks.value().size());
    for (const storage::WikiEmbeddingRecord &row : rows.value()) {
        EXPECT_EQ(row.dimensions, 1024);
        const auto expected = service.embed(chunks.value().at(row.chunkIndex));
        ASSERT_TRUE(expected.ok());
        EXPECT_EQ(storage::floatsFromVectorData(row),
                  QList<float>(expected.value().cbegin(), expected.value().cend()));
    }
}

} // namespace
