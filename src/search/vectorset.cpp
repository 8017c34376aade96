/*
 * Holds chunk vectors in flat segments and scores a query against all of them by cosine
 * similarity. fromRows() builds a set with one segment; withOwnersReplaced() derives a new set
 * that shares the old segments, marks replaced rows dead and adds a segment for the new ones,
 * until compacted() copies the live rows into one segment again. A set is not changed once it is
 * handed out, so score() reads it without a lock while newer sets are made. Large scans are split
 * between the calling thread and a pool kept for the life of the process.
 */
#include "search/vectorset.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <latch>

namespace quorlin::search {

namespace {

// Independent partial sums let the compiler vectorise the loop without reordering float
// additions on its own (it may not without -ffast-math).
constexpr qsizetype lanes = 16;

// Below this many floats a scan is faster on the calling thread than on a team of threads.
constexpr qsizetype floatsPerThread = qsizetype(1) << 20;

// Threads that stay between searches: starting threads per search costs more than a scan of
// ten thousand rows (each new thread also clears the process's large static thread-local block).
QThreadPool &scanPool()
{
    // Created once, on first use, and never deleted, so no static destructor waits for its threads
    // at exit.
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool;
        // One fewer than the ideal count because the calling thread scans a share itself: 8 gives
        // 7 pool threads plus the caller. The pool keeps at least one thread even on a single
        // core.
        created->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        created->setExpiryTimeout(-1);
        return created;
    }();
    return *pool;
}

} // namespace

// Sums whole blocks of 16 into separate lanes, then adds the leftovers one by one: 35 floats make
// two blocks and 3 leftovers. Rounding can differ slightly from a plain left-to-right sum. A count
// of zero gives 0.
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

// The sums of squares are passed in so that a scan computes the query's once and takes each row's
// from its segment. For (3, 4) and (4, 3) both sums are 25 and the dot product is 24, so the
// result is 24 / 25 = 0.96. Vectors of different lengths score 0 instead of being read past their
// end.
float cosineSimilarity(const float *query, qsizetype queryCount, float querySumSquares,
                       const float *row, qsizetype rowCount, float rowSumSquares)
{
    if (queryCount == 0 || rowCount != queryCount)
        return 0;
    // Two roots instead of the root of the product: sums of 1e20 each would multiply to 1e40,
    // beyond the range of float.
    const float denominator = std::sqrt(querySumSquares) * std::sqrt(rowSumSquares);
    // Written as a negation so that a NaN denominator also gives 0, as does a zero or nearly zero
    // vector.
    if (!(denominator > 1e-9f))
        return 0;
    return dotProduct(query, row, queryCount) / denominator;
}

// Computes both sums of squares on every call, so it suits single comparisons; score() uses the
// overload above with stored sums.
float cosineSimilarity(const std::vector<float> &query, const QList<float> &row)
{
    const auto count = static_cast<qsizetype>(query.size());
    return cosineSimilarity(query.data(), count, sumOfSquares(query.data(), count), row.constData(),
                            row.size(), sumOfSquares(row.constData(), row.size()));
}

// Copies the rows into parallel arrays, with all floats end to end. Row r occupies values from
// offsets[r] up to offsets[r + 1]: rows of 3 and 2 floats give offsets 0, 3, 5. Rows may differ in
// length.
std::shared_ptr<const VectorSet::Segment> VectorSet::makeSegment(const QList<const VectorRow *> &rows)
{
    auto segment = std::make_shared<Segment>();
    qsizetype total = 0;
    for (const VectorRow *row : rows)
        total += row->values.size();
    const auto count = static_cast<std::size_t>(rows.size());
    segment->owners.reserve(count);
    segment->chunkIndexes.reserve(count);
    segment->offsets.reserve(count + 1);
    segment->sumSquares.reserve(count);
    segment->values.reserve(static_cast<std::size_t>(total));
    for (const VectorRow *row : rows) {
        segment->owners.push_back(row->ownerId);
        segment->chunkIndexes.push_back(row->chunkIndex);
        // Must be recorded before the row's floats are appended, as the current size is where they
        // start.
        segment->offsets.push_back(static_cast<qsizetype>(segment->values.size()));
        segment->sumSquares.push_back(sumOfSquares(row->values.constData(), row->values.size()));
        segment->values.insert(segment->values.end(), row->values.begin(), row->values.end());
    }
    // The closing offset gives the last row an end, so readers can use offsets[r + 1] without a
    // special case.
    segment->offsets.push_back(static_cast<qsizetype>(segment->values.size()));
    return segment;
}

