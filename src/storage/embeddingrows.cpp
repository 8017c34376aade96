/*
 * Builds its SQL from Owner, which supplies the table and key column spliced into the text; ids,
 * models and versions are bound as parameters. The statements run on the connection passed in,
 * while the averaging works purely on records already fetched. The template bodies live here, so
 * only the owners instantiated at the end can be linked.
 */
#include "storage/embeddingrows.h"

#include "storage/sqlconnection.h"

namespace quorlin::storage {

template <typename Owner>
void EmbeddingRows<Owner>::deleteOwned(SqlConnection &db, const QString &ownerId)
{
    db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(Owner::tableName, Owner::ownerKey),
               {ownerId});
}

template <typename Owner>
qint64 EmbeddingRows<Owner>::count(SqlConnection &db, const QString &ownerId,
                                   const QString &model, const QString &version)
{
    const QVariant count = db.queryValue(
        QStringLiteral("SELECT COUNT(*) FROM %1\n"
                       "WHERE %2 = ? AND embedding_model = ? AND embedding_version = ?")
            .arg(Owner::tableName, Owner::ownerKey),
        {ownerId, model, version});
    return count.isNull() ? 0 : count.toLongLong();
}

template <typename Owner>
QList<EmbeddingRecordOf<Owner>> EmbeddingRows<Owner>::ofModel(SqlConnection &db,
                                                              const QString &ownerId,
                                                              const QString &model)
{
    // A fixed order matters if the rows are averaged: meanByOwner takes the length from the first
    // one, and float sums depend on order.
    return Record::fromRows(db.queryAll(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ? AND embedding_model = ? ORDER BY rowid")
            .arg(Owner::tableName, Owner::ownerKey),
        {ownerId, model}));
}

template <typename Owner>
QHash<QString, QList<float>> EmbeddingRows<Owner>::meanByOwner(const QList<Record> &records)
{
    QHash<QString, QList<float>> sums;
    QHash<QString, int> counts;
    for (const Record &record : records) {
        const QList<float> values = floatsFromVectorData(record);
        auto sum = sums.find(record.ownerId);
        if (sum == sums.end()) {
            sums.insert(record.ownerId, values);
            counts.insert(record.ownerId, 1);
            continue;
        }
        // With lengths 3, 3 and 2 the third vector is skipped before the count is raised, so the
        // divisor is 2.
        if (values.size() != sum->size())
            continue;
        for (qsizetype i = 0; i < values.size(); ++i)
            (*sum)[i] += values.at(i);
        ++counts[record.ownerId];
    }
    for (auto sum = sums.begin(); sum != sums.end(); ++sum) {
        const int counted = counts.value(sum.key());
        if (counted < 2)
            continue;
        // Vectors [1, 2] and [3, 6] sum to [4, 8]; the reciprocal 0.5 gives [2, 4].
        const float reciprocal = 1.0f / float(counted);
        for (float &value : *sum)
            value *= reciprocal;
    }
    return sums;
}

// Matches the extern declarations in the header; another owner needs a line in both places.
template struct EmbeddingRows<SourceEmbeddingOwner>;
template struct EmbeddingRows<WikiEmbeddingOwner>;

} // namespace quorlin::storage
