#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace quorlin::storage {

// The vector of one text chunk of a page (table "wiki_embedding"). No equality: rows are told
// apart by id. Any thread (a value).
struct WikiEmbeddingRecord {
    static constexpr QLatin1String tableName{"wiki_embedding"};
    // Column names, one per field.
    struct CodingKeys {
        static constexpr QLatin1String id{"id"};
        static constexpr QLatin1String wikiId{"wiki_id"};
        static constexpr QLatin1String vector{"vector"};
        static constexpr QLatin1String embeddingModel{"embedding_model"};
        static constexpr QLatin1String embeddingVersion{"embedding_version"};
        static constexpr QLatin1String dimensions{"dimensions"};
        static constexpr QLatin1String chunkIndex{"chunk_index"};
        static constexpr QLatin1String createdAt{"created_at"};
    };

    QString id;
    QString wikiId;
    QByteArray vector;          // float32 vector blob (see vectordata.h)
    QString embeddingModel;
    QString embeddingVersion;   // readers select rows by model and version together
    qint64 dimensions = 0;
    qint64 chunkIndex = 0;      // position of the chunk within the page text
    QDateTime createdAt;

    // Throws a DatabaseError naming the column when the row cannot be read.
    static WikiEmbeddingRecord fromRow(const QVariantMap &row);
    QVariantMap toRow() const;
};

// The record's vector as floats (see floatsFromVectorData); never fails.
QList<float> floatsFromVectorData(const WikiEmbeddingRecord &record);

} // namespace quorlin::storage