// Registers every row under its owner as a segment and row pair, which is how withOwnersReplaced()
// later finds the rows to mark dead. Only for a set still being built.
void VectorSet::addSegment(std::shared_ptr<const Segment> segment)
{
    const auto index = static_cast<qsizetype>(m_segments.size());
    const auto rows = static_cast<qsizetype>(segment->owners.size());
    for (qsizetype r = 0; r < rows; ++r)
        m_owners[segment->owners[static_cast<std::size_t>(r)]].append({index, r});
    m_live.emplace_back(static_cast<std::size_t>(rows), std::uint8_t(1));
    m_liveRows += rows;
    m_segments.push_back(std::move(segment));
}

// The pointers refer into the caller's list and are used only during this call, since
// makeSegment() copies the data. No rows give a set without segments, not a null pointer;
// VectorCache takes null to mean that nothing has been read yet.
std::shared_ptr<const VectorSet> VectorSet::fromRows(const QList<VectorRow> &rows)
{
    auto set = std::make_shared<VectorSet>();
    QList<const VectorRow *> pointers;
    pointers.reserve(rows.size());
    for (const VectorRow &row : rows)
        pointers.append(&row);
    if (!pointers.isEmpty())
        set->addSegment(makeSegment(pointers));
    return set;
}

std::shared_ptr<const VectorSet> VectorSet::compacted() const
{
    // Rebuilt from the live rows, segment by segment in row order, so each owner's rows keep
    // their order.
    QList<VectorRow> rows;
    rows.reserve(m_liveRows);
    for (std::size_t s = 0; s < m_segments.size(); ++s) {
        const Segment &segment = *m_segments[s];
        for (std::size_t r = 0; r < segment.owners.size(); ++r) {
            if (!m_live[s][r])
                continue;
            const float *begin = segment.values.data() + segment.offsets[r];
            rows.append({segment.owners[r], segment.chunkIndexes[r],
                         QList<float>(begin, segment.values.data() + segment.offsets[r + 1])});
        }
    }
    return fromRows(rows);
}

// An owner listed without any new rows disappears from the result, which is how deletions arrive.
// This set stays as it is for searches still scanning it.
std::shared_ptr<const VectorSet> VectorSet::withOwnersReplaced(const QStringList &ownerIds,
                                                               const QList<VectorRow> &rows) const
{
    // The copy shares the segments by pointer but has its own owner map and live flags, so the
    // changes below do not reach this set.
    auto set = std::make_shared<VectorSet>(*this);
    for (const QString &ownerId : ownerIds) {
        // take() also removes the entry, so an unknown owner, or one listed twice, yields no
        // places the second time and the row counts stay right.
        const auto places = set->m_owners.take(ownerId);
        for (const Place &place : places)
            set->m_live[static_cast<std::size_t>(place.segment)][static_cast<std::size_t>(place.row)] = 0;
        set->m_liveRows -= places.size();
        set->m_deadRows += places.size();
    }
    QList<const VectorRow *> added;
    // Rows of an owner not listed are ignored; added anyway, they would stand beside that owner's
    // old rows, which are still live.
    for (const VectorRow &row : rows)
        if (ownerIds.contains(row.ownerId))
            added.append(&row);
    if (!added.isEmpty())
        set->addSegment(makeSegment(added));

    // Small segments scatter the scan and dead rows cost memory: past these bounds one copy of
    // the live rows makes the set flat again.
    constexpr qsizetype maxSegments = 16;
    // Dead rows may reach a quarter of the live ones, but at least 64: with 1000 live rows the
    // 251st dead row triggers the copy, with 100 live rows the 65th.
    if (set->segmentCount() > maxSegments || set->m_deadRows > std::max<qsizetype>(set->m_liveRows / 4, 64))
        return set->compacted();
    return set;
}

