/*
 * Stores and reads the chunk vectors of sources and finds completed sources that still lack them.
 * The overloads taking an SqlConnection do the SQL and can be combined inside a caller's own read
 * or write; the const overloads run them through the database queue and return a Result. Averages
 * and the choice of version are worked out in memory after the rows have been read.
 */
#include "storage/embeddingrepository.h"

#include "storage/databasequeue.h"
#include "storage/embeddingrows.h"
#include "storage/recordrow.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"

#include <QHash>

namespace quorlin::storage {

namespace {

using SourceVectorRows = EmbeddingRows<SourceEmbeddingOwner>;

// Keeps, per source, the rows of the wanted version, or of the version of the source's first
// row when it has none of the wanted one.
QList<EmbeddingRecord> preferVersion(const QList<EmbeddingRecord> &records, const QString &version)
{
    // Maps each source to the one version kept for it. With "v2" wanted and rows in the order v1,
    // v3, v2, the first row sets v1, v3 changes nothing and v2 replaces v1; without the last row
    // v1 would stay. Row order therefore matters only for the fallback.
    QHash<QString, QString> chosen;
    for (const EmbeddingRecord &record : records) {
        if (record.embeddingVersion == version)
            chosen.insert(record.ownerId, version);
        else if (!chosen.contains(record.ownerId))
            chosen.insert(record.ownerId, record.embeddingVersion);
    }
    // A second pass is needed because the wanted version may turn up after rows of another one.
    // Input order is kept, and no source ends up with mixed versions.
    QList<EmbeddingRecord> kept;
    kept.reserve(records.size());
    for (const EmbeddingRecord &record : records) {
        if (record.embeddingVersion == chosen.value(record.ownerId))
            kept.append(record);
    }
    return kept;
}

} // namespace

void EmbeddingRepository::deleteChunks(SqlConnection &db, const QString &sourceId)
{
    SourceVectorRows::deleteOwned(db, sourceId);
}

qint64 EmbeddingRepository::chunkCount(SqlConnection &db, const QString &sourceId,
                                       const QString &model, const QString &version)
{
    return SourceVectorRows::count(db, sourceId, model, version);
}

// Covers every model and version of the source, so a chunk index can occur more than once, and the
// order among equal indexes is not fixed.
QList<EmbeddingRecord> EmbeddingRepository::records(SqlConnection &db, const QString &sourceId)
{
    return EmbeddingRecord::fromRows(db.queryAll(
        QStringLiteral("SELECT * FROM embedding WHERE source_id = ? ORDER BY chunk_index ASC"),
        {sourceId}));
}

QList<EmbeddingRecord> EmbeddingRepository::recordsOfModel(SqlConnection &db, const QString &model)
{
    // In insertion order, as the per-source re-read of the vector search orders them: the
    // version fallback takes a source's first row, which must be the same row for both.
    return EmbeddingRecord::fromRows(db.queryAll(
        QStringLiteral("SELECT * FROM embedding WHERE embedding_model = ? ORDER BY rowid"), {model}));
}

QList<Source> EmbeddingRepository::sourcesMissingEmbeddings(SqlConnection &db,
                                                            const QString &model,
                                                            const QString &version, qint64 limit)
{
    // Model and version are tested in the join, not in WHERE, where they would drop the very
    // sources that have no matching row. One matching row is enough to leave a source out, however
    // many chunks it should have.
    return SourceRepository::fetch(
        db,
        SourceRepository::wholeRowSelect()
            + QStringLiteral("LEFT JOIN embedding e ON e.source_id = source.id\n"
                             "    AND e.embedding_model = ? AND e.embedding_version = ?\n"
                             "WHERE e.id IS NULL AND source_state.processing_status = 'completed'\n"
                             "LIMIT ?"),
        {model, version, limit});
}

// The excluded ids travel as one JSON text that json_each unfolds, so a list of any length takes a
// single bound parameter. It comes first in the arguments because its placeholder does.
QList<Source> EmbeddingRepository::sourcesNeedingEmbeddings(SqlConnection &db,
                                                            const QString &model,
                                                            const QString &version, qint64 limit,
                                                            const QStringList &excluding,
                                                            QStringList *skipped)
{
    // A source is passed over only when its rows form an unbroken run from 0 and each blob has
    // four bytes per dimension. Indexes 0, 1, 2 pass (maximum 2 = 3 - 1); 0, 2 fail, as 2 is not
    // 1; 0, 0, 2 meet the maximum test but have only two distinct indexes. A source without rows
    // forms no group and is returned too.
    return SourceRepository::fetchReadable(
        db,
        SourceRepository::wholeRowSelect()
            + QStringLiteral("WHERE source_state.processing_status = 'completed'\n"
                             "  AND source.id NOT IN (SELECT value FROM json_each(?))\n"
                             "  AND NOT EXISTS (\n"
                             "    SELECT 1 FROM embedding e WHERE e.source_id = source.id\n"
                             "      AND e.embedding_model = ? AND e.embedding_version = ?\n"
                             "    GROUP BY e.source_id\n"
                             "    HAVING MIN(e.chunk_index) = 0\n"
                             "       AND MAX(e.chunk_index) = COUNT(*) - 1\n"
                             "       AND COUNT(DISTINCT e.chunk_index) = COUNT(*)\n"
                             "       AND SUM(length(e.vector) != e.dimensions * 4) = 0)\n"
                             "LIMIT ?"),
        {recordrow::jsonArrayText(excluding), model, version, limit}, skipped);
}

// Run inside one write: a set cut off after index 1 of 4 would still look like a complete run of
// two. Deleting first matters because the new records carry new ids; going from 5 chunks to 3
// would otherwise leave the old rows behind. An empty list just clears the source.
void EmbeddingRepository::replaceChunks(SqlConnection &db, const QString &sourceId,
                                        const QList<EmbeddingRecord> &records)
{
    deleteChunks(db, sourceId);
    for (const EmbeddingRecord &record : records)
        record.save(db);
}

Result<void, DatabaseError> EmbeddingRepository::save(const EmbeddingRecord &record) const
{
    return m_dbQueue->write([&](SqlConnection &db) { record.save(db); });
}

Result<void, DatabaseError> EmbeddingRepository::deleteChunks(const QString &sourceId) const
{
    return m_dbQueue->write([&](SqlConnection &db) { deleteChunks(db, sourceId); });
}

Result<qint64, DatabaseError> EmbeddingRepository::chunkCount(const QString &sourceId,
                                                              const QString &model,
                                                              const QString &version) const
{
    return m_dbQueue->read(
        [&](SqlConnection &db) { return chunkCount(db, sourceId, model, version); });
}

Result<QList<EmbeddingRecord>, DatabaseError>
EmbeddingRepository::records(const QString &sourceId) const
{
    return m_dbQueue->read([&](SqlConnection &db) { return records(db, sourceId); });
}

Result<QList<EmbeddingRecord>, DatabaseError>
EmbeddingRepository::recordsOfModel(const QString &model) const
{
    return m_dbQueue->read([&](SqlConnection &db) { return recordsOfModel(db, model); });
}

Result<std::optional<QList<float>>, DatabaseError>
EmbeddingRepository::meanVector(const QString &sourceId) const
{
    auto rows = records(sourceId);
    if (!rows.ok())
        return fail(rows.error());
    // Having no vectors is a success with an empty optional, which callers can tell apart from a
    // failed read.
    if (rows->isEmpty())
        return std::optional<QList<float>>();
    return std::optional(SourceVectorRows::meanByOwner(rows.value()).value(sourceId));
}

Result<QList<EmbeddingRecord>, DatabaseError>
EmbeddingRepository::embeddings(const QString &model, const QString &version) const
{
    // All versions of the model are read, since a source without the wanted one falls back to
    // another. The result can therefore hold different versions for different sources.
    auto rows = recordsOfModel(model);
    if (!rows.ok())
        return fail(rows.error());
    return preferVersion(rows.value(), version);
}

Result<QList<Source>, DatabaseError>
EmbeddingRepository::sourcesMissingEmbeddings(const QString &model, const QString &version,
                                              qint64 limit) const
{
    // The list describes the moment of the read; a later write may already have given a listed
    // source its vectors.
    return m_dbQueue->read(
        [&](SqlConnection &db) { return sourcesMissingEmbeddings(db, model, version, limit); });
}

} // namespace quorlin::storage
