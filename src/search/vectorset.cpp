#include "search/vectorset.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <thread>

namespace quorlin::search {

namespace {

// Independent partial sums let the compiler vectorise the loop without reordering float
// additions on its own (it may not without -ffast-math).
constexpr qsizetype lanes = 16;

// Below this many floats a scan is faster on the calling thread than on a team of threads.
constexpr qsizetype floatsPerThread = qsizetype(1) << 20;

} // namespace

float dotProduct(const float *a, const float *b, qsizetype count)
{
    float partial[lanes] = {};
    qsizetype i = 0;
    for (; i + lanes <= count; i += lanes)
        for (qsizetype lane = 0; lane < lanes; ++lane)
            partial[lane] += a[i + lane] * b[i + lane];
    float sum = 0;
    for (float value : partial)
        sum += value;
    for (; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}

float sumOfSquares(const float *values, qsizetype count)
{
    return dotProduct(values, values, count);
}

float cosineSimilarity(const float *query, qsizetype queryCount, float querySumSquares,
                       const float *row, qsizetype rowCount, float rowSumSquares)
{
    if (queryCount == 0 || rowCount != queryCount)
        return 0;
    const float denominator = std::sqrt(querySumSquares) * std::sqrt(rowSumSquares);
    if (!(denominator > 1e-9f))
        return 0;
    return dotProduct(query, row, queryCount) / denominator;
}

float cosineSimilarity(const std::vector<float> &query, const QList<float> &row)
{
    const auto count = static_cast<qsizetype>(query.size());
    return cosineSimilarity(query.data(), count, sumOfSquares(query.data(), count), row.constData(),
                            row.size(), sumOfSquares(row.constData(), row.size()));
}

std::shared_ptr<const VectorSet::Block> VectorSet::makeBlock(const QString &ownerId,
                                                             const QList<const VectorRow *> &rows)
{
    auto block = std::make_shared<Block>();
    block->ownerId = ownerId;
    qsizetype total = 0;
    for (const VectorRow *row : rows)
        total += row->values.size();
    block->values.reserve(static_cast<std::size_t>(total));
    for (const VectorRow *row : rows) {
        block->chunkIndexes.push_back(row->chunkIndex);
        block->offsets.push_back(static_cast<qsizetype>(block->values.size()));
        block->sumSquares.push_back(sumOfSquares(row->values.constData(), row->values.size()));
        block->values.insert(block->values.end(), row->values.begin(), row->values.end());
    }
    block->offsets.push_back(static_cast<qsizetype>(block->values.size()));
    return block;
}

void VectorSet::index()
{
    m_rowStarts.clear();
    m_positions.clear();
    m_rowCount = 0;
    m_rowStarts.reserve(m_blocks.size());
    m_positions.reserve(static_cast<qsizetype>(m_blocks.size()));
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        m_rowStarts.push_back(m_rowCount);
        m_positions.insert(m_blocks[i]->ownerId, static_cast<qsizetype>(i));
        m_rowCount += static_cast<qsizetype>(m_blocks[i]->chunkIndexes.size());
    }
}

namespace {

// Rows grouped by owner, owners in order of their first row.
QList<QPair<QString, QList<const VectorRow *>>> groupByOwner(const QList<VectorRow> &rows)
{
    QList<QPair<QString, QList<const VectorRow *>>> groups;
    QHash<QString, qsizetype> positions;
    for (const VectorRow &row : rows) {
        auto found = positions.constFind(row.ownerId);
        if (found == positions.constEnd()) {
            positions.insert(row.ownerId, groups.size());
            groups.append({row.ownerId, {&row}});
        } else {
            groups[*found].second.append(&row);
        }
    }
    return groups;
}

} // namespace

std::shared_ptr<const VectorSet> VectorSet::fromRows(const QList<VectorRow> &rows)
{
    auto set = std::make_shared<VectorSet>();
    for (const auto &[ownerId, ownerRows] : groupByOwner(rows))
        set->m_blocks.push_back(makeBlock(ownerId, ownerRows));
    set->index();
    return set;
}

std::shared_ptr<const VectorSet> VectorSet::withOwnersReplaced(const QStringList &ownerIds,
                                                               const QList<VectorRow> &rows) const
{
    QHash<QString, std::shared_ptr<const Block>> replacements;
    for (const auto &[ownerId, ownerRows] : groupByOwner(rows))
        if (ownerIds.contains(ownerId))
            replacements.insert(ownerId, makeBlock(ownerId, ownerRows));

    auto set = std::make_shared<VectorSet>();
    set->m_blocks.reserve(m_blocks.size() + static_cast<std::size_t>(replacements.size()));
    for (const auto &block : m_blocks) {
        if (!ownerIds.contains(block->ownerId)) {
            set->m_blocks.push_back(block);
        } else if (auto replacement = replacements.take(block->ownerId)) {
            set->m_blocks.push_back(std::move(replacement));
        }
    }
    // Owners new to the set, in the order asked.
    for (const QString &ownerId : ownerIds)
        if (auto replacement = replacements.take(ownerId))
            set->m_blocks.push_back(std::move(replacement));
    set->index();
    return set;
}

QHash<QString, OwnerScores> VectorSet::score(const std::vector<float> &query, float minScore) const
{
    QHash<QString, OwnerScores> scores;
    if (m_rowCount == 0)
        return scores;
    const auto queryCount = static_cast<qsizetype>(query.size());
    const float querySumSquares = sumOfSquares(query.data(), queryCount);

    // Every row's similarity first, blocks split among threads; then one pass in row order
    // applies the minimum and the overwrite rule exactly as a scan row by row would.
    std::vector<float> similarities(static_cast<std::size_t>(m_rowCount));
    const auto scoreBlocks = [&](std::size_t first, std::size_t last) {
        for (std::size_t b = first; b < last; ++b) {
            const Block &block = *m_blocks[b];
            float *out = similarities.data() + m_rowStarts[b];
            for (std::size_t r = 0; r < block.chunkIndexes.size(); ++r) {
                const qsizetype begin = block.offsets[r];
                out[r] = cosineSimilarity(query.data(), queryCount, querySumSquares,
                                          block.values.data() + begin, block.offsets[r + 1] - begin,
                                          block.sumSquares[r]);
            }
        }
    };
    const qsizetype floats = m_rowCount * std::max<qsizetype>(queryCount, 1);
    const auto threadCount = static_cast<std::size_t>(
        std::clamp<qsizetype>(floats / floatsPerThread, 1, std::max(1, QThread::idealThreadCount())));
    if (threadCount == 1) {
        scoreBlocks(0, m_blocks.size());
    } else {
        std::vector<std::thread> threads;
        const std::size_t per = (m_blocks.size() + threadCount - 1) / threadCount;
        for (std::size_t first = per; first < m_blocks.size(); first += per)
            threads.emplace_back(scoreBlocks, first, std::min(m_blocks.size(), first + per));
        scoreBlocks(0, std::min(per, m_blocks.size()));
        for (std::thread &thread : threads)
            thread.join();
    }

    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        const Block &block = *m_blocks[b];
        const float *blockScores = similarities.data() + m_rowStarts[b];
        OwnerScores *owner = nullptr;
        for (std::size_t r = 0; r < block.chunkIndexes.size(); ++r) {
            const float s = blockScores[r];
            if (s < minScore)
                continue;
            if (!owner) {
                owner = &scores[block.ownerId];
                owner->best = s;
            } else if (s > owner->best) {
                owner->best = s;
            }
            owner->chunkScores.insert(block.chunkIndexes[r], s);
        }
    }
    return scores;
}

} // namespace quorlin::search
