#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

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

// An immutable set of chunk vectors grouped by owner, each owner's rows contiguous with their
// sums of squares computed once. Changing an owner makes a new set that shares every other
// owner's rows, so a search holding a set always reads one whole generation of it.
//
// Threads: any thread (immutable once made).
class VectorSet {
public:
    VectorSet() = default;

    // The rows grouped by owner, owners and rows in the order given.
    static std::shared_ptr<const VectorSet> fromRows(const QList<VectorRow> &rows);

    // A new set in which each named owner has exactly its rows in rows (none: the owner is
    // gone); other owners are shared with this set.
    std::shared_ptr<const VectorSet> withOwnersReplaced(const QStringList &ownerIds,
                                                        const QList<VectorRow> &rows) const;

    qsizetype rowCount() const { return m_rowCount; }
    qsizetype ownerCount() const { return static_cast<qsizetype>(m_blocks.size()); }
    bool contains(const QString &ownerId) const { return m_positions.contains(ownerId); }

    // Owner id -> its scores, for every owner with at least one row whose similarity to the
    // query is at least minScore. Large sets are scanned on several threads.
    QHash<QString, OwnerScores> score(const std::vector<float> &query, float minScore) const;

private:
    struct Block {
        QString ownerId;
        std::vector<qint64> chunkIndexes; // per row
        std::vector<qsizetype> offsets;   // per row, then the end of the last row
        std::vector<float> sumSquares;    // per row
        std::vector<float> values;        // the rows one after another
    };
    static std::shared_ptr<const Block> makeBlock(const QString &ownerId,
                                                  const QList<const VectorRow *> &rows);
    void index();

    std::vector<std::shared_ptr<const Block>> m_blocks;
    std::vector<qsizetype> m_rowStarts; // per block: the number of rows of the blocks before it
    QHash<QString, qsizetype> m_positions;
    qsizetype m_rowCount = 0;
};

} // namespace quorlin::search
