/*
 * Checks how closeness between wiki pages is computed and stored as links. The tests build up in
 * layers: the cosine of two vectors, the map from page to related pages, then the same over
 * vectors read from a store, where links are rewritten. Closeness is relative, so a pair needs
 * less similar pages beside it before it counts as related. Read failures show up as empty or 0
 * results, not as errors.
 */
#include "wiki/relinkmessage.h"
#include "wiki/wikisimilarity.h"

#include "wikistorefixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorlin;
using wiki::similarWikiMap;
using wiki::singleCosine;

TEST(SingleCosine, DegenerateVectorsGiveZeroNeverNaN)
{
    // A zero or empty vector has norm 0, and 0 / 0 would be NaN, which compares false with
    // everything and would upset later comparisons. Vectors of different length also give 0
    // instead of an error.
    const struct {
        QList<float> a, b;
        float expected;
    } cases[] = {
        {{1, 0}, {1, 0}, 1.0f},
        {{1, 0}, {0, 1}, 0.0f},
        {{1, 0}, {-1, 0}, -1.0f},
        {{0, 0}, {1, 0}, 0.0f},       // zero norm
        {{0, 0}, {0, 0}, 0.0f},
        {{1, 0}, {1, 0, 0}, 0.0f},    // other length
        {{}, {}, 0.0f},               // zero length
    };
    for (const auto &c : cases) {
        const float cosine = singleCosine(c.a, c.b);
        EXPECT_FALSE(std::isnan(cosine));
        EXPECT_FLOAT_EQ(cosine, c.expected);
    }
}

TEST(SimilarWikiMap, TwoPagesAreNeverUnusuallyClose)
{
    EXPECT_TRUE(similarWikiMap({}).isEmpty());
    EXPECT_TRUE(similarWikiMap({{QStringLiteral("a"), {1, 0}}}).isEmpty());

    // Their cosine is 1/√1.01, about 0.995, yet neither lists the other: a single pair has nothing
    // to stand out from.
    const auto map = similarWikiMap({{QStringLiteral("a"), {1, 0}}, {QStringLiteral("b"), {1, 0.1f}}});
    ASSERT_EQ(map.size(), 2);
    EXPECT_TRUE(map.value(QStringLiteral("a")).isEmpty());
    EXPECT_TRUE(map.value(QStringLiteral("b")).isEmpty());
}

TEST(SimilarWikiMap, ClosepairStandsOutAgainstUnrelatedPage)
{
    // b has unit length, since 0.81 + 0.19 = 1, so its cosine with a is 0.9, while c is orthogonal
    // to both. The relation must appear on both sides.
    const auto map = similarWikiMap({{QStringLiteral("a"), {1, 0, 0}},
                                     {QStringLiteral("b"), {0.9f, std::sqrt(0.19f), 0}},
                                     {QStringLiteral("c"), {0, 0, 1}}});
    ASSERT_EQ(map.size(), 3);
    ASSERT_EQ(map.value(QStringLiteral("a")).size(), 1);
    EXPECT_EQ(map.value(QStringLiteral("a")).first().first, QStringLiteral("b"));
    EXPECT_NEAR(map.value(QStringLiteral("a")).first().second, 0.9, 1e-6);
    ASSERT_EQ(map.value(QStringLiteral("b")).size(), 1);
    EXPECT_EQ(map.value(QStringLiteral("b")).first().first, QStringLiteral("a"));
    EXPECT_TRUE(map.value(QStringLiteral("c")).isEmpty());
}

TEST(SimilarWikiMap, ZeroAndMismatchedVectorsStillGetEntries)
{
    const auto map = similarWikiMap({{QStringLiteral("a"), {1, 0}},
                                     {QStringLiteral("b"), {1, 0}},
                                     {QStringLiteral("z"), {0, 0}},
                                     {QStringLiteral("long"), {1, 0, 0}},
                                     {QStringLiteral("empty"), {}}});
    // value() gives an empty list for an absent key too, so this size check is what proves that
    // the odd vectors have entries.
    ASSERT_EQ(map.size(), 5);
    ASSERT_EQ(map.value(QStringLiteral("a")).size(), 1);
    EXPECT_EQ(map.value(QStringLiteral("a")).first().first, QStringLiteral("b"));
    EXPECT_DOUBLE_EQ(map.value(QStringLiteral("a")).first().second, 1.0);
    for (const char *id : {"z", "long", "empty"})
        EXPECT_TRUE(map.value(QString::fromLatin1(id)).isEmpty()) << id;
}

