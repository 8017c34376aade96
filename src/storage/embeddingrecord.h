#pragma once

#include "storage/vectordata.h"

#include <QByteArray>
#include <QDateTime>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace quorlin::storage {

class SqlConnection;

// The two tables of chunk vectors. They have the same columns and stored forms but for the key
// naming the owner: a source's vectors sit in "embedding" under "source_id", a wiki page's in
// "wiki_embedding" under "wiki_id". Both keys cascade: the rows go when their owner goes.
struct SourceEmbeddingOwner {
    static constexpr QLatin1String tableName{"embedding"};
    static constexpr QLatin1String ownerKey{"source_id"};
};
struct WikiEmbeddingOwner {
    static constexpr QLatin1String tableName{"wiki_embedding"};
    static constexpr QLatin1String ownerKey{"wiki_id"};
};

// The vector of one text chunk of an owner (Owner is one of the two above). An owner cut into n
// chunks has n rows, chunk indexes 0..n-1, all of one model and version. No equality: rows are
// told apart by id. Any thread (a value).
template <typename Owner>
struct EmbeddingRecordOf {
    static constexpr QLatin1String tableName = Owner::tableName;
    // Column names, one per field.
    struct CodingKeys {
        static constexpr QLatin1String id{"id"};
        static constexpr QLatin1String ownerId = Owner::ownerKey;
        static constexpr QLatin1String vector{"vector"};
        static constexpr QLatin1String embeddingModel{"embedding_model"};
        static constexpr QLatin1String embeddingVersion{"embedding_version"};
        static constexpr QLatin1String dimensions{"dimensions"};
        static constexpr QLatin1String chunkIndex{"chunk_index"};
        static constexpr QLatin1String createdAt{"created_at"};
    };

    QString id;                 // upper-case hyphenated UUID, fresh for every row written
    QString ownerId;            // the source's or the page's id
    QByteArray vector;          // float32 vector blob as the model returned it (see vectordata.h)
    QString embeddingModel;
    QString embeddingVersion;   // readers select rows by model and version together
    qint64 dimensions = 0;      // number of floats in vector
    qint64 chunkIndex = 0;      // 0-based position of the chunk within the owner's text
    QDateTime createdAt;

    // A new row for one chunk: a fresh upper-case UUID, the vector's blob and length, now.
    static EmbeddingRecordOf make(const QString &ownerId, const QList<float> &vector,
                                  const QString &model, const QString &version, qint64 chunkIndex);

    // Throw a DatabaseError naming the column when a row cannot be read.
    static EmbeddingRecordOf fromRow(const QVariantMap &row);
    static QList<EmbeddingRecordOf> fromRows(const QList<QVariantMap> &rows);
    QVariantMap toRow() const;

    // Updates every column of the row with this id, or inserts the record when no row has it.
    // Run inside a write. Throws DatabaseError (a missing owner is a foreign-key violation).
    void save(SqlConnection &db) const;
    // Inserts the row, failing on an id that is taken. Run inside a write; throws DatabaseError.
    void insert(SqlConnection &db) const;
};

using EmbeddingRecord = EmbeddingRecordOf<SourceEmbeddingOwner>;
using WikiEmbeddingRecord = EmbeddingRecordOf<WikiEmbeddingOwner>;

extern template struct EmbeddingRecordOf<SourceEmbeddingOwner>;
extern template struct EmbeddingRecordOf<WikiEmbeddingOwner>;

// The record's vector as floats (see floatsFromVectorData); never fails.
template <typename Owner>
QList<float> floatsFromVectorData(const EmbeddingRecordOf<Owner> &record)
{
    return floatsFromVectorData(record.vector);
}

} // namespace quorlin::storage
