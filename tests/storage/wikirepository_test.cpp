/*
 * Covers the queries and updates of WikiRepository together with the link and embedding tables
 * around it. The static calls take a connection and run inside a queue read or write, so several
 * of them can share one transaction, and a failure in it undoes the whole write. Tests store pages
 * first, since memberships and links to an unknown page are refused, then change rows and compare
 * whole records, link lists or row counts. Several deliberately hold an outdated Wiki copy to show
 * which columns a call touches.
 */
#include "storage/wikiembeddings.h"
#include "storage/vectordata.h"
#include "storage/wikilinks.h"
#include "wikifixture.h"

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

class WikiRepositoryTest : public test::WikiStoreTest {
protected:
    // Saves one direction only; a pair linked both ways takes two calls. Saving the same direction
    // again overwrites its weight and kind.
    void link(const QString &from, const QString &to, std::optional<double> weight, WikiLinkKind kind)
    {
        ASSERT_TRUE(queue().write([&](SqlConnection &db) {
            WikiWikiLink::save(db, from, to, weight, kind);
        }).ok());
    }

};

TEST_F(WikiRepositoryTest, SaveUpdatesEveryColumnOrInserts)
{
    Wiki wiki = storePage(QStringLiteral("w"), QStringLiteral("First"));
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM wiki")), 1);
    // Only the title changes. The slug keeps its value from First, which is why the lookup below
    // still finds the page under first.
    wiki.title = QStringLiteral("Second");
    wiki.summary = QStringLiteral("요약");
    wiki.markdownStatus = MarkdownStatus::completed;
    save(wiki);
    EXPECT_EQ(stored(QStringLiteral("w")), wiki);
    wiki.summary.reset(); // clearing a field writes NULL over the stored value
    save(wiki);
    EXPECT_EQ(stored(QStringLiteral("w")), wiki);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM wiki")), 1);

    // A slug or id that matches no page gives an empty result while the read itself succeeds.
    const auto found = queue().read([](SqlConnection &db) {
        return std::make_tuple(WikiRepository::wikiWithTopicSlug(db, QStringLiteral("first")),
                               WikiRepository::wikiWithTopicSlug(db, QStringLiteral("nope")),
                               WikiRepository::count(db),
                               WikiRepository::wiki(db, QStringLiteral("missing")));
    });
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(std::get<0>(*found), wiki);
    EXPECT_FALSE(std::get<1>(*found));
    EXPECT_EQ(std::get<2>(*found), 1);
    EXPECT_FALSE(std::get<3>(*found));
}

TEST_F(WikiRepositoryTest, UpdateColumnsWritesOnlyTheNamedColumns)
{
    Wiki stale = storePage(QStringLiteral("w"), QStringLiteral("First"));
    // Two copies of one page: other is saved with a new title while stale still says First. A full
    // save of stale would bring the old title back.
    Wiki other = stale;
    other.title = QStringLiteral("Renamed elsewhere");
    save(other);

    stale.markdownStatus = MarkdownStatus::failed;
    stale.markdownError = QStringLiteral("오류");
    Wiki missing = stale;
    missing.id = QStringLiteral("gone");
    // An id without a row makes updateColumns return false. That is no error, so the write
    // commits, and the row count below shows that no page was inserted.
    const auto updated = queue().write([&](SqlConnection &db) {
        return std::make_pair(
            WikiRepository::updateColumns(db, stale, {Wiki::Columns::markdownStatus,
                                                      Wiki::Columns::markdownError}),
            WikiRepository::updateColumns(db, missing, {Wiki::Columns::markdownStatus}));
    });
    ASSERT_TRUE(updated.ok());
    EXPECT_TRUE(updated->first);
    EXPECT_FALSE(updated->second);

    Wiki expected = other; // the title written in between stays
    expected.markdownStatus = MarkdownStatus::failed;
    expected.markdownError = QStringLiteral("오류");
    // Compares the whole record, so updatedAt is covered too: updateColumns leaves it as it was
    // unless it is named.
    EXPECT_EQ(stored(QStringLiteral("w")), expected);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM wiki")), 1);
}

