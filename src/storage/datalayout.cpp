/*
 * Brings an older folder layout into the present one and clears files that the catalogue no longer
 * refers to. Legacy items and orphans are moved through the same no-replace move, and a failure is
 * logged and leaves the rest of the work to go on. The sweeps compare files with the catalogue's
 * paths in their stored form, and do nothing when those paths could not be read. Only leftovers of
 * unfinished imports and an old audio folder are deleted; unreferenced files go to the orphans
 * folder.
 */
#include "storage/datalayout.h"

#include "storage/filenames.h"
#include "storage/markdownfiles.h"

#include "platform/filemoves.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorlin::storage {

namespace {

QString join(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

} // namespace

// Adds write permission for the owner where it is missing and keeps the other permission bits. A
// path that does not exist is left alone.
void DataLayout::clearQuarantine(const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    if (!permissions.testFlag(QFileDevice::WriteOwner))
        QFile::setPermissions(path, permissions | QFileDevice::WriteOwner);
}

// Does nothing when the source is gone or the target is taken, so the migration can run at every
// start. Both ways of failing fill error and meet at the last log line; the caller is not told.
void DataLayout::moveLegacyItem(const QString &source, const QString &target)
{
    if (!somethingExistsAt(source) || somethingExistsAt(target))
        return;
    const QString name = QFileInfo(source).fileName();
    const QString parent = QFileInfo(target).absolutePath();
    QString error;
    if (!QDir().mkpath(parent)) {
        error = QStringLiteral("could not create %1").arg(parent);
    } else if (platform::moveNoReplace(source, target, &error)) {
        logInfo(QStringLiteral("Moved %1 → %2").arg(loggable(name), loggable(target)));
        return;
    }
    logInfo(QStringLiteral("Layout migration failed for %1: %2").arg(loggable(name), loggable(error)));
}

void DataLayout::migrateLegacyLayout() const
{
    const QString root = m_locations.dataRoot();
    const QString support = m_locations.supportDirectory();

    QDir().mkpath(support);
    // The -wal file can hold committed changes that are not yet in the database file, so it has to
    // follow it under the matching name. SQLite must not have the database open while these files
    // move.
    for (const char *name : {"quorlin.db", "quorlin.db-wal", "quorlin.db-shm"})
        moveLegacyItem(join(root, QLatin1String(name)), join(support, QLatin1String(name)));

    QDir().mkpath(m_locations.rawDirectory());
    QDir().mkpath(m_locations.revisionsDirectory());
    // A folder already standing at a target, even an empty one, makes moveLegacyItem() skip that
    // move. This therefore has to run before the new folders are created, as
    // AppDatabase::ensureDataFolders() does for these targets.
    const std::pair<const char *, QString> folderMoves[] = {
        {"screenshots", m_locations.screenshotsDirectory()},
        {"files", m_locations.filesDirectory()},
        {"markdowns", m_locations.notesDirectory()},
        {"wiki_markdowns", m_locations.wikiDirectory()},
        {"source_revisions", m_locations.noteRevisionsDirectory()},
        {"wiki_revisions", m_locations.wikiRevisionsDirectory()},
    };
    for (const auto &[name, target] : folderMoves)
        moveLegacyItem(join(root, QLatin1String(name)), target);

    const QString reports = m_locations.reportsDirectory();
    QDir().mkpath(reports);
    for (const char *name : {"fact-preservation.md", "retrieval.md", "answer.md", "screenshot.md"})
        moveLegacyItem(join(root, QLatin1String(name)), join(reports, QLatin1String(name)));

    // An "audio" folder left over from an old version goes only when it holds nothing of the
    // user's (a Finder ".DS_Store" does not count).
    QDir audio(join(root, QStringLiteral("audio")));
    if (audio.exists() && audio.isReadable()) {
        // Hidden and system entries are listed too, so that a hidden file beside ".DS_Store" keeps
        // the folder from being removed.
        const QStringList entries =
            audio.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (entries == QStringList{QStringLiteral(".DS_Store")} && audio.removeRecursively())
            logInfo(QStringLiteral("Removed empty audio folder"));
    }
}

// Puts notes/a.md at .orphans/notes/a.md. False means the move failed and was logged, so callers
// do not count the file.
bool DataLayout::moveToOrphans(const QString &path, const QString &folderName) const
{
    const QString name = QFileInfo(path).fileName();
    const QString targetFolder = join(m_locations.orphansDirectory(), folderName);
    QString error;
    if (!QDir().mkpath(targetFolder))
        error = QStringLiteral("could not create %1").arg(targetFolder);
    else if (platform::moveNoReplace(path, join(targetFolder, name), &error))
        return true;
    logInfo(QStringLiteral("Sweep failed for %1: %2").arg(loggable(name), loggable(error)));
    return false;
}

// Looks only at the entries directly inside each folder; subfolders and what they hold stay
// untouched. The referenced set must hold paths in the form storedPath() gives, because they are
// compared as plain strings. Returns how many files were really moved.
int DataLayout::sweepOrphanFiles(const QSet<QString> &referenced, const QStringList &folders) const
{
    int moved = 0;
    for (const QString &folder : folders) {
        QDir dir(folder);
        if (!dir.exists())
            continue;
        if (!dir.isReadable()) {
            logInfo(QStringLiteral("Sweep skipped unreadable folder %1").arg(folder));
            continue;
        }
        const QStringList entries =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // The folder's own name keeps files of the same name from different folders apart among
        // the orphans.
        const QString folderName = QFileInfo(folder).fileName();
        for (const QString &name : entries) {
            if (name == QLatin1String(".DS_Store"))
                continue;
            const QString path = join(folder, name);
            if (QFileInfo(path).isDir())
                continue;
            if (referenced.contains(m_locations.storedPath(path)))
                continue;
            if (moveToOrphans(path, folderName))
                ++moved;
        }
    }
    if (moved > 0)
        logInfo(QStringLiteral("Swept %1 orphan file(s) to .orphans/").arg(moved));
    return moved;
}

int DataLayout::sweepOrphansAtStartup(const std::optional<QStringList> &sourcePaths,
                                      const std::optional<QStringList> &wikiPaths) const
{
    // Both lists are needed: with one missing, all the files it names would look like orphans and
    // be moved away.
    if (!sourcePaths || !wikiPaths) {
        logInfo(QStringLiteral("Skip orphan sweep: the catalogue could not be read"));
        return 0;
    }
    QSet<QString> referenced;
    for (const QStringList *paths : {&*sourcePaths, &*wikiPaths}) {
        for (const QString &path : *paths) {
            // Rows without a file must not count, or a catalogue of nothing but empty paths would
            // get past the check for an empty set below.
            if (!path.isEmpty())
                referenced.insert(path);
        }
    }
    // Against an empty set every file would be an orphan, so an empty catalogue stops the sweep
    // instead of emptying both folders.
    if (referenced.isEmpty()) {
        logInfo(QStringLiteral("Skip orphan sweep: catalogue is empty"));
        return 0;
    }
    const int moved =
        sweepOrphanFiles(referenced, {m_locations.notesDirectory(), m_locations.wikiDirectory()});
    if (moved > 0)
        logInfo(QStringLiteral("Orphan sweep: %1개를 .orphans 로 옮김").arg(moved));
    return moved;
}

const QString DataLayout::inProgressCopySuffix = QStringLiteral(".importing");

// Treats two kinds of entry differently: copies with the in-progress suffix are deleted, finished
// ones that no memo names are moved to the orphans. Unlike the startup sweep it goes on when the
// list is present but empty, and then every finished copy old enough is moved. Folders are handled
// as well as files. The result adds up both kinds.
int DataLayout::sweepStoredCopies(const std::optional<QStringList> &storedFilePaths,
                                  const QDateTime &launchedAt, const QDateTime &now) const
{
    if (!storedFilePaths) {
        logInfo(QStringLiteral("Skip stored copy sweep: the memos could not be read"));
        return 0;
    }
    const QString folder = m_locations.filesDirectory();
    // In one form whatever form a row keeps its path in (an older row may hold it absolute).
    QSet<QString> referenced;
    // Resolving first and then taking the stored form makes a relative and an absolute row for the
    // same file end up as one string.
    for (const QString &path : *storedFilePaths)
        referenced.insert(m_locations.storedPath(m_locations.resolve(path)));
    const QString folderName = QFileInfo(folder).fileName();
    // With now at noon on the 10th, a finished copy written before noon on the 9th may be moved. A
    // newer one stays even when unreferenced, since its memo may not have been in the list yet.
    const QDateTime dayAgo = now.addDays(-1);
    int removed = 0;
    int moved = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QDateTime written = entry.lastModified();
        if (entry.fileName().endsWith(inProgressCopySuffix)) {
            // Only an import that never finished leaves a copy under this name.
            if (written >= launchedAt)
                continue;
            // A link to a folder also answers true to isDir(), so links are sorted out first:
            // QFile::remove() takes away the link itself, while a recursive removal could reach
            // the files it points to.
            const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                                  : QFile::remove(entry.filePath());
            if (gone)
                ++removed;
            else
                logInfo(QStringLiteral("Sweep failed for %1: cannot remove it").arg(loggable(entry.fileName())));
            // Removed or not, an unfinished copy never reaches the orphan check below.
            continue;
        }
        // A finished copy no memo names may still be the user's (a memo whose row was lost):
        // it is set aside, never erased.
        if (written < dayAgo && !referenced.contains(m_locations.storedPath(entry.filePath()))
            && moveToOrphans(entry.filePath(), folderName))
            ++moved;
    }
    if (removed > 0)
        logInfo(QStringLiteral("Removed %1 copies left by unfinished imports").arg(removed));
    if (moved > 0)
        logInfo(QStringLiteral("Moved %1 stored file copies no memo refers to into .orphans/").arg(moved));
    return removed + moved;
}

} // namespace quorlin::storage
