/*
 * Checks how a memo is matched to wiki pages. The plain test feeds hand-made scores straight into
 * the selection rules; the fixture tests seed a store, route memos through a router and read back
 * the candidates or, through an observer, the raw page scores. The expected numbers rest on one
 * sum: 0.7 times the cosine of memo and page vector plus 0.3 times the share of topic keys they
 * have in common. Pages and memos must be written before the routing call, which reads the shared
 * store.
 */
#include "wiki/wikirouter.h"

#include "wikistorefixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorlin;
using wiki::WikiRoutingCandidate;

namespace {

// Ids follow the input position, so "w2" tells a test that the third score survived.
QList<QPair<storage::Wiki, double>> scoredPages(const QList<double> &scores)
{
    QList<QPair<storage::Wiki, double>> pairs;
    for (qsizetype i = 0; i < scores.size(); ++i) {
        storage::Wiki wiki;
        wiki.id = QStringLiteral("w%1").arg(i);
        pairs.append({wiki, scores.at(i)});
    }
    return pairs;
}

// A dropped candidate shortens the list, so comparing it checks cutoff and preselection at once.
QList<bool> selection(const QList<WikiRoutingCandidate> &candidates)
{
    QList<bool> selected;
    for (const auto &candidate : candidates)
        selected.append(candidate.autoSelected);
    return selected;
}

// A unit vector at the given cosine to (1, 0).
QList<float> atCosine(double cosine)
{
    // The second component fills the length up to 1, as in 0.6 giving (0.6, 0.8). A cosine outside
    // -1 to 1 would make the root NaN.
    return {float(cosine), float(std::sqrt(1 - cosine * cosine))};
}

} // namespace

