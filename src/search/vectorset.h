#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace quorlin::search {

// The cosine rule of both searches, in 32-bit floats: 0 when the lengths differ or are 0, or
// when sqrt(querySumSquares) * sqrt(rowSumSquares) is not above 1e-9; else the dot product over
// that denominator. Vectors are not normalised, so the sums of squares are part of the rule.
float dotProduct(const float *a, const float *b, qsizetype count);
float sumOfSquares(const float *values, qsizetype count);
float cosineSimilarity(const float *query, qsizetype queryCount, float querySumSquares,
                       const float *row, qsizetype rowCount, float rowSumSquares);
// The same with both sums computed here.
float cosineSimilarity(const std::vector<float> &query, const QList<float> &row);

// One stored chunk vector: whose it is (a source or a page), which chunk, its floats.
struct VectorRow {
    QString ownerId;
    qint64 chunkIndex = 0;
    QList<float> values;
};

// What one owner scored against a query: its best chunk similarity and every chunk similarity
// that reached the minimum (a later row of the same chunk index overwrites an earlier one).
struct OwnerScores {
    float best = 0;
    QMap<qint64, float> chunkScores;
};

// An immutable set of chunk vectors with their owners (sources or pages). Rows live in a few
// large segments, each one flat array of floats scanned front to back, with every row's sum of
// squares computed once. Replacing owners makes a new set that shares the segments: the old rows
// are marked dead and the new ones go into a small segment of their own; when small segments or
// dead rows pile up, the live rows are copied into one segment again. A search holding a set so
// always reads one whole generation of it.
//
// Threads: any thread (immutable once made).
class VectorSet {
public:
    VectorSet() = default;

    // The rows in the order given.
    static std::shared_ptr<const VectorSet> fromRows(const QList<VectorRow> &rows);

    // A new set in which each named owner has exactly its rows in rows (none: the owner is
    // gone); other owners keep theirs.
    std::shared_ptr<const VectorSet> withOwnersReplaced(const QStringList &ownerIds,
                                                        const QList<VectorRow> &rows) const;

    qsizetype rowCount() const { return m_liveRows; }
    qsizetype segmentCount() const { return static_cast<qsizetype>(m_segments.size()); }
    bool contains(const QString &ownerId) const { return m_owners.contains(ownerId); }

    // Owner id -> its scores, for every owner with at least one row whose similarity to the
    // query is at least minScore. Large sets are scanned on several threads.
    QHash<QString, OwnerScores> score(const std::vector<float> &query, float minScore) const;

private:
    struct Segment {
        std::vector<QString> owners;      // per row
        std::vector<qint64> chunkIndexes; // per row
        std::vector<qsizetype> offsets;   // per row, then the end of the last row
        std::vector<float> sumSquares;    // per row
        std::vector<float> values;        // the rows one after another
    };
    struct Place {
        qsizetype segment;
        qsizetype row;
    };
    static std::shared_ptr<const Segment> makeSegment(const QList<const VectorRow *> &rows);
    void addSegment(std::shared_ptr<const Segment> segment);
    std::shared_ptr<const VectorSet> compacted() const;

    std::vector<std::shared_ptr<const Segment>> m_segments;
    std::vector<std::vector<std::uint8_t>> m_live; // per segment, per row: 1 unless replaced
    QHash<QString, QList<Place>> m_owners;        // each owner's live rows, in row order
    qsizetype m_liveRows = 0;
    qsizetype m_deadRows = 0;
};

} // namespace quorlin::search
