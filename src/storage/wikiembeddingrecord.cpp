#include "storage/wikiembeddingrecord.h"

#include "storage/recordrow.h"
#include "storage/vectordata.h"

namespace quorlin::storage {

WikiEmbeddingRecord WikiEmbeddingRecord::fromRow(const QVariantMap &row)
{
    using namespace recordrow;
    WikiEmbeddingRecord record;
    record.id = text(row, CodingKeys::id);
    record.wikiId = text(row, CodingKeys::wikiId);
    record.vector = blob(row, CodingKeys::vector);
    record.embeddingModel = text(row, CodingKeys::embeddingModel);
    record.embeddingVersion = text(row, CodingKeys::embeddingVersion);
    record.dimensions = integer(row, CodingKeys::dimensions);
    record.chunkIndex = integer(row, CodingKeys::chunkIndex);
    record.createdAt = dateTime(row, CodingKeys::createdAt);
    return record;
}

QVariantMap WikiEmbeddingRecord::toRow() const
{
    return {
        {CodingKeys::id, id},
        {CodingKeys::wikiId, wikiId},
        {CodingKeys::vector, vector},
        {CodingKeys::embeddingModel, embeddingModel},
        {CodingKeys::embeddingVersion, embeddingVersion},
        {CodingKeys::dimensions, dimensions},
        {CodingKeys::chunkIndex, chunkIndex},
        {CodingKeys::createdAt, recordrow::stored(createdAt)},
    };
}

QList<float> floatsFromVectorData(const WikiEmbeddingRecord &record)
{
    return floatsFromVectorData(record.vector);
}

} // namespace quorlin::storage
