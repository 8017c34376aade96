#include "storage/notereconciliation.h"

#include "platform/log.h"
#include "storage/databasequeue.h"
#include "storage/filenames.h"
#include "storage/notefolders.h"
#include "storage/sourceidattribute.h"
#include "storage/sourcerepository.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace quorlin::storage {

namespace {

const QLatin1String placeholderSuffix(".md.icloud");

struct NotesScan {
    QHash<QString, QStringList> pathsById; // stored paths, in scan order
    QSet<QString> placeholders;            // stored paths of files only in the cloud
};

NotesScan scanNotesFolder(const DataLocations &locations)
{
    NotesScan scan;
    // Hidden files are visited: placeholders are hidden.
    QDirIterator it(locations.notesDirectory(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name.startsWith(u'.') && name.endsWith(placeholderSuffix)
            && name.size() > 1 + placeholderSuffix.size()) {
            const QString realName = name.mid(1, name.size() - 1 - QLatin1String(".icloud").size());
            scan.placeholders.insert(locations.storedPath(QDir(it.fileInfo().path()).filePath(realName)));
        } else if (QFileInfo(name).suffix() == QLatin1String("md")) {
            if (const auto id = sourceIdAttribute(path))
                scan.pathsById[*id].append(locations.storedPath(path));
        }
    }
    return scan;
}

// Whether a memo with this id exists; a failed read counts as yes, so the file is left alone.
bool sourceExists(DatabaseQueue &queue, const QString &id)
{
    const auto found = queue.read([&id](SqlConnection &db) {
        return !db.queryValue(QStringLiteral("SELECT 1 FROM source WHERE id = ?"), {id}).isNull();
    });
    return !found.ok() || found.value();
}

} // namespace

NoteReconciliation reconcileNoteFiles(const SourceRepository &repository,
                                      const SourcePages::IsCancelled &isCancelled)
{
    DatabaseQueue &queue = repository.dbQueue();
    const DataLocations &locations = repository.locations();
    const NotesScan scan = scanNotesFolder(locations);

    NoteReconciliation result;
    QList<std::pair<QDateTime, QString>> missing; // capture time, id
    const auto visitRow = [&](const SourcePlacement &row) {
        if (const auto tagged = scan.pathsById.constFind(row.id); tagged != scan.pathsById.cend()) {
            if (row.markdownPath && tagged->contains(*row.markdownPath))
                return;
            QStringList paths = *tagged;
            std::sort(paths.begin(), paths.end());
            const QString path = paths.first();
            const auto folder =
                NoteFolders::relativeFolderPath(locations, QFileInfo(locations.resolve(path)).path());
            auto written = queue.write([&](SqlConnection &db) {
                SourceRepository::updatePlacement(db, row.id, path, folder);
            });
            if (written)
                ++result.relinked;
            return;
        }
        if (row.markdownPath) {
            const QString file = locations.resolve(*row.markdownPath);
            if (QFileInfo::exists(file)) {
                // Only a file that belongs to no other memo may take this memo's id; one tagged
                // with another memo's id is that memo's note, and this memo's own file is gone.
                const auto owner = sourceIdAttribute(file);
                if (!owner || *owner == row.id || !sourceExists(queue, *owner))
                    setSourceIdAttribute(row.id, file);
                else
                    missing.append({row.capturedAt, row.id});
            } else if (!scan.placeholders.contains(*row.markdownPath)) {
                missing.append({row.capturedAt, row.id});
            }
            return;
        }
        if (row.folder && !QFileInfo::exists(locations.notesFolder(*row.folder))) {
            // Left as it is, the memo is cleared again at the next launch.
            logIfFailed(queue.write([&](SqlConnection &db) {
                            SourceRepository::setFolder(db, row.id, std::nullopt);
                        }),
                        QStringLiteral("Clearing the vanished folder of memo ") + row.id);
        }
    };
    // Without the rows nothing can be matched: a failed page changes nothing further.
    SourcePages::walkPlacements(queue, isCancelled, [&](const QList<SourcePlacement> &page) {
        for (const SourcePlacement &row : page)
            visitRow(row);
    });
    std::stable_sort(missing.begin(), missing.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[capturedAt, id] : std::as_const(missing))
        result.missing.append(id);
    return result;
}

} // namespace quorlin::storage
