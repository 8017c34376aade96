#pragma once

#include "storage/embeddingrecord.h"

#include <QHash>
#include <QList>
#include <QString>

namespace quorlin::storage {

class SqlConnection;

// What the source vectors and the page vectors are read and summed by alike: statements over
// Owner's table (see EmbeddingRecordOf). The statements run inside a read or write the caller
// opened and throw DatabaseError. Stateless; any thread.
template <typename Owner>
struct EmbeddingRows {
    using Record = EmbeddingRecordOf<Owner>;

    EmbeddingRows() = delete;

    // Deletes every row of the owner, whatever its model and version; none is no error.
    static void deleteOwned(SqlConnection &db, const QString &ownerId);
    // The number of the owner's rows of that model and version; 0 when there are none.
    static qint64 count(SqlConnection &db, const QString &ownerId, const QString &model,
                        const QString &version);
    // The owner's rows of that model, every version, in insertion (rowid) order.
    static QList<Record> ofModel(SqlConnection &db, const QString &ownerId, const QString &model);

    // Owner id → the element-wise mean of its vectors in the order of records, not normalised.
    // An owner's first vector fixes the length: vectors of another length are left out of the
    // sum and the count. A single vector stays as it is; a first blob shorter than 4 bytes gives
    // an empty vector. Sums in 32-bit floats, then scales once by the reciprocal of the count,
    // so the result is bit for bit the same wherever it is computed.
    static QHash<QString, QList<float>> meanByOwner(const QList<Record> &records);
};

extern template struct EmbeddingRows<SourceEmbeddingOwner>;
extern template struct EmbeddingRows<WikiEmbeddingOwner>;

} // namespace quorlin::storage
