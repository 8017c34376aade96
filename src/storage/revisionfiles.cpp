/*
 * Keeps revision rows and the snapshot files they name in step: it numbers new revisions, removes
 * old ones beyond a limit, and clears rows without a file and files without a row. Where a file
 * and its row both go, the file goes first, so a failed database write leaves a row that
 * removeRevisionsWithoutSnapshots can find later. Database work runs inside the queue's reads and
 * writes, while the search for stray files walks the disk outside them.
 */
#include "storage/revisionfiles.h"

#include "storage/databasequeue.h"
#include "storage/markdownfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace quorlin::storage {

Result<void, DatabaseError> pruneRevisionFiles(DatabaseQueue &queue, const DataLocations &locations,
                                               QLatin1String table,
                                               const QList<RevisionFile> &newestFirst, int keep)
{
    // The list must be sorted newest first, as keep is also the index of the first entry to go:
    // with keep 3 and five entries, those at 3 and 4 are removed. It must not be negative.
    // Returning early also ensures that the IN list below is not empty.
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

Result<qint64, DatabaseError> nextRevisionVersion(DatabaseQueue &queue, RevisionTable table,
                                                  const QString &ownerId, qint64 current)
{
    return queue.read([&](SqlConnection &db) {
        // MAX over no rows is NULL, which reads as 0.
        const qint64 highest =
            db.queryValue(QStringLiteral("SELECT MAX(version) FROM %1 WHERE %2 = ?")
                              .arg(SqlConnection::quoteIdentifier(table.name),
                                   SqlConnection::quoteIdentifier(table.ownerColumn)),
                          {ownerId})
                .toLongLong();
        // Goes past both the owner's current version and the highest stored one: current 4 and
        // highest 6 give 7, and 0 with no revisions gives 1. Nothing is reserved, so calls made
        // before the new row is stored return the same number.
        return std::max({current, highest, qint64(0)}) + 1;
    });
}

Result<void, DatabaseError> pruneRevisions(DatabaseQueue &queue, const DataLocations &locations,
                                           RevisionTable table, const QString &ownerId, int keep)
{
    auto listed = queue.read([&](SqlConnection &db) {
        QList<RevisionFile> files;
        const auto rows = db.queryAll(
            QStringLiteral("SELECT id, snapshot_path FROM %1 WHERE %2 = ? ORDER BY created_at DESC")
                .arg(SqlConnection::quoteIdentifier(table.name),
                     SqlConnection::quoteIdentifier(table.ownerColumn)),
            {ownerId});
        for (const QVariantMap &row : rows) {
            RevisionFile file{row.value(QStringLiteral("id")).toString(),
                              row.value(QStringLiteral("snapshot_path")).toString()};
            // Rows whose file is gone do not count towards keep, so they cannot push out revisions
            // that can still be read. With keep 2 and rows A, B, C, D, where A has no file, B and
            // C stay, D is pruned and A's row is left alone.
            if (hasSnapshotFile(locations.dataRoot(), file.snapshotPath))
                files.append(file);
        }
        return files;
    });
    if (!listed)
        return fail(listed.error());
    return pruneRevisionFiles(queue, locations, table.name, listed.value(), keep);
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

bool hasSnapshotFile(const QString &dataRoot, const QString &snapshotPath)
{
    // QDir::filePath returns an absolute path unchanged, so rows holding either relative or
    // absolute paths work. A folder at that path does not count.
    return QFileInfo(QDir(dataRoot).filePath(snapshotPath)).isFile();
}

Result<int, DatabaseError> removeRevisionsWithoutSnapshots(DatabaseQueue &queue, QLatin1String table,
                                                           const QString &dataRoot)
{
    // The rows are read and deleted in one write, so no revision made meanwhile is judged on a
    // stale list.
    return queue.write([&](SqlConnection &db) {
        const QString quoted = SqlConnection::quoteIdentifier(table);
        int removed = 0;
        for (const QVariantMap &row :
             db.queryAll(QStringLiteral("SELECT id, snapshot_path FROM %1").arg(quoted))) {
            const QString snapshotPath = row.value(QStringLiteral("snapshot_path")).toString();
            const QFileInfo file(QDir(dataRoot).filePath(snapshotPath));
            // A row goes only when its folder exists but the file does not. If the folder is
            // missing too, as when the data root's drive is not mounted, the row stays.
            if (file.isFile() || !file.dir().exists())
                continue;
            db.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(quoted),
                       {row.value(QStringLiteral("id"))});
            removed += db.changes();
        }
        return removed;
    });
}

Result<int, DatabaseError> removeSnapshotsWithoutRevisions(DatabaseQueue &queue, const DataLocations &locations,
                                                           RevisionTable table, const QString &revisionsFolder,
                                                           const QDateTime &writtenBefore,
                                                           const std::function<bool()> &isCancelled)
{
    struct Catalogue {
        QSet<QString> named;
        QSet<QString> owners;
    };
    auto read = queue.read([&](SqlConnection &db) {
        Catalogue catalogue;
        // In one form whatever form a row keeps its path in (an older row may hold it absolute).
        for (const QVariantMap &row : db.queryAll(
                 QStringLiteral("SELECT snapshot_path FROM %1").arg(SqlConnection::quoteIdentifier(table.name))))
            catalogue.named.insert(
                locations.storedPath(locations.resolve(row.value(QStringLiteral("snapshot_path")).toString())));
        for (const QVariantMap &row : db.queryAll(
                 QStringLiteral("SELECT id FROM %1").arg(SqlConnection::quoteIdentifier(table.ownerTable))))
            catalogue.owners.insert(row.value(QStringLiteral("id")).toString());
        return catalogue;
    });
    if (!read)
        return fail(read.error());
    const Catalogue &catalogue = read.value();
    // Only names of UUID form ending in ".md" qualify for removal; other files in these folders
    // are left alone.
    static const QRegularExpression snapshotName(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.md$"),
        QRegularExpression::CaseInsensitiveOption);
    int removed = 0;
    QDirIterator folders(revisionsFolder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    while (folders.hasNext()) {
        // Checked once per folder. A cancelled run still succeeds and returns the number removed
        // so far.
        if (isCancelled && isCancelled())
            break;
        const QString folder = folders.next();
        // Folders are named by owner id; one whose name matches no existing owner is skipped
        // whole.
        if (!catalogue.owners.contains(QFileInfo(folder).fileName()))
            continue;
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &file : files) {
            // A revision made after the catalogue was read is not in it, so only the file's age
            // protects its snapshot. writtenBefore must therefore be no later than the start of
            // this call. The path is put through storedPath because the catalogue holds that form.
            if (!snapshotName.match(file.fileName()).hasMatch() || file.lastModified() >= writtenBefore
                || catalogue.named.contains(locations.storedPath(file.filePath())))
                continue;
            // A file that cannot be removed is not counted and stays for a later run.
            if (QFile::remove(file.filePath()))
                ++removed;
        }
    }
    return removed;
}

} // namespace quorlin::storage
