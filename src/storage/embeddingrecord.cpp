#include "storage/embeddingrecord.h"

#include "storage/recordrow.h"
#include "storage/vectordata.h"

#include <QUuid>

namespace quorlin::storage {

EmbeddingRecord EmbeddingRecord::make(const QString &sourceId, const QList<float> &vector,
                                      const QString &model, const QString &version,
                                      qint64 chunkIndex)
{
    EmbeddingRecord record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    record.sourceId = sourceId;
    record.vector = vectorDataFromFloats(vector);
    record.embeddingModel = model;
    record.embeddingVersion = version;
    record.dimensions = vector.size();
    record.chunkIndex = chunkIndex;
    record.createdAt = recordrow::now();
    return record;
}

EmbeddingRecord EmbeddingRecord::fromRow(const QVariantMap &row)
{
    using namespace recordrow;
    EmbeddingRecord record;
    record.id = text(row, CodingKeys::id);
    record.sourceId = text(row, CodingKeys::sourceId);
    record.vector = blob(row, CodingKeys::vector);
    record.embeddingModel = text(row, CodingKeys::embeddingModel);
    record.embeddingVersion = text(row, CodingKeys::embeddingVersion);
    record.dimensions = integer(row, CodingKeys::dimensions);
    record.chunkIndex = integer(row, CodingKeys::chunkIndex);
    record.createdAt = dateTime(row, CodingKeys::createdAt);
    return record;
}

QVariantMap EmbeddingRecord::toRow() const
{
    return {
        {CodingKeys::id, id},
        {CodingKeys::sourceId, sourceId},
        {CodingKeys::vector, vector},
        {CodingKeys::embeddingModel, embeddingModel},
        {CodingKeys::embeddingVersion, embeddingVersion},
        {CodingKeys::dimensions, dimensions},
        {CodingKeys::chunkIndex, chunkIndex},
        {CodingKeys::createdAt, recordrow::stored(createdAt)},
    };
}

void EmbeddingRecord::save(SqlConnection &db) const
{
    recordrow::saveRow(db, tableName, {CodingKeys::id}, toRow());
}

QList<float> floatsFromVectorData(const EmbeddingRecord &record)
{
    return floatsFromVectorData(record.vector);
}

} // namespace quorlin::storage