TEST_F(WikiRepositoryTest, FetchAllNewestChangeFirstAndDeleteCascades)
{
    Wiki old = page(QStringLiteral("old"));
    old.updatedAt = at(1);
    Wiki newer = page(QStringLiteral("new"));
    newer.updatedAt = at(30);
    // The older page is saved first, so insertion order would give the opposite of the expected
    // list.
    save(old);
    save(newer);
    addSource(QStringLiteral("s"));
    // Puts one row into each dependent table, so the zero counts at the end show that deletion
    // removed something. The page link has old on its receiving side, which must cascade as well.
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        NoteWikiLink::save(db, QStringLiteral("s"), QStringLiteral("old"), 0.5);
        WikiWikiLink::save(db, QStringLiteral("new"), QStringLiteral("old"), 1.0, WikiLinkKind::comembership);
        WikiEmbeddings::replaceEmbeddings(db, QStringLiteral("old"), {{1.0f}}, QStringLiteral("m"), QStringLiteral("v"));
    }).ok());
    const auto all = queue().read([](SqlConnection &db) { return WikiRepository::fetchAll(db); });
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->size(), 2);
    EXPECT_EQ(all->at(0).id, QStringLiteral("new"));

    // The second call runs in the same transaction and already sees the page gone, so it returns
    // false.
    const auto deleted = queue().write([&](SqlConnection &db) {
        const bool first = WikiRepository::deleteWiki(db, old);
        return std::make_pair(first, WikiRepository::deleteWiki(db, old));
    });
    ASSERT_TRUE(deleted.ok());
    EXPECT_TRUE(deleted->first);
    EXPECT_FALSE(deleted->second);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM note_wiki_link")), 0);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM wiki_wiki_link")), 0);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM wiki_embedding")), 0);
}

TEST_F(WikiRepositoryTest, ReAddingAMemberKeepsOneRowWithTheNewTimeAndScore)
{
    storePage(QStringLiteral("w"));
    addSource(QStringLiteral("s"));
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        NoteWikiLink::save(db, QStringLiteral("s"), QStringLiteral("w"), 0.9);
    }).ok());
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        // Moves the time far back so that the one set by the next save can be told apart; two
        // saves in quick succession might differ by too little.
        db.execute(QStringLiteral("UPDATE note_wiki_link SET added_at = '2000-01-01 00:00:00.000'"));
        NoteWikiLink::save(db, QStringLiteral("s"), QStringLiteral("w"), std::nullopt);
    }).ok());
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM note_wiki_link")), 1);
    // The times are compared as text. One that starts with 2026 sorts after the bare prefix
    // because it is longer, while the 2000 value sorts before it. The score of 0.9 must also have
    // given way to NULL.
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM note_wiki_link WHERE match_score IS NULL "
                                       "AND added_at > '2026'")),
              1);
    EXPECT_EQ(stored(QStringLiteral("w"))->memberCount, 0) << "adding does not recount";
}

TEST_F(WikiRepositoryTest, MembershipOrLinkToAMissingPageCommitsNothing)
{
    storePage(QStringLiteral("w"));
    addSource(QStringLiteral("s"));
    // The first save is valid and the second is not. A count of 0 below, not 1, shows that the
    // valid row was rolled back with the other.
    const auto membership = queue().write([](SqlConnection &db) {
        NoteWikiLink::save(db, QStringLiteral("s"), QStringLiteral("w"), 1.0);
        NoteWikiLink::save(db, QStringLiteral("s"), QStringLiteral("gone"), 1.0);
    });
    ASSERT_FALSE(membership.ok());
    EXPECT_TRUE(membership.error().isConstraint());
    const auto linkResult = queue().write([](SqlConnection &db) {
        WikiWikiLink::save(db, QStringLiteral("w"), QStringLiteral("gone"), 1.0, WikiLinkKind::comembership);
    });
    ASSERT_FALSE(linkResult.ok());
    EXPECT_TRUE(linkResult.error().isConstraint());
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM note_wiki_link")), 0);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM wiki_wiki_link")), 0);
}

