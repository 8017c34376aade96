#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"
#include "storage/wiki.h"
#include "storage/embeddingrecord.h"

#include <QHash>
#include <QList>
#include <QString>

namespace quorlin::storage {

class DatabaseQueue;
class SqlConnection;

// The rows of table "wiki_embedding": the vectors of each page's text by model and version.
// Bodies that run inside a read or write the caller opens on the queue; they throw
// DatabaseError. Stateless; any thread.
class WikiEmbeddings {
public:
    WikiEmbeddings() = delete;

    // Deletes every embedding row of the page (whatever its model and version), then inserts one
    // row per vector with chunk indexes 0..n-1 in the given order. Run it inside one write, so a
    // failure keeps the rows the page had.
    static void replaceEmbeddings(SqlConnection &db, const QString &wikiId,
                                  const QList<QList<float>> &records, const QString &model,
                                  const QString &version);
    // The pages that have a page file but no embedding row of that model and version.
    static QList<Wiki> wikisMissingEmbeddings(SqlConnection &db, const QString &model,
                                              const QString &version);
    static qint64 embeddingCount(SqlConnection &db, const QString &wikiId, const QString &model,
                                 const QString &version);
    // Every embedding row of that model and version, all pages together, in SQLite's order.
    static QList<WikiEmbeddingRecord> embeddings(SqlConnection &db, const QString &model,
                                                 const QString &version);


    // Page id → mean of its vectors of that model and version (one read on queue). The first
    // vector of a page fixes the length; vectors of another length are left out of the mean.
    static Result<QHash<QString, QList<float>>, DatabaseError>
    meanVectorsByWiki(DatabaseQueue &queue, const QString &model, const QString &version);
};

} // namespace quorlin::storage
