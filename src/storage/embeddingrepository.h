#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/embeddingrecord.h"
#include "storage/source.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorlin::storage {

class DatabaseQueue;
class SqlConnection;

// Reads and writes the chunk vectors of sources (table "embedding"). The model and version are
// always the caller's: this class knows no model.
//
// A small value around the shared queue; it keeps no state and takes no locks, so copies may be
// used from any thread. The static bodies run inside a read or write that the caller opened and
// throw DatabaseError (the queue turns it into the failed Result; a write rolls back). Each
// member function is one read or one write of its own and returns the database error unchanged.
//
// Replacing a source's vectors through deleteChunks and one save per chunk is not one
// transaction: a reader in between may see some of the new rows. replaceChunks is, and the
// processing queue uses it; readers of other writers compare chunkCount() with the number of
// chunks they expect.
class EmbeddingRepository {
public:
    explicit EmbeddingRepository(DatabaseQueue &dbQueue) : m_dbQueue(&dbQueue) {}
    DatabaseQueue &dbQueue() const { return *m_dbQueue; }

    // ---- Bodies ----

    // Deletes every row of the source, whatever its model and version; none is no error.
    static void deleteChunks(SqlConnection &db, const QString &sourceId);
    // The number of the source's rows of that model and version; 0 when there are none.
    static qint64 chunkCount(SqlConnection &db, const QString &sourceId, const QString &model,
                             const QString &version);
    // The source's rows of every model and version, chunk index ascending.
    static QList<EmbeddingRecord> records(SqlConnection &db, const QString &sourceId);
    // Every row of that model, in insertion (rowid) order.
    static QList<EmbeddingRecord> recordsOfModel(SqlConnection &db, const QString &model);
    // The completed sources without any row of that model and version (rows of other versions
    // do not count), at most limit, in SQLite's order.
    static QList<Source> sourcesMissingEmbeddings(SqlConnection &db, const QString &model,
                                                  const QString &version, qint64 limit);
    // What the embedding backfill takes up: the completed sources, other than those in
    // excluding, that have no row of that model and version, or whose rows of it are damaged
    // (chunk indexes that are not exactly 0..n-1, or a blob whose length is not dimensions
    // floats), at most limit, in SQLite's order. A row that cannot be decoded is left out
    // (logged once) and its id added to skipped, so the next batch can exclude it too.
    static QList<Source> sourcesNeedingEmbeddings(SqlConnection &db, const QString &model,
                                                  const QString &version, qint64 limit,
                                                  const QStringList &excluding,
                                                  QStringList *skipped = nullptr);
    // Replaces every row of the source with records in one transaction: the old rows stay
    // unless all the new ones are stored.
    static void replaceChunks(SqlConnection &db, const QString &sourceId,
                              const QList<EmbeddingRecord> &records);

    // ---- Own reads and writes ----

    // Saves the record (update by id, else insert) in a write of its own.
    Result<void, DatabaseError> save(const EmbeddingRecord &record) const;
    Result<void, DatabaseError> deleteChunks(const QString &sourceId) const;
    Result<qint64, DatabaseError> chunkCount(const QString &sourceId, const QString &model,
                                             const QString &version) const;
    Result<QList<EmbeddingRecord>, DatabaseError> records(const QString &sourceId) const;
    Result<QList<EmbeddingRecord>, DatabaseError> recordsOfModel(const QString &model) const;

    // The element-wise mean of the source's vectors in chunk order, not normalised; none when
    // the source has no rows. The first row fixes the length: rows of another length are left
    // out of the sum and the count. A single row gives its vector unchanged; a first blob
    // shorter than 4 bytes gives an empty vector.
    Result<std::optional<QList<float>>, DatabaseError> meanVector(const QString &sourceId) const;

    // The rows the vector search ranks: rows of that model only; a source with rows of version
    // contributes exactly those, a source without any contributes the rows of the version of
    // its first row in SQLite's order (so vectors of an older version stay searchable until
    // they are replaced). In SQLite's order.
    Result<QList<EmbeddingRecord>, DatabaseError> embeddings(const QString &model,
                                                             const QString &version) const;

    Result<QList<Source>, DatabaseError> sourcesMissingEmbeddings(const QString &model,
                                                                  const QString &version,
                                                                  qint64 limit) const;

private:
    DatabaseQueue *m_dbQueue;
};

} // namespace quorlin::storage