TEST_F(WikiRepositoryTest, MembersOrderedAndTitlesByMemo)
{
    storePage(QStringLiteral("a"), QStringLiteral("Alpha"));
    storePage(QStringLiteral("b"), QStringLiteral("Beta"));
    for (const char *id : {"s1", "s2", "s3"})
        addSource(QLatin1String(id));
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        // The times follow neither the order of insertion nor ascending source id, so the expected
        // s3, s2, s1 follows added_at from earliest to latest.
        db.execute(QStringLiteral("INSERT INTO note_wiki_link VALUES "
                                  "('s2', 'a', '2026-01-01 00:00:02.000', NULL), "
                                  "('s1', 'a', '2026-01-01 00:00:03.000', NULL), "
                                  "('s3', 'a', '2026-01-01 00:00:01.000', NULL), "
                                  "('s1', 'b', '2026-01-01 00:00:04.000', NULL)"));
    }).ok());
    const auto read = queue().read([](SqlConnection &db) {
        return std::make_tuple(WikiRepository::memberLinks(db, QStringLiteral("a")),
                               WikiRepository::wikiIds(db, QStringLiteral("s1")),
                               WikiRepository::wikisBySource(db));
    });
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(std::get<0>(*read), (QStringList{QStringLiteral("s3"), QStringLiteral("s2"), QStringLiteral("s1")}));
    // Sorted here because the test makes no demand on the order of a source's pages; the same goes
    // for the titles below.
    QStringList pagesOfS1 = std::get<1>(*read);
    pagesOfS1.sort();
    EXPECT_EQ(pagesOfS1, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    const auto titles = std::get<2>(*read);
    QStringList titlesOfS1 = titles.value(QStringLiteral("s1"));
    titlesOfS1.sort();
    EXPECT_EQ(titlesOfS1, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(titles.value(QStringLiteral("s3")), QStringList{QStringLiteral("Alpha")});
    // One entry for each of the three sources, although s1 has two memberships.
    EXPECT_EQ(titles.size(), 3);
}

TEST_F(WikiRepositoryTest, RecountSetsMemberCountOncePerDistinctPage)
{
    // Keeps the copy from before the recount, to compare updatedAt and title.
    Wiki a = storePage(QStringLiteral("a"));
    storePage(QStringLiteral("b"));
    addSource(QStringLiteral("s1"));
    addSource(QStringLiteral("s2"));
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        NoteWikiLink::save(db, QStringLiteral("s1"), QStringLiteral("a"), std::nullopt);
        NoteWikiLink::save(db, QStringLiteral("s2"), QStringLiteral("a"), std::nullopt);
        NoteWikiLink::save(db, QStringLiteral("s1"), QStringLiteral("b"), std::nullopt);
    }).ok());
    // Page a is named three times and still ends at 2, its two members, since the count is set and
    // not added to. An id without a page does not fail the call.
    ASSERT_TRUE(repository()
                    .refreshMemberCounts({QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a"),
                                          QStringLiteral("b"), QStringLiteral("missing")})
                    .ok());
    const Wiki recounted = *stored(QStringLiteral("a"));
    EXPECT_EQ(recounted.memberCount, 2);
    EXPECT_GT(recounted.updatedAt, a.updatedAt);
    EXPECT_EQ(recounted.title, a.title);
    EXPECT_EQ(stored(QStringLiteral("b"))->memberCount, 1);
}

