#include "storage/revisionfiles.h"

#include "storage/databasequeue.h"
#include "storage/markdownfiles.h"

namespace quorlin::storage {

Result<void, DatabaseError> pruneRevisionFiles(DatabaseQueue &queue, const DataLocations &locations,
                                               QLatin1String table,
                                               const QList<RevisionFile> &newestFirst, int keep)
{
    if (newestFirst.size() <= keep)
        return {};
    QStringList marks;
    QVariantList ids;
    for (qsizetype i = keep; i < newestFirst.size(); ++i) {
        removeFileQuietly(locations.resolve(newestFirst[i].snapshotPath));
        marks.append(QStringLiteral("?"));
        ids.append(newestFirst[i].id);
    }
    return queue.write([&](SqlConnection &db) {
        db.execute(QStringLiteral("DELETE FROM %1 WHERE id IN (%2)")
                       .arg(SqlConnection::quoteIdentifier(table), marks.join(QStringLiteral(", "))),
                   ids);
    });
}

Result<void, DatabaseError> deleteRevisionFile(DatabaseQueue &queue, const DataLocations &locations,
                                               QLatin1String table,
                                               const RevisionFile &revision)
{
    removeFileQuietly(locations.resolve(revision.snapshotPath));
    return queue.write([&](SqlConnection &db) {
        db.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(SqlConnection::quoteIdentifier(table)),
                   {revision.id});
    });
}

} // namespace quorlin::storage
