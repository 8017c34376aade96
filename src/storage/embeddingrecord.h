#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace quorlin::storage {

class SqlConnection;

// The vector of one text chunk of a source (table "embedding"). A source cut into n chunks has n
// rows, chunk indexes 0..n-1, all of one model and version. No equality: rows are told apart by
// id. Any thread (a value).
struct EmbeddingRecord {
    static constexpr QLatin1String tableName{"embedding"};
    // Column names, one per field.
    struct CodingKeys {
        static constexpr QLatin1String id{"id"};
        static constexpr QLatin1String sourceId{"source_id"};
        static constexpr QLatin1String vector{"vector"};
        static constexpr QLatin1String embeddingModel{"embedding_model"};
        static constexpr QLatin1String embeddingVersion{"embedding_version"};
        static constexpr QLatin1String dimensions{"dimensions"};
        static constexpr QLatin1String chunkIndex{"chunk_index"};
        static constexpr QLatin1String createdAt{"created_at"};
    };

    QString id;                 // upper-case hyphenated UUID, fresh for every row written
    QString sourceId;           // the row goes when its source goes (cascading key)
    QByteArray vector;          // float32 vector blob as the model returned it (see vectordata.h)
    QString embeddingModel;
    QString embeddingVersion;   // readers select rows by model and version together
    qint64 dimensions = 0;      // number of floats in vector
    qint64 chunkIndex = 0;      // 0-based position of the chunk within the source's text
    QDateTime createdAt;

    // A new row for one chunk: a fresh upper-case UUID, the vector's blob and length, now.
    static EmbeddingRecord make(const QString &sourceId, const QList<float> &vector,
                                const QString &model, const QString &version, qint64 chunkIndex);

    // Throws a DatabaseError naming the column when the row cannot be read.
    static EmbeddingRecord fromRow(const QVariantMap &row);
    QVariantMap toRow() const;

    // Updates every column of the row with this id, or inserts the record when no row has it.
    // Run inside a write. Throws DatabaseError (a missing source is a foreign-key violation).
    void save(SqlConnection &db) const;
};

// The record's vector as floats (see floatsFromVectorData); never fails.
QList<float> floatsFromVectorData(const EmbeddingRecord &record);

} // namespace quorlin::storage