TEST_F(WikiRepositoryTest, SimilarityLinksReplacedWhileOtherKindsStay)
{
    for (const char *id : {"p", "r1", "r2", "r3"})
        storePage(QLatin1String(id));
    // This link already occupies the direction p to r1, which decides what the replacement below
    // may write.
    link(QStringLiteral("p"), QStringLiteral("r1"), 1.0, WikiLinkKind::comembership);
    link(QStringLiteral("r3"), QStringLiteral("p"), 0.3, WikiLinkKind::similarity); // old, replaced
    // The entry for p itself is skipped. For r1 the comembership link from p stays, so only r1 to
    // p is added with 0.7; r2 has no links yet and gets both directions with 0.6.
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        WikiRepository::replaceSimilarityLinks(db, QStringLiteral("p"),
                                               {{QStringLiteral("p"), 1.0},
                                                {QStringLiteral("r1"), 0.7},
                                                {QStringLiteral("r2"), 0.6}});
    }).ok());
    using L = WikiWikiLink;
    // The old r3 to p link is gone although p was its receiving side: similarity links are cleared
    // in both directions.
    EXPECT_EQ(allLinks(), (QList<L>{
                              L{QStringLiteral("p"), QStringLiteral("r1"), 1.0, WikiLinkKind::comembership},
                              L{QStringLiteral("p"), QStringLiteral("r2"), 0.6, WikiLinkKind::similarity},
                              L{QStringLiteral("r1"), QStringLiteral("p"), 0.7, WikiLinkKind::similarity},
                              L{QStringLiteral("r2"), QStringLiteral("p"), 0.6, WikiLinkKind::similarity},
                          }));

    // An empty list only removes the page's similarity links.
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        WikiRepository::replaceSimilarityLinks(db, QStringLiteral("p"), {});
    }).ok());
    EXPECT_EQ(allLinks(), (QList<L>{L{QStringLiteral("p"), QStringLiteral("r1"), 1.0, WikiLinkKind::comembership}}));

    // A failure part-way keeps the previous similarity links.
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        WikiRepository::replaceSimilarityLinks(db, QStringLiteral("p"), {{QStringLiteral("r2"), 0.5}});
    }).ok());
    // The entry for r3 is valid, but gone breaks the write after the old links were due to be
    // replaced. The transaction restores them.
    EXPECT_FALSE(queue().write([](SqlConnection &db) {
        WikiRepository::replaceSimilarityLinks(db, QStringLiteral("p"),
                                               {{QStringLiteral("r3"), 0.5}, {QStringLiteral("gone"), 0.5}});
    }).ok());
    // The three are p to r1 by comembership and the r2 pair, which the next line confirms.
    EXPECT_EQ(allLinks().size(), 3);
    EXPECT_EQ(countRows(QStringLiteral("SELECT COUNT(*) FROM wiki_wiki_link WHERE to_wiki_id = 'r2'")), 1);
}

TEST_F(WikiRepositoryTest, SaveOfAnExistingPairTakesTheNewWeightAndKind)
{
    storePage(QStringLiteral("a"));
    storePage(QStringLiteral("b"));
    link(QStringLiteral("a"), QStringLiteral("b"), 1.0, WikiLinkKind::comembership);
    link(QStringLiteral("a"), QStringLiteral("b"), 0.8, WikiLinkKind::relatedTopic);
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        // Gives just the two ids, so weight and kind come from the table's defaults: no weight,
        // and explicit.
        db.execute(QStringLiteral("INSERT INTO wiki_wiki_link (from_wiki_id, to_wiki_id) VALUES ('b', 'a')"));
    }).ok());
    using L = WikiWikiLink;
    EXPECT_EQ(allLinks(), (QList<L>{L{QStringLiteral("a"), QStringLiteral("b"), 0.8, WikiLinkKind::relatedTopic},
                                    L{QStringLiteral("b"), QStringLiteral("a"), std::nullopt, WikiLinkKind::explicit_}}));
    const auto links = queue().read([](SqlConnection &db) {
        return WikiRepository::links(db, QStringLiteral("a"));
    });
    // Rows exist in both directions, yet b is returned once.
    EXPECT_EQ(links.value(), QStringList{QStringLiteral("b")});
}

