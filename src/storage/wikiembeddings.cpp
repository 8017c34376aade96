// The page embedding rows and the mean page vectors built from them.
#include "storage/wikiembeddings.h"

#include "storage/databasequeue.h"
#include "storage/embeddingrows.h"
#include "storage/sqlconnection.h"

namespace quorlin::storage {

namespace {

using PageVectorRows = EmbeddingRows<WikiEmbeddingOwner>;

} // namespace

void WikiEmbeddings::replaceEmbeddings(SqlConnection &db, const QString &wikiId,
                                       const QList<QList<float>> &records, const QString &model,
                                       const QString &version)
{
    PageVectorRows::deleteOwned(db, wikiId);
    for (qsizetype i = 0; i < records.size(); ++i)
        WikiEmbeddingRecord::make(wikiId, records.at(i), model, version, i).insert(db);
}

QList<Wiki> WikiEmbeddings::wikisMissingEmbeddings(SqlConnection &db, const QString &model,
                                                    const QString &version)
{
    const QList<QVariantMap> rows = db.queryAll(
        QStringLiteral("SELECT w.* FROM wiki w\n"
                       "LEFT JOIN wiki_embedding e ON e.wiki_id = w.id\n"
                       "    AND e.embedding_model = ? AND e.embedding_version = ?\n"
                       "WHERE e.id IS NULL AND w.markdown_path IS NOT NULL"),
        {model, version});
    QList<Wiki> wikis;
    wikis.reserve(rows.size());
    for (const QVariantMap &row : rows)
        wikis.append(Wiki::fromRow(row));
    return wikis;
}

qint64 WikiEmbeddings::embeddingCount(SqlConnection &db, const QString &wikiId,
                                      const QString &model, const QString &version)
{
    return PageVectorRows::count(db, wikiId, model, version);
}

QList<WikiEmbeddingRecord> WikiEmbeddings::embeddings(SqlConnection &db, const QString &model,
                                                      const QString &version)
{
    return WikiEmbeddingRecord::fromRows(
        db.queryAll(QStringLiteral("SELECT * FROM wiki_embedding "
                                   "WHERE embedding_model = ? AND embedding_version = ?"),
                    {model, version}));
}

Result<QHash<QString, QList<float>>, DatabaseError>
WikiEmbeddings::meanVectorsByWiki(DatabaseQueue &queue, const QString &model, const QString &version)
{
    auto records = queue.read([&](SqlConnection &db) { return embeddings(db, model, version); });
    if (!records.ok())
        return fail(records.error());
    return PageVectorRows::meanByOwner(records.value());
}

} // namespace quorlin::storage
