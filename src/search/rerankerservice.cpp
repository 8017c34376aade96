/*
 * Scores candidate passages against a query with a model that is loaded on demand. Each rerank
 * call first goes through load, then encodes the query and passages, joins them into pairs, groups
 * pairs of similar length into batches, runs these and puts the scores back in the candidates'
 * order. One mutex serialises loading; a second is held briefly around the loaded state, and is
 * taken inside the first, not the other way round. After a failed load the files' stamps are
 * remembered, so the load is tried again only once they change.
 */
#include "search/rerankerservice.h"

#include "platform/log.h"
#include "search/tokenizer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

namespace quorlin::search {

namespace {

const QString packageFileName = QStringLiteral("bge-reranker-seq256-fp16.pt");
const QString compiledFileName = QStringLiteral("bge-reranker-seq256-fp16.compiled.pt");
const QString markerFileName = QStringLiteral(".reranker-version");
const QString scoreOutput = QStringLiteral("score");

} // namespace

RerankerService::RerankerService(QString modelDirectory) : m_modelDirectory(std::move(modelDirectory)) {}

RerankerService::~RerankerService() = default;

QString RerankerService::packagePath() const
{
    return QDir(m_modelDirectory).filePath(packageFileName);
}

QString RerankerService::compiledPath() const
{
    return QDir(m_modelDirectory).filePath(compiledFileName);
}

QString RerankerService::markerPath() const
{
    return QDir(m_modelDirectory).filePath(markerFileName);
}

bool RerankerService::isLoaded() const
{
    std::lock_guard lock(m_stateMutex);
    return m_isLoaded;
}

void RerankerService::load()
{
    std::lock_guard loadLock(m_loadMutex);
    if (isLoaded())
        return;
    const QFileInfo package(packagePath());
    const QFileInfo compiled(compiledPath());
    // With neither model file there is nothing to record as failed, so a later call looks again.
    if (!package.exists() && !compiled.exists())
        return;
    const QStringList stamps = modelFileStamps();
    // Without this check every rerank call would repeat a load that has already failed on the same
    // files.
    if (!m_failedFiles.isEmpty() && m_failedFiles == stamps)
        return;
    m_failedFiles.clear();

    const auto unavailable = [this](const QString &reason) {
        logInfo(QStringLiteral("Reranker unavailable: ") + reason);
        discardInstall();
        m_failedFiles = modelFileStamps();
    };
    logInfo(QStringLiteral("Loading reranker..."));
    auto runner = readyModel(package.filePath(), compiled.filePath());
    if (!runner.ok())
        return unavailable(runner.error().message);
    {
        std::lock_guard lock(m_stateMutex);
        m_model = std::move(runner).value();
    }
    auto tokenizer = Tokenizer::load(m_modelDirectory);
    if (!tokenizer.ok())
        return unavailable(tokenizer.error().message);
    {
        std::lock_guard lock(m_stateMutex);
        m_tokenizer = std::move(tokenizer).value();
        // Set last and under the same lock as the tokenizer, so a caller that sees the flag finds
        // both the model and the tokenizer in place.
        m_isLoaded = true;
    }
    logInfo(QStringLiteral("Reranker loaded"));
}

// The status-change time counts too: unzip gives unpacked files the archive's modification times,
// and an install moves them into place.
QStringList RerankerService::modelFileStamps() const
{
    QStringList stamps;
    QStringList names = {packageFileName};
    // Beside its package, the compiled file is the prepared copy a successful preparation writes
    // in the background, also when the load then fails (on the tokenizer): it would count as a
    // change and bring the failed load back once.
    if (!QFileInfo::exists(packagePath()))
        names.append(compiledFileName);
    names += Tokenizer::fileNames();
    for (const QString &name : names) {
        const QFileInfo file(QDir(m_modelDirectory).filePath(name));
        // An absent file leaves an entry too, so its later arrival changes the list and lets a
        // failed load be tried again.
        stamps.append(file.exists() ? QStringLiteral("%1 %2 %3 %4")
                                          .arg(name)
                                          .arg(file.size())
                                          .arg(file.lastModified().toMSecsSinceEpoch())
                                          .arg(file.metadataChangeTime().toMSecsSinceEpoch())
                                    : name + QStringLiteral(" absent"));
    }
    return stamps;
}

// Removes only the marker; the model files stay where they are. Without a marker nothing is
// removed or logged.
void RerankerService::discardInstall()
{
    if (!QFileInfo::exists(markerPath()))
        return;
    QFile::remove(markerPath());
    logInfo(QStringLiteral("Reranker install discarded — 다음 실행에 다시 받습니다"));
}

// Joins the question, a separator and the passage without its first id: 10 and 20 ids give 10 + 1
// + 19 = 30. An empty passage adds nothing after the separator.
std::vector<std::int32_t> rerankPair(const std::vector<std::int32_t> &question,
                                     const std::vector<std::int32_t> &passage)
{
    std::vector<std::int32_t> pair = question;
    pair.push_back(RerankerService::separatorId);
    if (!passage.empty())
        pair.insert(pair.end(), passage.begin() + 1, passage.end());
    // The cut takes ids from the end, so the passage is shortened before the question. One place
    // is kept free for the separator, which makes a cut pair exactly maxSequenceLength long and
    // still closed by a separator.
    if (pair.size() > static_cast<std::size_t>(RerankerService::maxSequenceLength)) {
        pair.resize(RerankerService::maxSequenceLength - 1);
        pair.push_back(RerankerService::separatorId);
    }
    return pair;
}

// Lays the sequences out row by row in one flat block, row r starting at r * width. With width 4
// and two sequences of 3 and 4 ids, the mask is 1 1 1 0 1 1 1 1 and the second row starts at cell
// 4. Ids beyond width and sequences beyond rows are left out; rows without a sequence stay padding
// with a zero mask.
std::vector<ModelInput> rerankBatchInputs(const std::vector<std::vector<std::int32_t>> &sequences,
                                          int width, int rows)
{
    const auto columns = static_cast<std::size_t>(std::max(width, 1));
    const auto height = static_cast<std::size_t>(std::max(rows, 1));
    const std::size_t cells = columns * height;
    ModelInput ids{QStringLiteral("ids"), std::vector<std::int32_t>(cells, RerankerService::paddingId),
                   static_cast<std::int64_t>(height)};
    ModelInput mask{QStringLiteral("mask"), std::vector<std::int32_t>(cells, 0), static_cast<std::int64_t>(height)};
    const std::size_t real = std::min(sequences.size(), height);
    for (std::size_t r = 0; r < real; ++r) {
        const std::size_t length = std::min(sequences[r].size(), columns);
        std::copy_n(sequences[r].begin(), length, ids.values.begin() + static_cast<std::ptrdiff_t>(r * columns));
        std::fill_n(mask.values.begin() + static_cast<std::ptrdiff_t>(r * columns), length, 1);
    }
    return {std::move(ids), std::move(mask)};
}

std::optional<std::vector<float>> RerankerService::rerank(const QString &query,
                                                          const QList<RerankCandidate> &candidates)
{
    load();
    std::shared_ptr<const ModelRunner> model;
    std::shared_ptr<const Tokenizer> tokenizer;
    {
        std::lock_guard lock(m_stateMutex);
        if (!m_isLoaded)
            return std::nullopt;
        // Shared ownership is copied under the lock, so encoding and inference run without holding
        // it while the model and tokenizer stay alive.
        model = m_model;
        tokenizer = m_tokenizer;
    }
    if (!model || !tokenizer || candidates.isEmpty())
        return std::nullopt;

    const std::vector<std::int32_t> question = tokenizer->encode(query);
    std::vector<std::vector<std::int32_t>> pairs;
    pairs.reserve(static_cast<std::size_t>(candidates.size()));
    for (const RerankCandidate &candidate : candidates)
        pairs.push_back(rerankPair(question, tokenizer->encode(candidate.text)));

    std::vector<std::size_t> lengths;
    lengths.reserve(pairs.size());
    for (const auto &pair : pairs)
        lengths.push_back(pair.size());
    const std::vector<std::vector<std::size_t>> batches = rerankBatchOrder(lengths, runIds);
    std::vector<std::vector<ModelInput>> runs;
    runs.reserve(batches.size());
    for (const std::vector<std::size_t> &indexes : batches) {
        std::vector<std::vector<std::int32_t>> batch;
        batch.reserve(indexes.size());
        // Padding costs as much as tokens on a CPU; the mask keeps it out of every real row.
        std::size_t width = 1;
        for (const std::size_t index : indexes) {
            batch.push_back(pairs[index]);
            width = std::max(width, pairs[index].size());
        }
        // Rows of padding alone would cost as much as real ones, so a short batch has none.
        runs.push_back(rerankBatchInputs(batch, static_cast<int>(width), static_cast<int>(batch.size())));
    }
    // Run b is built from batches[b], and output b is read back with the same index. If the call
    // fails no scores are returned, not even for some of the candidates.
    auto outputs = model->runEach(runs, scoreOutput);
    if (!outputs.ok()) {
        if (outputs.error().kind == ModelRunnerError::Kind::outputMissing)
            return std::nullopt;
        logInfo(QStringLiteral("Rerank failed: ") + outputs.error().message);
        return std::nullopt;
    }
    std::vector<float> scores(pairs.size());
    for (std::size_t b = 0; b < batches.size(); ++b) {
        const std::vector<std::size_t> &indexes = batches[b];
        const ModelOutput &output = outputs->at(b);
        // Row r's score is the element [r, 0]; a one-dimensional output holds it at [r].
        const std::vector<std::int64_t> &shape = output.shape;
        // The stride is the number of values per row: shape [3] or [3, 1] gives 1, and [3, 2]
        // gives 2, so the scores are read at 0, 2 and 4.
        std::int64_t stride = 1;
        for (std::size_t d = 1; d < shape.size(); ++d)
            stride *= shape[d];
        // Rejects an output with no dimensions, with fewer rows than the batch has pairs, or with
        // a zero dimension, which would make the stride 0.
        if (shape.empty() || shape[0] < static_cast<std::int64_t>(indexes.size()) || stride < 1)
            return std::nullopt;
        // Batches hold pairs in order of length; indexes[r] leads each score back to its
        // candidate's position.
        for (std::size_t r = 0; r < indexes.size(); ++r)
            scores[indexes[r]] = output.values[r * static_cast<std::size_t>(stride)];
    }
    return scores;
}

// Groups indexes into batches whose padded size, rows times widest row, stays within ids. Lengths
// 5, 3, 4 with ids 10 are taken as 3, 4, 5: the first two need 2 * 4 = 8 and fit, a third would
// need 3 * 5 = 15, so the result is {1, 2}, {0}. No lengths give no batches.
std::vector<std::vector<std::size_t>> rerankBatchOrder(const std::vector<std::size_t> &lengths, std::size_t ids)
{
    std::vector<std::size_t> order(lengths.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A stable sort keeps pairs of equal length in their input order.
    std::stable_sort(order.begin(), order.end(),
                     [&lengths](std::size_t a, std::size_t b) { return lengths[a] < lengths[b]; });
    const std::size_t budget = std::max<std::size_t>(ids, 1);
    std::vector<std::vector<std::size_t>> batches;
    std::vector<std::size_t> batch;
    for (const std::size_t index : order) {
        // Shortest first, so the newest pair is the widest of the batch.
        const std::size_t width = std::max<std::size_t>(lengths[index], 1);
        // An empty batch takes its first pair whatever its width, so a pair larger than the budget
        // runs alone instead of being dropped.
        if (!batch.empty() && (batch.size() + 1) * width > budget) {
            batches.push_back(std::move(batch));
            // A moved-from vector has unspecified contents; clearing it makes it reusable.
            batch.clear();
        }
        batch.push_back(index);
    }
    if (!batch.empty())
        batches.push_back(std::move(batch));
    return batches;
}

// Picks how many of the best scores to keep by cutting at the widest gap between neighbours in
// descending order. Scores 9, 8, 2, 1 with minKeep 1 and maxKeep 4 have gaps 1, 6, 1, so 2 are
// kept; 5, 4, 3, 2 have no gap of 3 or more, so all 4 are. When minKeep covers every score, all
// are kept.
int rerankCutoff(const std::vector<float> &scores, int minKeep, int maxKeep)
{
    const int n = static_cast<int>(scores.size());
    if (minKeep >= n)
        return n;
    std::vector<float> sorted = scores;
    std::sort(sorted.begin(), sorted.end(), std::greater<float>());
    const int end = std::min(n, maxKeep);
    if (end == minKeep)
        return minKeep;
    float best = 0;
    int cut = end;
    // Index i means keeping i scores, and the gap is measured to the score before it, so minKeep
    // must be at least 1 here.
    for (int i = minKeep; i < end; ++i) {
        const float gap = sorted[static_cast<std::size_t>(i - 1)] - sorted[static_cast<std::size_t>(i)];
        // The strict comparison lets the earliest of equal gaps win, which keeps fewer scores.
        if (gap > best) {
            best = gap;
            cut = i;
        }
    }
    return best >= 3.0f ? cut : end;
}

} // namespace quorlin::search