TEST_F(WikiRepositoryTest, GraphHasOneLinkPerUnorderedPair)
{
    for (const char *id : {"a", "b", "c"})
        storePage(QLatin1String(id));
    // Three rows for two pairs: a and b are linked both ways, c and a one way.
    link(QStringLiteral("b"), QStringLiteral("a"), 0.5, WikiLinkKind::similarity);
    link(QStringLiteral("a"), QStringLiteral("b"), 0.5, WikiLinkKind::similarity);
    link(QStringLiteral("c"), QStringLiteral("a"), 1.0, WikiLinkKind::comembership);
    const auto graph = repository().linkedWikiIds();
    ASSERT_TRUE(graph.ok());
    ASSERT_EQ(graph->size(), 2);
    QSet<QString> pairs;
    for (const WikiWikiLink &l : *graph)
        pairs.insert(QStringList{l.fromWikiId, l.toWikiId}.join(QLatin1Char('>')));
    EXPECT_TRUE(pairs.contains(QStringLiteral("c>a"))) << "a lone link keeps its direction";
    // The inequality works as an exclusive or: one direction of the pair must be there and the
    // other not, without fixing which.
    EXPECT_TRUE(pairs.contains(QStringLiteral("a>b")) != pairs.contains(QStringLiteral("b>a")));
}

TEST_F(WikiRepositoryTest, MeanVectorsPerPage)
{
    struct Case {
        const char *page;
        QList<QList<float>> vectors;
        QList<float> mean;
    };
    // The first vector sets the length and those of another length are left out. In mixed the
    // three-element one is skipped, giving (1+5)/2 = 3 and (2+6)/2 = 4. In empty the first has no
    // elements, so the mean has none either.
    const QList<Case> cases = {
        {"two", {{1, 2}, {3, 4}}, {2, 3}},
        {"mixed", {{1, 2}, {3, 4, 5}, {5, 6}}, {3, 4}},
        {"single", {{1, 2}}, {1, 2}},
        {"three", {{1, 0}, {0, 1}, {0, 0}}, {1.0f / 3.0f, 1.0f / 3.0f}},
        {"empty", {{}, {1, 2}}, {}},
    };
    for (const Case &c : cases) {
        storePage(QLatin1String(c.page));
        ASSERT_TRUE(queue().write([&](SqlConnection &db) {
            WikiEmbeddings::replaceEmbeddings(db, QLatin1String(c.page), c.vectors,
                                              QStringLiteral("bge-m3"), QStringLiteral("v2"));
        }).ok());
    }
    // Stored under version v1 alone, so a query for v2 must not return this page.
    storePage(QStringLiteral("other"));
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        WikiEmbeddings::replaceEmbeddings(db, QStringLiteral("other"), {{9, 9}}, QStringLiteral("bge-m3"),
                                          QStringLiteral("v1"));
    }).ok());

    const auto means = WikiEmbeddings::meanVectorsByWiki(queue(), QStringLiteral("bge-m3"), QStringLiteral("v2"));
    ASSERT_TRUE(means.ok());
    // The page called empty counts as well: it has an entry holding an empty list. The loop below
    // could not tell that from a page without an entry, since value() returns an empty list for
    // both.
    EXPECT_EQ(means->size(), cases.size());
    EXPECT_FALSE(means->contains(QStringLiteral("other")));
    // Floats are compared exactly, so the mean for three has to come out as the very value of 1.0f
    // / 3.0f.
    for (const Case &c : cases)
        EXPECT_EQ(means->value(QLatin1String(c.page)), c.mean) << c.page;
}

} // namespace
} // namespace quorlin::storage
