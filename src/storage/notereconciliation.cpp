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

} // namespace

NoteReconciliation reconcileNoteFiles(const SourceRepository &repository)
{
    DatabaseQueue &queue = repository.dbQueue();
    const DataLocations &locations = repository.locations();
    const NotesScan scan = scanNotesFolder(locations);
    // Without the rows nothing can be matched: nothing is changed.
    const QList<Source> rows =
        valueOrLog(queue.read([](SqlConnection &db) { return SourceRepository::fetchAllNewestFirst(db); }),
                   QStringLiteral("Reading the memos to match their note files"));
    QSet<QString> rowIds;
    for (const Source &row : rows)
        rowIds.insert(row.id);

    NoteReconciliation result;
    for (const Source &row : rows) {
        if (const auto tagged = scan.pathsById.constFind(row.id); tagged != scan.pathsById.cend()) {
            if (row.markdownPath && tagged->contains(*row.markdownPath))
                continue;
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
            continue;
        }
        if (row.markdownPath) {
            const QString file = locations.resolve(*row.markdownPath);
            if (QFileInfo::exists(file)) {
                // Only a file that belongs to no other memo may take this memo's id; one tagged
                // with another memo's id is that memo's note, and this memo's own file is gone.
                const auto owner = sourceIdAttribute(file);
                if (!owner || *owner == row.id || !rowIds.contains(*owner))
                    setSourceIdAttribute(row.id, file);
                else
                    result.missing.append(row.id);
            } else if (!scan.placeholders.contains(*row.markdownPath)) {
                result.missing.append(row.id);
            }
            continue;
        }
        if (row.folder && !QFileInfo::exists(locations.notesFolder(*row.folder))) {
            // Left as it is, the memo is cleared again at the next launch.
            logIfFailed(queue.write([&](SqlConnection &db) {
                            SourceRepository::setFolder(db, row.id, std::nullopt);
                        }),
                        QStringLiteral("Clearing the vanished folder of memo ") + row.id);
        }
    }
    return result;
}

} // namespace quorlin::storage
