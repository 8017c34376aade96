/*
 * Turns one chunk vector into a table row and back, and writes it to the database. A new record
 * comes from make, a stored one from fromRow; toRow gives the column values that save and insert
 * pass on to the recordrow helpers. One set of bodies serves both owner tables, as the table name
 * and the owner's key column come from the Owner parameter.
 */
#include "storage/embeddingrecord.h"

#include "storage/recordrow.h"

#include <QUuid>

namespace quorlin::storage {

template <typename Owner>
EmbeddingRecordOf<Owner> EmbeddingRecordOf<Owner>::make(const QString &ownerId,
                                                        const QList<float> &vector,
                                                        const QString &model,
                                                        const QString &version, qint64 chunkIndex)
{
    EmbeddingRecordOf record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    record.ownerId = ownerId;
    record.vector = vectorDataFromFloats(vector);
    record.embeddingModel = model;
    record.embeddingVersion = version;
    // Counted from the floats, not the blob: 3 floats give 3 here and 12 bytes in vector. The
    // repository's search for incomplete sources compares the two.
    record.dimensions = vector.size();
    record.chunkIndex = chunkIndex;
    record.createdAt = recordrow::now();
    return record;
}

template <typename Owner>
EmbeddingRecordOf<Owner> EmbeddingRecordOf<Owner>::fromRow(const QVariantMap &row)
{
    using namespace recordrow;
    EmbeddingRecordOf record;
    record.id = text(row, CodingKeys::id);
    record.ownerId = text(row, CodingKeys::ownerId);
    record.vector = blob(row, CodingKeys::vector);
    record.embeddingModel = text(row, CodingKeys::embeddingModel);
    record.embeddingVersion = text(row, CodingKeys::embeddingVersion);
    record.dimensions = integer(row, CodingKeys::dimensions);
    record.chunkIndex = integer(row, CodingKeys::chunkIndex);
    record.createdAt = dateTime(row, CodingKeys::createdAt);
    return record;
}

template <typename Owner>
QList<EmbeddingRecordOf<Owner>> EmbeddingRecordOf<Owner>::fromRows(const QList<QVariantMap> &rows)
{
    QList<EmbeddingRecordOf> records;
    records.reserve(rows.size());
    // A row that throws ends the whole read, so no partial list is returned.
    for (const QVariantMap &row : rows)
        records.append(fromRow(row));
    return records;
}

template <typename Owner>
QVariantMap EmbeddingRecordOf<Owner>::toRow() const
{
    return {
        {CodingKeys::id, id},
        {CodingKeys::ownerId, ownerId},
        {CodingKeys::vector, vector},
        {CodingKeys::embeddingModel, embeddingModel},
        {CodingKeys::embeddingVersion, embeddingVersion},
        {CodingKeys::dimensions, dimensions},
        {CodingKeys::chunkIndex, chunkIndex},
        {CodingKeys::createdAt, recordrow::stored(createdAt)},
    };
}

template <typename Owner>
void EmbeddingRecordOf<Owner>::save(SqlConnection &db) const
{
    // Rows are matched on id alone, so saving a newly made record never updates the chunk's
    // earlier row.
    recordrow::saveRow(db, tableName, {CodingKeys::id}, toRow());
}

template <typename Owner>
void EmbeddingRecordOf<Owner>::insert(SqlConnection &db) const
{
    recordrow::insertRow(db, tableName, toRow());
}

// The header declares both instantiations extern, so another owner type needs a line in each place
// to link.
template struct EmbeddingRecordOf<SourceEmbeddingOwner>;
template struct EmbeddingRecordOf<WikiEmbeddingOwner>;

} // namespace quorlin::storage