TEST(SelectRoutingCandidates, ThresholdLeadAndCap)
{
    // In selected, false means kept but not preselected, and a missing entry means dropped. In the
    // first row 0.61 misses 0.62 but clears the 0.5 floor, so it stays as false. When no score
    // reaches the threshold, only the best can be selected, and only with enough lead. The last
    // row cuts seven equal scores to five.
    const struct {
        QList<double> scores;
        double threshold;
        QList<bool> selected;
    } cases[] = {
        {{0.64, 0.61}, 0.62, {true, false}},     // reaches: only what reaches
        {{0.60, 0.58}, 0.62, {false, false}},    // lead 0.02: nothing
        {{0.60, 0.57}, 0.62, {true, false}},     // lead 0.03: the best
        {{0.52}, 0.62, {true}},                  // alone
        {{0.52, 0.49, 0.1}, 0.62, {true}},       // below 0.5 is dropped
        {{0.49}, 0.62, {}},
        {{}, 0.62, {}},
        {{0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8}, 0.62, {true, true, true, true, true}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(selection(wiki::selectRoutingCandidates(scoredPages(c.scores), c.threshold)),
                  c.selected);

    wiki::WikiRoutingSuggestion suggestion;
    suggestion.candidates = wiki::selectRoutingCandidates(
        scoredPages({0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8}), 0.62);
    const auto preselected = suggestion.preselectedCandidates();
    ASSERT_EQ(preselected.size(), 3);
    EXPECT_EQ(preselected.at(2).wiki.id, QStringLiteral("w2"));

    // A score equal to the threshold counts as reaching it: 0.7 and 0.66 are preselected, while
    // 0.55 clears only the 0.5 floor.
    suggestion.candidates = wiki::selectRoutingCandidates(scoredPages({0.7, 0.55, 0.66}), 0.66);
    EXPECT_EQ(suggestion.preselectedCandidates().size(), 2);
}

class WikiRouterTest : public test::WikiDataTest {
protected:
    wiki::WikiRouter router()
    {
        return wiki::WikiRouter(storage::EmbeddingRepository(queue()), repository(),
                                storage::SourceRepository(queue(), locations()));
    }

    // Routes one memo and returns every page's score by title as the observer saw it.
    QHash<QString, double> scoresOf(const storage::Source &memo)
    {
        wiki::WikiRouter r = router();
        QHash<QString, double> scores;
        // The observer also reports pages that never become candidates, so low scores such as 0.15
        // can be read too. Titles are the hash keys, so pages in one test need distinct ones.
        r.observeSignals = [&](const QString &id, const QList<QPair<QString, double>> &list) {
            EXPECT_EQ(id, memo.id);
            for (const auto &pair : list)
                scores.insert(pair.first, pair.second);
        };
        EXPECT_TRUE(r.routeNoteToWikis({memo}).ok());
        return scores;
    }
};

TEST_F(WikiRouterTest, ThresholdFollowsThePageCount)
{
    // Without memo topics a score is 0.7 times the cosine: 0.97 gives 0.679 and 0.96 gives 0.672.
    // That pair misses 0.70 with two pages and passes 0.66 with three. The two are close enough
    // that the lead rule selects nothing either.
    const struct {
        QList<double> cosines; // of the two close pages, the rest are orthogonal fillers
        int fillers;
        QList<bool> selected;
    } cases[] = {
        {{0.97, 0.96}, 0, {false, false}}, // W 2: 0.70 not reached, lead 0.007
        {{0.97, 0.96}, 1, {true, true}},   // W 3: 0.66
        {{0.93, 0.92}, 2, {false, false}}, // W 4: 0.66 not reached by 0.651
        {{0.93, 0.92}, 3, {true, true}},   // W 5: 0.62
    };
    int round = 0;
    for (const auto &c : cases) {
        // The page count picks the threshold and ids repeat between rounds, so each round needs a
        // store of its own.
        SetUp();
        addPage(QStringLiteral("close0"), QStringLiteral("Close 0"), 10);
        addPage(QStringLiteral("close1"), QStringLiteral("Close 1"), 9);
        addPageVector(QStringLiteral("close0"), atCosine(c.cosines.at(0)));
        addPageVector(QStringLiteral("close1"), atCosine(c.cosines.at(1)));
        for (int i = 0; i < c.fillers; ++i) {
            const QString id = QStringLiteral("filler%1").arg(i);
            addPage(id, id, i);
            // Orthogonal to the memo, a filler scores 0 and only raises the page count.
            addPageVector(id, {0, 1});
        }
        const storage::Source memo = addMemo(QStringLiteral("memo"), std::nullopt);
        addMemoVector(memo.id, {1, 0});
        auto routed = router().routeNoteToWikis({memo});
        ASSERT_TRUE(routed.ok());
        ASSERT_EQ(routed.value().size(), 1);
        EXPECT_EQ(selection(routed.value().first().candidates), c.selected) << "round " << round++;
        TearDown();
    }
}

TEST_F(WikiRouterTest, ScoresCombineVectorsAndTopicKeys)
{
    // Stored vector equal to the memo's: 0.7.
    addPage(QStringLiteral("stored"), QStringLiteral("Stored"), 5);
    // Length does not matter to the cosine: (2, 0) against the memo's (1, 1) gives 1/√2, a score
    // of about 0.495.
    addPageVector(QStringLiteral("stored"), {2, 0});
    // No stored vector: the members' mean (1, 1) stands in; a member of another length is skipped.
    addPage(QStringLiteral("members"), QStringLiteral("Members"), 4);
    // (1, 0) and (1, 2) are averaged as they are, not scaled to unit length first. The memo points
    // the same way as the mean, so the cosine is 1.
    for (const auto &[id, vector] : {std::pair{"m1", QList<float>{1, 0}},
                                     std::pair{"m2", QList<float>{5, 5, 5}},
                                     std::pair{"m3", QList<float>{1, 2}}}) {
        addMemo(QString::fromLatin1(id), std::nullopt);
        addMemoVector(QString::fromLatin1(id), vector);
        addMember(QString::fromLatin1(id), QStringLiteral("members"));
    }
    // Keys {c, d, b}: title, stored key and a member's topic; the memo's {a, b} share one.
    addPage(QStringLiteral("topics"), QStringLiteral("C"), 3, 1, QStringLiteral("d"));
    addMemo(QStringLiteral("t1"), QStringLiteral("[\"B\"]"));
    // Valid JSON that is not a list adds no key and does not fail the routing.
    addMemo(QStringLiteral("t2"), QStringLiteral("{\"not\": \"a list\"}"));
    addMember(QStringLiteral("t1"), QStringLiteral("topics"));
    addMember(QStringLiteral("t2"), QStringLiteral("topics"));
    // No vector and no members: only its title and key.
    addPage(QStringLiteral("ml"), QStringLiteral("ML page"), 2, 1, QStringLiteral("Machine-Learning"));

    const storage::Source memo = addMemo(QStringLiteral("memo"), QStringLiteral("[\"a\", \"b\"]"));
    addMemoVector(memo.id, {1, 1});
    const auto scores = scoresOf(memo);
    EXPECT_NEAR(scores.value(QStringLiteral("Stored")), 0.7 * double(1 / std::sqrt(2.0f)), 1e-7);
    EXPECT_NEAR(scores.value(QStringLiteral("Members")), 0.7, 1e-6);
    // One shared key among the four distinct ones a, b, c and d gives 0.3 / 4 = 0.075; with no
    // vector the cosine part is 0.
    EXPECT_DOUBLE_EQ(scores.value(QStringLiteral("C")), 0.3 * 1 / 4);
    EXPECT_DOUBLE_EQ(scores.value(QStringLiteral("ML page")), 0.0);

    // Letter case, hyphen and wide space fold to the same key. The page has two keys and the memo
    // one of them, so half of 0.3 remains.
    const storage::Source learner = addMemo(QStringLiteral("learner"),
                                            QStringLiteral("[\"Machine\u3000Learning\"]"));
    EXPECT_DOUBLE_EQ(scoresOf(learner).value(QStringLiteral("ML page")), 0.3 * 1 / 2);
}

TEST_F(WikiRouterTest, MemoWithoutVectorNeverGetsACandidate)
{
    // Title and slug fold into one key, so the overlap is 1 of 1 and the score is 0.3. Topics
    // alone can give no more, and that stays under the 0.5 floor.
    addPage(QStringLiteral("p"), QStringLiteral("Topic"), 1, 1, QStringLiteral("topic"));
    addPageVector(QStringLiteral("p"), {1, 0});
    const storage::Source memo = addMemo(QStringLiteral("memo"), QStringLiteral("[\"Topic\"]"));
    const auto routed = router().routeNoteToWikis({memo});
    ASSERT_TRUE(routed.ok());
    EXPECT_TRUE(routed.value().first().candidates.isEmpty());
    EXPECT_DOUBLE_EQ(scoresOf(memo).value(QStringLiteral("Topic")), 0.3);
}

TEST_F(WikiRouterTest, EqualScoresKeepPageListOrderAndZeroVectorsScoreZero)
{
    // Pages are added in the reverse of page list order, so the tie at 0.7 shows which of the two
    // orders decides.
    addPage(QStringLiteral("older"), QStringLiteral("Older"), 1);
    addPage(QStringLiteral("newer"), QStringLiteral("Newer"), 2);
    addPage(QStringLiteral("zero"), QStringLiteral("Zero"), 3);
    addPageVector(QStringLiteral("older"), {1, 0});
    addPageVector(QStringLiteral("newer"), {1, 0});
    addPageVector(QStringLiteral("zero"), {0, 0});
    const storage::Source memo = addMemo(QStringLiteral("memo"), std::nullopt);
    addMemoVector(memo.id, {1, 0});
    const auto routed = router().routeNoteToWikis({memo});
    ASSERT_TRUE(routed.ok());
    const auto &candidates = routed.value().first().candidates;
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates.at(0).wiki.id, QStringLiteral("newer"));
    EXPECT_EQ(candidates.at(1).wiki.id, QStringLiteral("older"));
    EXPECT_EQ(scoresOf(memo).value(QStringLiteral("Zero")), 0.0);
}

TEST_F(WikiRouterTest, RepresentativeTopic)
{
    // The first topic is taken as written, spaces included. An empty list, missing topics, broken
    // JSON or a list of numbers falls back to the memo's title.
    const struct {
        std::optional<QString> topics;
        QString expected;
    } cases[] = {
        {QStringLiteral("[\"  Machine Learning \", \"b\"]"), QStringLiteral("  Machine Learning ")},
        {QStringLiteral("[]"), QStringLiteral("Title")},
        {std::nullopt, QStringLiteral("Title")},
        {QStringLiteral("not json"), QStringLiteral("Title")},
        {QStringLiteral("[1, 2]"), QStringLiteral("Title")},
    };
    QList<storage::Source> memos;
    int i = 0;
    for (const auto &c : cases)
        memos.append(addMemo(QStringLiteral("memo%1").arg(i++), c.topics, QStringLiteral("Title")));
    // No pages: every memo still gets its suggestion.
    const auto routed = router().routeNoteToWikis(memos);
    ASSERT_TRUE(routed.ok());
    ASSERT_EQ(routed.value().size(), memos.size());
    for (qsizetype k = 0; k < memos.size(); ++k) {
        // Suggestions come back in the order of the memos passed in, which lets k index both lists
        // and the cases.
        EXPECT_EQ(routed.value().at(k).source, memos.at(k));
        EXPECT_TRUE(routed.value().at(k).candidates.isEmpty());
        EXPECT_EQ(routed.value().at(k).representativeTopic, cases[k].expected) << k;
    }
}

TEST_F(WikiRouterTest, StorageErrorsEndTheCall)
{
    const storage::Source memo = addMemo(QStringLiteral("memo"), std::nullopt);
    EXPECT_TRUE(router().routeNoteToWikis({}).ok());

    dropVectorTable();
    EXPECT_FALSE(router().routeNoteToWikis({memo}).ok());

    // Closing comes last because dropping the table needs an open queue. Even an empty memo list
    // now fails, so the call touches storage whether or not there are memos.
    queue().close();
    EXPECT_FALSE(router().routeNoteToWikis({}).ok());
    EXPECT_FALSE(router().routeNoteToWikis({memo}).ok());
}