QHash<QString, OwnerScores> VectorSet::score(const std::vector<float> &query, float minScore) const
{
    QHash<QString, OwnerScores> scores;
    if (m_liveRows == 0)
        return scores;
    const auto queryCount = static_cast<qsizetype>(query.size());
    const float querySumSquares = sumOfSquares(query.data(), queryCount);

    // Every row's similarity first, rows split among threads in contiguous ranges; then one pass
    // in row order applies the minimum and the overwrite rule as a scan row by row would.
    struct Range {
        std::size_t segment;
        std::size_t first;
        std::size_t last;
    };
    // Sized completely before any thread starts, so the threads write into fixed places. Dead rows
    // get a slot and a similarity too, and are dropped in the last pass.
    std::vector<std::vector<float>> similarities(m_segments.size());
    qsizetype totalRows = 0;
    for (std::size_t s = 0; s < m_segments.size(); ++s) {
        similarities[s].resize(m_segments[s]->owners.size());
        totalRows += static_cast<qsizetype>(m_segments[s]->owners.size());
    }
    const qsizetype floats = totalRows * std::max<qsizetype>(queryCount, 1);
    // For example, 10,000 rows of 1,024 floats are 10,240,000 floats, which asks for 9 threads; a
    // pool of 7 limits that to 8 with the caller.
    const auto threadCount = static_cast<std::size_t>(
        std::clamp<qsizetype>(floats / floatsPerThread, 1, scanPool().maxThreadCount() + 1));
    // The added 1 makes the shares together larger than the total, so the last thread's share
    // cannot fill up while rows remain and the loop below always advances. Ten rows on 3 threads
    // give shares of 4, 4 and 2.
    const std::size_t rowsPerThread = static_cast<std::size_t>(totalRows) / threadCount + 1;
    std::vector<std::vector<Range>> work(threadCount);
    {
        std::size_t thread = 0;
        std::size_t filled = 0;
        for (std::size_t s = 0; s < m_segments.size(); ++s) {
            const std::size_t rows = m_segments[s]->owners.size();
            std::size_t first = 0;
            while (first < rows) {
                // A share may cross segments. With segments of 6 and 4 rows and shares of 4, the
                // second thread gets rows 4 and 5 of the first segment and rows 0 and 1 of the
                // second.
                const std::size_t last = std::min(rows, first + (rowsPerThread - filled));
                work[thread].push_back({s, first, last});
                filled += last - first;
                first = last;
                if (filled >= rowsPerThread && thread + 1 < threadCount) {
                    ++thread;
                    filled = 0;
                }
            }
        }
    }
    const auto scoreRanges = [&](const std::vector<Range> &ranges) {
        for (const Range &range : ranges) {
            const Segment &segment = *m_segments[range.segment];
            // The ranges do not overlap, so each element is written by one thread and needs no
            // lock.
            float *out = similarities[range.segment].data();
            for (std::size_t r = range.first; r < range.last; ++r) {
                const qsizetype begin = segment.offsets[r];
                out[r] = cosineSimilarity(query.data(), queryCount, querySumSquares,
                                          segment.values.data() + begin,
                                          segment.offsets[r + 1] - begin, segment.sumSquares[r]);
            }
        }
    };
    // Counts only the pool's shares. With one thread it starts at zero and wait() returns at once.
    std::latch done(static_cast<std::ptrdiff_t>(threadCount - 1));
    for (std::size_t t = 1; t < threadCount; ++t)
        scanPool().start([&, t] {
            scoreRanges(work[t]);
            done.count_down();
        });
    scoreRanges(work[0]);
    // Must come before the results are read and before this function returns, because the pool
    // tasks refer to its local variables.
    done.wait();

    for (std::size_t s = 0; s < m_segments.size(); ++s) {
        const Segment &segment = *m_segments[s];
        const std::vector<std::uint8_t> &live = m_live[s];
        const std::vector<float> &segmentScores = similarities[s];
        for (std::size_t r = 0; r < segment.owners.size(); ++r) {
            const float value = segmentScores[r];
            // A value equal to minScore is kept.
            if (value < minScore || !live[r])
                continue;
            auto found = scores.find(segment.owners[r]);
            if (found == scores.end()) {
                found = scores.insert(segment.owners[r], OwnerScores{value, {}});
            } else if (value > found->best) {
                found->best = value;
            }
            // A later row with the same chunk index overwrites the earlier score, while best keeps
            // the maximum: chunk 0 scoring 0.8 and then 0.6 leaves best at 0.8 and the chunk at
            // 0.6.
            found->chunkScores.insert(segment.chunkIndexes[r], value);
        }
    }
    return scores;
}

} // namespace quorlin::search