TEST(SimilarWikiMap, KeepsAtMostFiveRelatedPages)
{
    // Seven copies of one vector among twelve of another: each copy has six related pages.
    QHash<QString, QList<float>> vectors;
    for (int i = 0; i < 7; ++i)
        vectors.insert(QStringLiteral("copy%1").arg(i), {1, 0});
    // These give each copy twelve cosines of 0 beside six of 1, so the limit of five has something
    // to cut.
    for (int i = 0; i < 12; ++i)
        vectors.insert(QStringLiteral("other%1").arg(i), {0, 1});
    const auto map = similarWikiMap(vectors);
    EXPECT_EQ(map.value(QStringLiteral("copy0")).size(), 5);
}

class SimilarWikisTest : public test::WikiDataTest {};

TEST_F(SimilarWikisTest, ReadsStoredVectorsAndDegradesToEmpty)
{
    addPage(QStringLiteral("a"), QStringLiteral("A"), 1);
    addPage(QStringLiteral("b"), QStringLiteral("B"), 2);
    addPage(QStringLiteral("c"), QStringLiteral("C"), 3);
    addPage(QStringLiteral("novector"), QStringLiteral("N"), 4);
    addPageVector(QStringLiteral("a"), {1, 0, 0});
    addPageVector(QStringLiteral("b"), {0.9f, std::sqrt(0.19f), 0});
    addPageVector(QStringLiteral("c"), {0, 0, 1});

    const auto related = wiki::similarWikis(QStringLiteral("a"), repository());
    ASSERT_EQ(related.size(), 1);
    EXPECT_EQ(related.first().first, QStringLiteral("b"));
    EXPECT_TRUE(wiki::similarWikis(QStringLiteral("novector"), repository()).isEmpty());

    // With the queue closed the read fails, and the caller gets the same empty list as for a page
    // without a vector.
    queue().close();
    EXPECT_TRUE(wiki::similarWikis(QStringLiteral("a"), repository()).isEmpty());
}

TEST_F(SimilarWikisTest, RelinkRewritesEveryPageWithAVector)
{
    addPage(QStringLiteral("a"), QStringLiteral("A"), 1);
    addPage(QStringLiteral("b"), QStringLiteral("B"), 2);
    addPageVector(QStringLiteral("a"), {1, 0, 0});
    // A single page with a vector relates to nothing.
    EXPECT_EQ(wiki::rewriteSimilarityLinks(repository()), 0);
    ASSERT_TRUE(repository().linkedWikiIds().ok());
    EXPECT_TRUE(repository().linkedWikiIds().value().isEmpty());
    EXPECT_EQ(wiki::relinkMessage(0, 0), QStringLiteral("이을 만큼 가까운 위키가 아직 없어요"));

    addPage(QStringLiteral("c"), QStringLiteral("C"), 3);
    addPageVector(QStringLiteral("b"), {0.9f, std::sqrt(0.19f), 0});
    addPageVector(QStringLiteral("c"), {0, 0, 1});
    // The result counts pages rewritten, not links: all three pages have vectors, but only a and b
    // are related. Their link is listed once although each is related to the other.
    EXPECT_EQ(wiki::rewriteSimilarityLinks(repository()), 3);
    auto links = repository().linkedWikiIds();
    ASSERT_TRUE(links.ok());
    ASSERT_EQ(links.value().size(), 1);
    EXPECT_EQ(wiki::relinkMessage(0, links.value().size()),
              QStringLiteral("관계 1개를 새로 찾았어요 · 모두 1개"));

    // Running it again changes nothing.
    EXPECT_EQ(wiki::rewriteSimilarityLinks(repository()), 3);
    EXPECT_EQ(repository().linkedWikiIds().value().size(), 1);

    // A failed vector read rewrites nothing and leaves the links.
    queue().close();
    // A lone page with a vector gives 0 as well, so the count does not tell a failure from nothing
    // to do.
    EXPECT_EQ(wiki::rewriteSimilarityLinks(repository()), 0);
}
