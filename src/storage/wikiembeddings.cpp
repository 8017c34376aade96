// The page embedding rows and the mean page vectors built from them.
#include "storage/wikiembeddings.h"

#include "storage/databasequeue.h"
#include "storage/recordrow.h"
#include "storage/sqlconnection.h"
#include "storage/vectordata.h"

#include <QUuid>

namespace quorlin::storage {

void WikiEmbeddings::replaceEmbeddings(SqlConnection &db, const QString &wikiId,
                                       const QList<QList<float>> &records, const QString &model,
                                       const QString &version)
{
    db.execute(QStringLiteral("DELETE FROM wiki_embedding WHERE wiki_id = ?"), {wikiId});
    for (qsizetype i = 0; i < records.size(); ++i) {
        WikiEmbeddingRecord record;
        record.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        record.wikiId = wikiId;
        record.vector = vectorDataFromFloats(records.at(i));
        record.embeddingModel = model;
        record.embeddingVersion = version;
        record.dimensions = records.at(i).size();
        record.chunkIndex = i;
        record.createdAt = recordrow::now();
        recordrow::insertRow(db, WikiEmbeddingRecord::tableName, record.toRow());
    }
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
    const QVariant count = db.queryValue(
        QStringLiteral("SELECT COUNT(*) FROM wiki_embedding\n"
                       "WHERE wiki_id = ? AND embedding_model = ? AND embedding_version = ?"),
        {wikiId, model, version});
    return count.isNull() ? 0 : count.toLongLong();
}

QList<WikiEmbeddingRecord> WikiEmbeddings::embeddings(SqlConnection &db, const QString &model,
                                                      const QString &version)
{
    const QList<QVariantMap> rows = db.queryAll(
        QStringLiteral("SELECT * FROM wiki_embedding "
                       "WHERE embedding_model = ? AND embedding_version = ?"),
        {model, version});
    QList<WikiEmbeddingRecord> records;
    records.reserve(rows.size());
    for (const QVariantMap &row : rows)
        records.append(WikiEmbeddingRecord::fromRow(row));
    return records;
}

Result<QHash<QString, QList<float>>, DatabaseError>
WikiEmbeddings::meanVectorsByWiki(DatabaseQueue &queue, const QString &model, const QString &version)
{
    auto records = queue.read([&](SqlConnection &db) { return embeddings(db, model, version); });
    if (!records.ok())
        return fail(records.error());

    // Sums in 32-bit floats into a copy of each page's first vector, then scales once.
    QHash<QString, QList<float>> sums;
    QHash<QString, int> counts;
    for (const WikiEmbeddingRecord &record : records.value()) {
        const QList<float> values = floatsFromVectorData(record);
        auto sum = sums.find(record.wikiId);
        if (sum == sums.end()) {
            sums.insert(record.wikiId, values);
            counts.insert(record.wikiId, 1);
            continue;
        }
        if (values.size() != sum->size())
            continue;
        for (qsizetype i = 0; i < values.size(); ++i)
            (*sum)[i] += values.at(i);
        ++counts[record.wikiId];
    }
    for (auto sum = sums.begin(); sum != sums.end(); ++sum) {
        const int k = counts.value(sum.key());
        if (k < 2 || sum->isEmpty())
            continue;
        const float scale = 1.0f / float(k);
        for (float &value : *sum)
            value *= scale;
    }
    return sums;
}

} // namespace quorlin::storage
