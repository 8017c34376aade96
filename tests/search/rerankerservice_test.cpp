/*
 * Follows a rerank from token ids to scores: question and passage are joined into a pair, pairs
 * are grouped by length, padded and run, and a cutoff decides how many scores to keep. The free
 * functions are checked with small hand-made ids. The service tests write small test models to the
 * fixture's models folder and compare the service with a plain padded run, or watch its log and
 * files. Prepared copies are written in the background, so a test waits for them before it looks
 * at or changes such a file.
 */
#include "search/rerankerservice.h"

#include "search/modelrunner.h"
#include "search/tokenizer.h"
#include "support/datarootfixture.h"
#include "testmodels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

namespace quorlin::search {
namespace {

const QString loadingLine = QStringLiteral("[Quorlin] Loading reranker...");
const QString rerankerLoadedLine = QStringLiteral("[Quorlin] Reranker loaded");
// Ends in a colon and a space because a reason follows that varies; such lines are counted by
// prefix, not by their whole text.
const QString unavailablePrefix = QStringLiteral("[Quorlin] Reranker unavailable: ");
const QString discardedLine = QStringLiteral("[Quorlin] Reranker install discarded — 다음 실행에 다시 받습니다");
const QString failedPrefix = QStringLiteral("[Quorlin] Rerank failed: ");

// Consecutive ids let a value tell its origin: in run(500, 400) the id at position k is 500 + k,
// so a shifted or cut passage shows at once.
std::vector<std::int32_t> run(std::int32_t first, int count)
{
    std::vector<std::int32_t> ids(static_cast<std::size_t>(count));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

int linesStartingWith(const test::LogCapture &log, const QString &prefix)
{
    int count = 0;
    for (const QString &line : log.lines())
        count += line.startsWith(prefix) ? 1 : 0;
    return count;
}

TEST(RerankPairTest, QuestionStaysWholeAndThePassageTailIsCut)
{
    const std::vector<std::int32_t> question = run(100, 10);
    const std::vector<std::int32_t> passage = run(500, 400);
    const auto pair = rerankPair(question, passage);
    ASSERT_EQ(pair.size(), 256u);
    EXPECT_TRUE(std::equal(question.begin(), question.end(), pair.begin()));
    // Id 2 separates the two texts and takes the place of the passage's own first id, which is why
    // 500 never appears.
    EXPECT_EQ(pair[10], 2);
    EXPECT_EQ(pair[11], 501); // the passage from its second id on
    // Of 256 places the question takes 10, the separator 1 and the closing 2 another, which leaves
    // 244 passage ids: 501 to 744.
    EXPECT_EQ(pair[254], 501 + 243);
    EXPECT_EQ(pair[255], 2);

    // The passage's leading 0 gives way to the separator 2. An empty passage still adds that
    // separator, so the pair is never just the question.
    EXPECT_EQ(rerankPair({0, 7, 2}, {0, 9, 2}), (std::vector<std::int32_t>{0, 7, 2, 2, 9, 2}));
    EXPECT_EQ(rerankPair({0, 7, 2}, {}), (std::vector<std::int32_t>{0, 7, 2, 2}));
    // 3 question ids, the separator and 252 passage ids make exactly 256. Nothing is cut, so the
    // last id stays 262 and is not overwritten with a closing 2.
    const auto exactlyFull = rerankPair({0, 7, 2}, run(10, 253));
    ASSERT_EQ(exactlyFull.size(), 256u); // fits: not cut
    EXPECT_EQ(exactlyFull.back(), 262);
}

TEST(RerankBatchInputsTest, RowsArePaddedAndMasked)
{
    // Two pairs at 4 columns still give 8 rows by default, 32 values in all.
    const auto inputs = rerankBatchInputs({{0, 5, 2}, {0, 2}}, 4);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].name, "ids");
    EXPECT_EQ(inputs[1].name, "mask");
    EXPECT_EQ(inputs[0].rows, 8);
    // Padding is id 1 with mask 0, in the unused columns as well as in the six unused rows.
    std::vector<std::int32_t> ids(32, 1), mask(32, 0);
    for (std::size_t c : {0u, 1u, 2u})
        mask[c] = 1;
    ids[0] = 0, ids[1] = 5, ids[2] = 2;
    // The second row starts at index 4, the column count, not right after the first pair's 3 ids.
    ids[4] = 0, ids[5] = 2, mask[4] = 1, mask[5] = 1;
    EXPECT_EQ(inputs[0].values, ids);
    EXPECT_EQ(inputs[1].values, mask);
}

TEST(RerankBatchInputsTest, ShortBatchesHaveNoPaddingRows)
{
    // The last argument sets the rows to 2, so the third pair is left out; with its 4 ids it would
    // not fit the 3 columns either.
    const auto inputs = rerankBatchInputs({{0, 5, 2}, {0, 2}, {0, 9, 9, 2}}, 3, 2);
    EXPECT_EQ(inputs[0].rows, 2);
    EXPECT_EQ(inputs[0].values, (std::vector<std::int32_t>{0, 5, 2, 0, 2, 1}));
    EXPECT_EQ(inputs[1].values, (std::vector<std::int32_t>{1, 1, 1, 1, 1, 0}));
}

TEST(RerankBatchOrderTest, ShortestFirstInBatchesOfAtMost8x256IdsWithEveryIndexOnce)
{
    struct Case {
        std::vector<std::size_t> lengths;
        std::vector<std::vector<std::size_t>> expected;
    };
    // A batch costs its rows times its longest length, at most 2048. In the ten-length case eight
    // rows up to 256 cost exactly 2048, and a ninth would make 2304. Equal lengths keep index
    // order. A pair that passes the limit by itself, as 2100 does, still gets a batch of its own,
    // so no index is lost.
    const Case cases[] = {
        {{}, {}},
        {{40}, {{0}}},
        {{9, 3, 9, 1}, {{3, 1, 0, 2}}},
        {{256, 40, 100, 40, 256, 7, 100, 41, 300, 40},
         {{5, 1, 3, 9, 7, 2, 6, 0}, {4, 8}}},
        {std::vector<std::size_t>(9, 50), {{0, 1, 2, 3, 4, 5, 6, 7, 8}}},
        {std::vector<std::size_t>(20, 256), {{0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14, 15}, {16, 17, 18, 19}}},
        {{60, 2000, 2100, 30}, {{3, 0}, {1}, {2}}}, // 2 x 2000 ids would pass 8 x 256
    };
    for (const Case &c : cases)
        EXPECT_EQ(rerankBatchOrder(c.lengths), c.expected) << c.lengths.size() << " lengths";
    // Thirty short pairs share one run.
    EXPECT_EQ(rerankBatchOrder(std::vector<std::size_t>(30, 60)).size(), 1u);
}

TEST(RerankBatchOrderTest, TheServicesRunsHoldAtMostTwoFullRows)
{
    struct Case {
        std::vector<std::size_t> lengths;
        std::vector<std::vector<std::size_t>> expected;
    };
    // The same rule with a limit of 512 ids: ten rows of 50 cost 500 and an eleventh would make
    // 550, so twelve split into ten and two.
    const Case cases[] = {
        {{}, {}},
        {{256, 40, 100, 40, 256, 7, 100, 41, 300, 40},
         {{5, 1, 3, 9, 7}, {2, 6}, {0, 4}, {8}}}, // 6 x 100 ids would pass 2 x 256
        {std::vector<std::size_t>(5, 256), {{0, 1}, {2, 3}, {4}}},
        {std::vector<std::size_t>(12, 50), {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rerankBatchOrder(c.lengths, RerankerService::runIds), c.expected) << c.lengths.size() << " lengths";
}

TEST(RerankCutoffTest, CutsAtTheLargestDropOfAtLeastThree)
{
    struct Case {
        std::vector<float> scores;
        int expected;
    };
    // Scores are sorted first, and only drops after the second score or later count. 10, 9, 5, 1
    // falls by 4 twice and the earlier drop wins, giving 2; 10, 9, 5.5, 5, 0 falls by 3.5 and
    // later by 5, so the larger one gives 4. With no drop of 3 or more, everything up to the
    // maximum of 12 is kept.
    const Case cases[] = {
        {{9.0f, 8.5f, 2.0f, 1.5f, 1.0f}, 2},
        {{5, 4, 3, 2}, 4},
        {{10, 9, 5, 1}, 2},
        {{10, 9, 5.5f, 5, 0}, 4},
        {{1.5f, 10, 0.5f}, 3}, // drops after sorting: 8.5 (before the 2nd, not examined), 1
        {{-5, 7, 0.4f, 10, 6, 5, 4, 3, 2, 1, 0.5f, 9, 8, -6, 7.5f, 6.5f, 5.5f, 4.5f}, 12},
        {{3}, 1},
        {{3, 1}, 2},
        {{}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rerankCutoff(c.scores, 2, 12), c.expected) << c.scores.size() << " scores";
    // Fourteen scores falling by 1, then 0.5, 0.4, -5, -6: the drop after the twelfth is not
    // examined.
    std::vector<float> falling;
    for (int s = 10; s >= -3; --s)
        falling.push_back(float(s));
    falling.insert(falling.end(), {0.5f, 0.4f, -5.0f, -6.0f});
    EXPECT_EQ(rerankCutoff(falling, 2, 12), 12);
    // Thirteen scores with a fall of 19 after the twelfth: the maximum ends the list at the same
    // place.
    std::vector<float> cliff = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -20};
    EXPECT_EQ(rerankCutoff(cliff, 2, 12), 12);
    // The minimum equals the number of scores, so no drop is left to examine and all three stay.
    EXPECT_EQ(rerankCutoff({10, 9, 8}, 3, 12), 3);
}

// Gives each test the tokenizer files but no package and no marker; a test writes those itself,
// because their presence or absence is often what it checks.
class RerankerServiceTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        test::writeTokenizerFiles(modelsPath());
    }

    // Asks a temporary service for the path, so the package lands exactly where the service under
    // test will look. The marker is separate and is not written here.
    void writePackage(const test::TestRerankerOptions &options = {}) const
    {
        test::writeTestReranker(RerankerService(modelsPath()).packagePath(), options);
    }

    // The file is flushed and closed when the QFile goes out of scope, so the marker is complete
    // on return.
    void writeMarker() const
    {
        QFile marker(RerankerService(modelsPath()).markerPath());
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write("1\n");
    }

    // The design's run: batches of 8 in candidate order, each padded to the full 256 columns;
    // longest, when given, receives the longest pair's length.
    std::vector<float> paddedScores(const QString &question, const QList<RerankCandidate> &list,
                                    std::size_t *longest = nullptr) const
    {
        auto tokenizer = Tokenizer::load(modelsPath());
        auto model = ModelRunner::prepare(RerankerService(modelsPath()).packagePath());
        EXPECT_TRUE(tokenizer.ok() && model.ok());
        // ASSERT macros cannot be used in a function that returns a value, so a failure is
        // recorded by EXPECT and an empty list returned; the callers' size checks then stop the
        // test.
        if (!tokenizer.ok() || !model.ok())
            return {};
        std::vector<std::vector<std::int32_t>> pairs;
        for (const RerankCandidate &candidate : list)
            pairs.push_back(rerankPair((*tokenizer)->encode(question), (*tokenizer)->encode(candidate.text)));
        std::vector<float> scores;
        // Twenty candidates make runs of 8, 8 and 4. Nothing is sorted here, so scores come out in
        // candidate order without being mapped back.
        for (std::size_t first = 0; first < pairs.size(); first += 8) {
            const std::vector<std::vector<std::int32_t>> batch(
                pairs.begin() + first, pairs.begin() + std::min(pairs.size(), first + 8));
            for (const auto &pair : batch)
                if (longest)
                    *longest = std::max(*longest, pair.size());
            auto padded = (*model)->run(rerankBatchInputs(batch, 256), QStringLiteral("score"));
            EXPECT_TRUE(padded.ok());
            if (!padded.ok())
                return {};
            // A run has 8 rows even for a shorter batch; only the values of real pairs are taken,
            // 4 in the last run of twenty candidates.
            scores.insert(scores.end(), padded->values.begin(), padded->values.begin() + batch.size());
        }
        return scores;
    }

    static QList<RerankCandidate> candidates(int count)
    {
        const QStringList lines = test::trainingLines();
        QList<RerankCandidate> list;
        for (int i = 0; i < count; ++i) {
            // Lengths from one line to many, so batches mix short and long pairs (some cut).
            QString text;
            // Candidate i gets 1 + (7 * i) % 40 lines: 1 for the first, 8 for the second, 3 for
            // the seventh and 40 for the eighteenth. Neighbours thus differ widely in length,
            // which makes the service's sorting by length matter.
            for (int l = 0; l <= (i * 7) % 40; ++l)
                text += lines.at((i + l) % lines.size()) + QLatin1Char(' ');
            list.append({QString::number(i), text});
        }
        return list;
    }
};

TEST_F(RerankerServiceTest, ScoresEqualUnderEitherThreadPolicy)
{
    writePackage({.linearHead = true});
    writeMarker();
    RerankerService reranker(modelsPath());
    const QString question = QStringLiteral("오늘 회의에서 검색 모델을");
    const auto list = candidates(20);
    // The policy is set on the class, not on this service, so both settings are made explicitly
    // and the test ends with sharing switched on.
    ModelRunner::setSharesMachine(false);
    const auto former = reranker.rerank(question, list);
    ModelRunner::setSharesMachine(true);
    const auto sharing = reranker.rerank(question, list);
    ASSERT_TRUE(former.has_value() && sharing.has_value());
    ASSERT_EQ(sharing->size(), former->size());
    // A small tolerance, not equality, because another number of threads may add floating-point
    // values in another order.
    for (std::size_t i = 0; i < former->size(); ++i)
        EXPECT_NEAR(sharing->at(i), former->at(i), 1e-4) << "candidate " << i;
}

TEST_F(RerankerServiceTest, TrimmedBatchesScoreAsThePaddedRun)
{
    // A head of one output that bfloat16 packs (in a padded layout), read in place by the later
    // service.
    writePackage({.linearHead = true});
    writeMarker();
    RerankerService reranker(modelsPath());
    // Opened before the first rerank, because the service loads its model there and the loading
    // lines would otherwise be missed.
    test::LogCapture log;
    const QString question = QStringLiteral("오늘 회의에서 검색 모델을");
    const auto list = candidates(20);
    const auto scores = reranker.rerank(question, list);
    ASSERT_TRUE(scores.has_value());
    ASSERT_EQ(scores->size(), 20u);
    EXPECT_EQ(log.count(loadingLine), 1);
    EXPECT_EQ(log.count(rerankerLoadedLine), 1);
    EXPECT_TRUE(QFileInfo::exists(reranker.markerPath()));

    std::size_t longest = 0;
    const auto padded = paddedScores(question, list, &longest);
    ASSERT_EQ(padded.size(), list.size());
    // Grouping by length and narrower padding must not change a score, and each score must return
    // to its candidate's place.
    for (std::size_t i = 0; i < padded.size(); ++i)
        EXPECT_NEAR(scores->at(i), padded[i], 1e-4) << "candidate " << i;
    EXPECT_EQ(longest, 256u); // the test covers a cut pair
    // Candidate order, whatever the batch: one candidate alone scores the same.
    const auto alone = reranker.rerank(question, {list[13]});
    ASSERT_TRUE(alone.has_value());
    EXPECT_NEAR(alone->at(0), scores->at(13), 1e-4);

    // In bfloat16 a later service reads the prepared copy the first one left, with the same
    // scores; float32 keeps no copy.
    ModelRunner::waitForPreparedCopies();
    // Whether a copy is expected depends on the precision the runner prefers on this machine, so
    // the test asks instead of assuming one.
    const bool keepsACopy = ModelRunner::preferredPrecision() == ModelPrecision::bfloat16;
    EXPECT_EQ(QFileInfo::exists(reranker.compiledPath()), keepsACopy);
    RerankerService later(modelsPath());
    // Exact equality, unlike the comparisons above: the same question and list go through the same
    // batches, so weights read from the copy must give identical scores.
    EXPECT_EQ(later.rerank(question, list), scores);
    // The capture has been open since before the first service, so its load and the later one add
    // up to 2.
    EXPECT_EQ(log.count(rerankerLoadedLine), 2);
    EXPECT_EQ(log.lines().filter(QStringLiteral("Preparing the package again")), QStringList());
}

TEST_F(RerankerServiceTest, NoFilesOrNoCandidatesGiveNoScoresSilently)
{
    // Only the tokenizer files exist here. A missing package is an ordinary state, not a failure:
    // no score and no log line.
    RerankerService reranker(modelsPath());
    test::LogCapture log;
    EXPECT_EQ(reranker.rerank(QStringLiteral("질문"), candidates(3)), std::nullopt);
    EXPECT_FALSE(reranker.isLoaded());
    EXPECT_TRUE(log.lines().isEmpty());

    // The same service finds a package that appears later, and loads it without a marker. An empty
    // list still gives nullopt, not an empty vector, even though the model is now loaded.
    writePackage();
    EXPECT_EQ(reranker.rerank(QStringLiteral("질문"), {}), std::nullopt);
    EXPECT_TRUE(reranker.isLoaded()); // a later rerank loads again
}

TEST_F(RerankerServiceTest, FailedLoadsLogAndDiscardTheInstall)
{
    struct Case {
        const char *name;
        std::function<void(const RerankerService &)> prepare;
        std::function<void(const RerankerService &)> mend; // changes the files so a load succeeds
    };
    // Writes 4096 bytes that are no package, so the file exists but cannot be loaded. It is also
    // called directly after the loop.
    const auto writeDamagedPackage = [](const RerankerService &s) {
        QFile file(s.packagePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    };
    const Case cases[] = {
        {"damaged package", writeDamagedPackage, [this](const RerankerService &) { writePackage(); }},
        {"tokenizer files missing",
         [this](const RerankerService &) {
             // The package itself is good, so the failure can only come from the tokenizer file
             // removed next.
             writePackage();
             QFile::remove(QDir(modelsPath()).filePath(QStringLiteral("tokenizer.json")));
         },
         [this](const RerankerService &) { test::writeTokenizerFiles(modelsPath()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for every case, since a package, marker or prepared copy from the case before
        // could change the result.
        QDir(modelsPath()).removeRecursively();
        QDir().mkpath(modelsPath());
        test::writeTokenizerFiles(modelsPath());
        RerankerService reranker(modelsPath());
        c.prepare(reranker);
        writeMarker();
        // Starts after the files are in place, so the counts below cover only what the reranks
        // log.
        test::LogCapture log;
        EXPECT_EQ(reranker.rerank(QStringLiteral("질문"), candidates(2)), std::nullopt);
        EXPECT_FALSE(reranker.isLoaded());
        EXPECT_EQ(linesStartingWith(log, unavailablePrefix), 1);
        EXPECT_EQ(log.count(discardedLine), 1);
        // Discarding an install means removing its marker; the package file stays where it is.
        EXPECT_FALSE(QFileInfo::exists(reranker.markerPath()));
        EXPECT_TRUE(QFileInfo::exists(reranker.packagePath()));
        // A package that prepared well is kept as a prepared copy in the background, which
        // changes no file the failure depends on.
        ModelRunner::waitForPreparedCopies();
        // While the files stay as they were, the failure is kept: nothing is read again.
        EXPECT_EQ(reranker.rerank(QStringLiteral("질문"), candidates(2)), std::nullopt);
        // A direct load is held back by the kept failure just as a rerank is, so the counts do not
        // rise.
        reranker.load();
        EXPECT_EQ(linesStartingWith(log, unavailablePrefix), 1);
        EXPECT_EQ(log.count(loadingLine), 1); // the package was read once
        // Files that change are tried again.
        c.mend(reranker);
        // The marker is gone and is not written again; the changed files alone are enough for
        // another attempt.
        const auto scores = reranker.rerank(QStringLiteral("질문"), candidates(2));
        ASSERT_TRUE(scores.has_value());
        EXPECT_EQ(scores->size(), 2u);
        EXPECT_TRUE(reranker.isLoaded());
        EXPECT_EQ(linesStartingWith(log, unavailablePrefix), 1);
        EXPECT_EQ(log.count(discardedLine), 1);
    }

    // A file that changes but still fails is tried once more, and the new failure is kept.
    QDir(modelsPath()).removeRecursively();
    QDir().mkpath(modelsPath());
    test::writeTokenizerFiles(modelsPath());
    RerankerService reranker(modelsPath());
    writeDamagedPackage(reranker);
    test::LogCapture log;
    EXPECT_EQ(reranker.rerank(QStringLiteral("질문"), candidates(2)), std::nullopt);
    // One more byte changes the file but leaves it just as unreadable. It is closed before the
    // next rerank so that the byte has reached the file by then.
    QFile grown(reranker.packagePath());
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write("x");
    grown.close();
    EXPECT_EQ(reranker.rerank(QStringLiteral("질문"), candidates(2)), std::nullopt);
    EXPECT_EQ(reranker.rerank(QStringLiteral("질문"), candidates(2)), std::nullopt);
    // Three reranks but two failures logged: the first read and the one after the change. The
    // third finds the file unchanged and does not try again.
    EXPECT_EQ(linesStartingWith(log, unavailablePrefix), 2);
}

TEST_F(RerankerServiceTest, DamagedOrForeignCompiledCopyBesideThePackageIsReplaced)
{
    const QString package = RerankerService(modelsPath()).packagePath();
    const QString compiled = RerankerService(modelsPath()).compiledPath();
    // Whichever precision the runner prefers, this is the one it does not, so the copy compiled
    // with it never matches.
    const ModelPrecision other = ModelRunner::preferredPrecision() == ModelPrecision::float32
                                     ? ModelPrecision::bfloat16
                                     : ModelPrecision::float32;
    const auto truncate = [&] {
        QFile file(compiled);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.resize(file.size() / 2);
    };
    struct Case {
        const char *name;
        std::function<void()> spoil;
    };
    // Each case leaves a file at the compiled path that must not be used as it is. Waiting before
    // truncating or rewriting matters: the copy is written in the background, and spoiling it too
    // early would act on a file that is not finished.
    const Case cases[] = {
        {"compiled copy truncated",
         [&] {
             ASSERT_TRUE(ModelRunner::compile(package, compiled).ok());
             truncate();
         }},
        {"other precision", [&] { ASSERT_TRUE(ModelRunner::compile(package, compiled, other).ok()); }},
        {"older runner", [&] { test::writeTestReranker(compiled); }}, // no precision record
        {"prepared copy truncated",
         [&] {
             ASSERT_TRUE(ModelRunner::prepare(package, ModelPrecision::bfloat16, compiled).ok());
             ModelRunner::waitForPreparedCopies();
             truncate();
         }},
        {"prepared copy of an earlier package",
         [&] {
             ASSERT_TRUE(ModelRunner::prepare(package, ModelPrecision::bfloat16, compiled).ok());
             ModelRunner::waitForPreparedCopies();
             writePackage();
         }},
    };
    writePackage();
    const bool keepsACopy = ModelRunner::preferredPrecision() == ModelPrecision::bfloat16;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Runs before the service exists, so the service meets the spoiled copy on its first load.
        c.spoil();
        test::LogCapture log;
        RerankerService reranker(modelsPath());
        const auto scores = reranker.rerank(QStringLiteral("질문"), candidates(3));
        ASSERT_TRUE(scores.has_value());
        EXPECT_EQ(scores->size(), 3u);
        EXPECT_EQ(log.count(rerankerLoadedLine), 1);
        ModelRunner::waitForPreparedCopies();
        EXPECT_EQ(QFileInfo::exists(compiled), keepsACopy);
        // With bfloat16 a fresh copy that fits the present package must have replaced the spoiled
        // one; with float32 the file must be gone, so loading it fails.
        EXPECT_EQ(ModelRunner::loadPreparedCopy(compiled, package).ok(), keepsACopy);
    }
}

TEST_F(RerankerServiceTest, UnusualCandidatesScoreAsThePaddedRun)
{
    writePackage();
    RerankerService reranker(modelsPath());
    const QString question = QStringLiteral("검색 모델");
    QString huge;
    auto tokenizer = Tokenizer::load(modelsPath());
    ASSERT_TRUE(tokenizer.ok());
    const QStringList lines = test::trainingLines();
    // Grows the text to at least 10000 tokens, far beyond the 256 ids of a pair, so most of it is
    // cut away.
    for (int i = 0; (*tokenizer)->tokenCount(huge) < 10000; ++i)
        huge += lines.at(i % lines.size()) + QLatin1Char(' ');
    // An empty text is still scored, as a pair of question and separator. The mixed list holds
    // empty, short and huge texts out of length order, and the same text twice, so a score put
    // back in the wrong place would show.
    const QList<QList<RerankCandidate>> lists = {
        {{QStringLiteral("a"), QString()}},
        {{QStringLiteral("a"), huge}},
        {{QStringLiteral("a"), QStringLiteral("짧은 글")}, {QStringLiteral("b"), QString()},
         {QStringLiteral("c"), huge}, {QStringLiteral("d"), QStringLiteral("짧은 글")}},
    };
    for (const auto &list : lists) {
        SCOPED_TRACE(list.size());
        const auto scores = reranker.rerank(question, list);
        ASSERT_TRUE(scores.has_value());
        const auto padded = paddedScores(question, list);
        ASSERT_EQ(scores->size(), padded.size());
        for (std::size_t i = 0; i < padded.size(); ++i)
            EXPECT_NEAR(scores->at(i), padded[i], 1e-4) << "candidate " << i;
    }
    EXPECT_EQ(reranker.rerank(question, {}), std::nullopt);
}

TEST_F(RerankerServiceTest, AModelWithoutScoreOrThatFailsGivesNoScores)
{
    // The model loads and runs but has no output named score. That gives nullopt without a failure
    // line, and the service stays loaded.
    writePackage({.outputName = QStringLiteral("logits")});
    RerankerService withoutScore(modelsPath());
    {
        test::LogCapture log;
        EXPECT_EQ(withoutScore.rerank(QStringLiteral("질문"), candidates(9)), std::nullopt);
        EXPECT_TRUE(withoutScore.isLoaded());
        EXPECT_EQ(linesStartingWith(log, failedPrefix), 0);
    }

    writePackage({.failing = true});
    RerankerService failing(modelsPath());
    test::LogCapture log;
    EXPECT_EQ(failing.rerank(QStringLiteral("질문"), candidates(9)), std::nullopt);
    // A run that fails is logged once for the whole rerank, not once for each of the nine
    // candidates.
    EXPECT_EQ(linesStartingWith(log, failedPrefix), 1);
}

} // namespace
} // namespace quorlin::search
