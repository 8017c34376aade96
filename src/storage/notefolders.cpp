/*
 * Moves, creates and deletes memo folders by pairing a change on disk with a rewrite of the
 * affected source rows. A folder travels as a whole through relocate, where both move and rename
 * end after picking a free path: one directory move, then one write that swaps path prefixes.
 * Memos travel singly through moveSources, which deleteFolder uses to empty a directory before
 * removing it. Which folders exist is read from disk, which memos are filed in them from the rows,
 * so the two must change together. No state is kept between calls; locations and the database
 * queue come from the repository passed in.
 */
#include "storage/notefolders.h"

#include "platform/filemoves.h"
#include "platform/log.h"
#include "storage/databasequeue.h"
#include "storage/filenames.h"
#include "storage/markdownfiles.h"
#include "storage/notefilewriter.h"
#include "storage/recordrow.h"
#include "storage/sourceidattribute.h"
#include "storage/sourcerepository.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace quorlin::storage {

namespace {

// Empty parts are dropped, so "Work//Projects/" gives two names. The notes folder's own empty path
// gives an empty list, which deleteFolder uses to recognise it.
QStringList components(const QString &path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

QString joined(const std::optional<QString> &parent, const QString &name)
{
    // An empty parent counts as none; joining it as it stands would produce "/Ideas", a path with
    // an empty first name.
    return parent && !parent->isEmpty() ? *parent + u'/' + name : name;
}

QString folderDirectory(const DataLocations &locations, const std::optional<QString> &path)
{
    return locations.notesFolder(path.value_or(QString()));
}

bool isInFolder(const std::optional<QString> &folder, const QString &path)
{
    // The slash ends the match at a whole name: "Work/Projects" is in "Work", but "Workshop" is
    // not. A memo at the top level has no folder and is in none.
    return folder && (*folder == path || folder->startsWith(path + u'/'));
}

NoteFolderError fileError(const QString &path, const QString &reason)
{
    return StorageError::file(path, reason);
}

// What a move of a memo between folders reads and rewrites. Only these columns are decoded, so
// a row whose other columns cannot be read (a value of a newer version, or damaged) still moves
// with its folder instead of stopping the move of every other memo.
struct FiledMemo {
    QString id;
    std::optional<QString> folder;
    std::optional<QString> markdownPath;
};

// The trailing space lets callers append their own WHERE clause directly.
const QString filedMemoColumns = QStringLiteral("SELECT id, folder, markdown_path FROM source ");

// The memo of a row of filedMemoColumns, or none (logged once) when even these cannot be read.
std::optional<FiledMemo> filedMemo(const QVariantMap &row)
{
    // The recordrow readers report an unreadable column by throwing. Catching it for one row lets
    // the loop in memosFiledIn carry on with the next.
    try {
        FiledMemo memo{recordrow::text(row, Source::Columns::id),
                       recordrow::optionalText(row, Source::Columns::folder),
                       recordrow::optionalText(row, Source::Columns::markdownPath)};
        // An empty stored folder is the top level, as a decoded source has it.
        if (memo.folder && memo.folder->isEmpty())
            memo.folder.reset();
        return memo;
    } catch (const DatabaseError &error) {
        SourceRepository::logUndecodableRow(row, error);
        return std::nullopt;
    }
}

// The memos filed in path or in a folder below it, newest first.
QList<FiledMemo> memosFiledIn(SqlConnection &db, const QString &path)
{
    // The query narrows to memos with any folder and leaves the path test to isInFolder. A LIKE
    // pattern in SQL would ignore ASCII case and read "%" and "_" in a folder name as wildcards.
    SqlStatement statement = db.prepare(
        filedMemoColumns
        + QStringLiteral("WHERE folder IS NOT NULL AND folder <> '' ORDER BY captured_at DESC"));
    QList<FiledMemo> memos;
    while (statement.next()) {
        std::optional<FiledMemo> memo = filedMemo(statement.row());
        if (memo && isInFolder(memo->folder, path))
            memos.append(std::move(*memo));
    }
    return memos;
}

std::optional<FiledMemo> filedMemoById(SqlConnection &db, const QString &id)
{
    // A missing row and an undecodable one both come back as none; a failed query is reported
    // separately, through the result of the surrounding read.
    const std::optional<QVariantMap> row =
        db.queryOne(filedMemoColumns + QStringLiteral("WHERE id = ?"), {id});
    return row ? filedMemo(*row) : std::nullopt;
}

} // namespace

QString NoteFolderError::description() const
{
    // m_failure decides which member counts; without it the underlying storage error supplies the
    // text.
    if (!m_failure)
        return m_underlying.description();
    switch (*m_failure) {
    case Failure::emptyName:
        return QStringLiteral("폴더 이름으로 쓸 수 없어요.");
    case Failure::intoItself:
        return QStringLiteral("폴더를 제 안으로 옮길 수 없어요.");
    case Failure::missing:
        return QStringLiteral("그 폴더가 없어요. 파일 관리자에서 옮기거나 지웠을 수 있어요.");
    }
    return QString();
}

bool NoteFolders::isPlainFolderPath(const QString &path)
{
    // Empty parts are kept here, unlike in components, so that "", "/Work", "Work/" and
    // "Work//Projects" each show an empty part and are refused.
    const QStringList parts = path.split(u'/');
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

QString NoteFolders::leafName(const QString &path)
{
    const QStringList parts = components(path);
    return parts.isEmpty() ? path : parts.last();
}

std::optional<QString> NoteFolders::parentPath(const QString &path)
{
    QStringList parts = components(path);
    // A single name sits at the top level, which has no path: "Work" gives none,
    // "Work/Projects/Old" gives "Work/Projects".
    if (parts.size() < 2)
        return std::nullopt;
    parts.removeLast();
    return parts.join(u'/');
}

std::optional<QString> NoteFolders::relativeFolderPath(const DataLocations &locations,
                                                      const QString &directory)
{
    // cleanPath works on the text alone: it resolves ".." and doubled slashes but not symbolic
    // links, so both paths must be spelled through the same root to match.
    QString notes = QDir::cleanPath(locations.notesDirectory());
    // With the slash a sibling such as "notes-old" does not pass as lying below "notes". The
    // cleaned notes folder itself lacks the slash and so fails the prefix test too.
    if (!notes.endsWith(u'/'))
        notes += u'/';
    const QString path = QDir::cleanPath(directory);
    if (!path.startsWith(notes))
        return std::nullopt;
    const QString rest = path.mid(notes.size());
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

QStringList NoteFolders::listFolders(const DataLocations &locations)
{
    QStringList folders;
    // Hidden folders are neither listed nor entered.
    QDirIterator it(locations.notesDirectory(), QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (auto path = relativeFolderPath(locations, it.next()))
            folders.append(*path);
    }
    // QDirIterator promises no order. Sorting puts a folder before those below it, since "Work" is
    // a prefix of "Work/Projects".
    std::sort(folders.begin(), folders.end());
    return folders;
}

Result<QString, NoteFolderError> NoteFolders::create(const DataLocations &locations,
                                                     const QString &name,
                                                     const std::optional<QString> &parent)
{
    const auto clean = cleanFolderName(name);
    if (!clean)
        return fail(NoteFolderError::Failure::emptyName);
    const QString parentDirectory = folderDirectory(locations, parent);
    // mkpath also succeeds when the directory is already there, so a parent that has vanished from
    // disk is made again instead of failing the call.
    if (!QDir().mkpath(parentDirectory))
        return fail(fileError(parentDirectory, QStringLiteral("cannot create the folder")));
    QString candidate = *clean;
    // The probe counts files as well as folders. With "Ideas" and "Ideas 2" taken, n reaches 3 and
    // "Ideas 3" is created.
    for (int n = 2; somethingExistsAt(QDir(parentDirectory).filePath(candidate)); ++n)
        candidate = *clean + u' ' + QString::number(n);
    // mkdir fails when the name exists, so a folder that appears after the probe is reported as an
    // error and not taken over as the new one.
    if (!QDir(parentDirectory).mkdir(candidate))
        return fail(fileError(QDir(parentDirectory).filePath(candidate),
                              QStringLiteral("cannot create the folder")));
    return joined(parent, candidate);
}

// Handles the memos one after another, with a separate read and write for each, so a failure in
// one leaves those already moved in their new place and the loop goes on.
QStringList NoteFolders::moveSources(const QStringList &ids, const std::optional<QString> &target,
                                     const SourceRepository &repository, std::optional<StorageError> *lastFailure)
{
    const auto failedFor = [lastFailure](const StorageError &error) {
        if (lastFailure)
            *lastFailure = error;
    };
    DatabaseQueue &queue = repository.dbQueue();
    const DataLocations &locations = repository.locations();
    const QString targetDirectory = folderDirectory(locations, target);
    // Made before the loop, so that note files have a directory to move into.
    QDir().mkpath(targetDirectory);

    QStringList failures;
    for (const QString &id : ids) {
        auto read = queue.read([&](SqlConnection &db) { return filedMemoById(db, id); });
        // Two cases share this branch: a failed read, which has a storage error to pass on, and a
        // memo that is gone or undecodable, which has none and leaves lastFailure as it was.
        if (!read || !read.value()) {
            if (!read)
                failedFor(read.error());
            failures.append(id);
            continue;
        }
        const FiledMemo &source = *read.value();
        // filedMemo has turned an empty folder into none, so a top-level memo compares equal to a
        // target of none. A memo already in place is no failure.
        if (source.folder == target)
            continue;

        const QString oldFile =
            source.markdownPath ? locations.resolve(*source.markdownPath) : QString();
        // Another memo's note at the recorded place stays where it is, with its own tag.
        if (source.markdownPath && QFileInfo::exists(oldFile)
            && !carriesOtherSourceId(oldFile, id)) {
            // completeBaseName cuts off just the last suffix: "Plan v1.2.md" keeps "Plan v1.2" as
            // its stem.
            const QString stem = QFileInfo(oldFile).completeBaseName();
            const QString newFile = pickFreeMarkdownFile(targetDirectory, stem);
            // The tag and the row update are handed over as callbacks, so the writer can carry
            // them out as part of the file's move. One updatePlacement sets path and folder
            // together, so a row cannot end up with just one of them changed.
            auto moved = NoteFileWriter(queue, locations)
                             .relocate(
                                 oldFile, newFile,
                                 [&](const QString &file) { setSourceIdAttribute(id, file); },
                                 [&](SqlConnection &db) {
                                     SourceRepository::updatePlacement(
                                         db, id, locations.storedPath(newFile), target);
                                 });
            if (!moved) {
                failedFor(moved.error());
                failures.append(id);
            }
        } else {
            // Reached when no path is recorded, the file is gone, or it carries another memo's id:
            // there is no file to move, so the row alone is refiled.
            auto written = queue.write(
                [&](SqlConnection &db) { SourceRepository::setFolder(db, id, target); });
            if (!written) {
                failedFor(written.error());
                failures.append(id);
            }
        }
    }
    return failures;
}

QString NoteFolders::uniqueName(const DataLocations &locations, const QString &name,
                                const std::optional<QString> &parent,
                                const std::optional<QString> &excluding)
{
    QString candidate = name;
    // The counter is always added to the original name, giving "Work 2" and then "Work 3", not
    // "Work 2 3". The path is only found free, not reserved; relocate still refuses to replace
    // whatever has turned up there since.
    for (int counter = 2;; ++counter) {
        const QString path = joined(parent, candidate);
        const bool exists = somethingExistsAt(locations.notesFolder(path));
        // The folder itself under another capitalisation: free unless a different folder with
        // exactly that name exists (names differing in case are distinct here).
        if (excluding && path.toLower() == excluding->toLower() && (!exists || path == *excluding))
            return path;
        if (!exists)
            return path;
        candidate = name + u' ' + QString::number(counter);
    }
}

Result<QString, NoteFolderError> NoteFolders::relocate(const QString &from, const QString &to,
                                                       const SourceRepository &repository)
{
    const DataLocations &locations = repository.locations();
    const QString oldDirectory = locations.notesFolder(from);
    const QString newDirectory = locations.notesFolder(to);
    // Checked before mkpath, so a vanished folder does not leave a newly made destination parent
    // behind.
    if (!somethingExistsAt(oldDirectory))
        return fail(NoteFolderError::Failure::missing);
    const QString newParent = QFileInfo(newDirectory).path();
    if (!QDir().mkpath(newParent))
        return fail(fileError(newParent, QStringLiteral("cannot create the folder")));
    QString reason;
    // The directory moves in one piece, with its sub-folders and with files that no row knows. The
    // rows are touched only once this has succeeded.
    if (!platform::moveNoReplace(oldDirectory, newDirectory, &reason))
        return fail(fileError(newDirectory, reason));

    // The closing slash keeps "notes/Workshop/Idea.md" from matching when "Work" is moved.
    const QString oldPrefix = QStringLiteral("notes/") + from + u'/';
    const QString newPrefix = QStringLiteral("notes/") + to + u'/';
    // All rows are rewritten in one write: a failure anywhere leaves every row as it was, and
    // only the directory has to be moved back.
    auto rewritten = repository.dbQueue().write([&](SqlConnection &db) {
        // Read inside the write, so the rows being rewritten are the ones current at that moment.
        for (const FiledMemo &source : memosFiledIn(db, from)) {
            // With from "Work" and to "Archive/Work", the folder "Work/Projects" keeps "/Projects"
            // and becomes "Archive/Work/Projects"; "Work" itself keeps an empty rest. The folder
            // is always set here, because memosFiledIn drops memos without one.
            const QString folder = to + source.folder->mid(from.size());
            std::optional<QString> markdownPath = source.markdownPath;
            // A memo can be filed here while its note file lies elsewhere, as moveSources leaves
            // it when the file carries another id. That file did not move with the directory, so
            // its path must stay.
            if (markdownPath && markdownPath->startsWith(oldPrefix))
                markdownPath = newPrefix + markdownPath->mid(oldPrefix.size());
            SourceRepository::updatePlacement(db, source.id, markdownPath, folder);
        }
    });
    if (!rewritten) {
        platform::moveNoReplace(newDirectory, oldDirectory);
        return fail(NoteFolderError(StorageError(rewritten.error())));
    }
    return to;
}

Result<QString, NoteFolderError> NoteFolders::move(const QString &path,
                                                   const std::optional<QString> &destination,
                                                   const SourceRepository &repository)
{
    // An empty destination means the top level as well; folding it into none leaves one form to
    // compare with parentPath.
    const std::optional<QString> into =
        destination && !destination->isEmpty() ? destination : std::nullopt;
    const std::optional<QString> currentParent = parentPath(path);
    if (into) {
        // Moving "Work" into "Work/Projects" would put the directory below itself. The slash still
        // allows moving it into "Workshop".
        if (*into == path || into->startsWith(path + u'/'))
            return fail(NoteFolderError::Failure::intoItself);
        // A folder that already lies in the destination is returned unchanged. Without this,
        // uniqueName would find the folder's own name taken and turn "Work" into "Work 2".
        if (into == currentParent)
            return path;
    } else if (!currentParent) {
        return path;
    }
    // The leaf name is kept if free: "Work" moved into "Archive" becomes "Archive/Work", or
    // "Archive/Work 2" when that exists.
    return relocate(path, uniqueName(repository.locations(), leafName(path), into), repository);
}

Result<QString, NoteFolderError> NoteFolders::rename(const QString &path, const QString &newName,
                                                     const SourceRepository &repository)
{
    const auto clean = cleanFolderName(newName);
    if (!clean)
        return fail(NoteFolderError::Failure::emptyName);
    // Compared after cleaning, so input that cleans to the current name changes nothing and does
    // not look at the disk.
    if (*clean == leafName(path))
        return path;
    return relocate(path, uniqueName(repository.locations(), *clean, parentPath(path), path),
                    repository);
}

bool NoteFolders::isEffectivelyEmpty(const QString &directory)
{
    // Hidden and System bring in dot files and broken links, which would otherwise go unseen and
    // be deleted along with the folder.
    QDirIterator it(directory,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // A directory that does not exist yields no entries and counts as empty. Plain sub-folders are
    // passed over, but the iterator still enters them, so a file at any depth is found.
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.fileName() == QLatin1String(".DS_Store"))
            continue;
        // A link is the user's item even when it points at a folder.
        if (info.isDir() && !info.isSymLink())
            continue;
        return false;
    }
    return true;
}

FolderDeletion FolderDeletion::memosLeft(int count, std::optional<StorageError> why)
{
    FolderDeletion made(Outcome::memosLeft);
    made.m_memosLeft = count;
    made.m_memosLeftWhy = std::move(why);
    return made;
}

FolderDeletion FolderDeletion::failed(NoteFolderError error)
{
    FolderDeletion made(Outcome::failed);
    made.m_error = std::move(error);
    return made;
}

QString FolderDeletion::description() const
{
    switch (m_outcome) {
    case Outcome::removed:
        return {};
    case Outcome::foreignFiles:
        return QStringLiteral(
            "메모는 위 폴더로 꺼냈지만, 앱이 모르는 파일이 남아 있어 폴더는 지우지 않았어요.");
    case Outcome::memosLeft: {
        const QString left = QStringLiteral("메모 %1개를 위 폴더로 꺼내지 못해 폴더는 지우지 않았어요.").arg(m_memosLeft);
        // Another program's lock and a full disk pass: the user is told which, to try again.
        if (m_memosLeftWhy && (m_memosLeftWhy->isNoSpace() || m_memosLeftWhy->databaseError().isLocked()))
            return left + u' ' + m_memosLeftWhy->description();
        return left;
    }
    case Outcome::failed:
        return m_error.description();
    }
    return {};
}

FolderDeletion NoteFolders::deleteFolder(const QString &path, const SourceRepository &repository)
{
    // An empty path names the notes folder itself, which is never deleted.
    if (components(path).isEmpty())
        return FolderDeletion::failed(NoteFolderError::Failure::missing);
    const auto filed = repository.dbQueue().read([&](SqlConnection &db) { return memosFiledIn(db, path); });
    // Without the memos the folder's own ones cannot be moved out first: it stays.
    if (!logIfFailed(filed, QStringLiteral("Reading the memos of folder ") + path))
        return FolderDeletion::failed(StorageError(filed.error()));
    // The newest-first order carries over into the moves. If two memos bring an "Idea.md" to the
    // parent, the newer one gets the name first and the older becomes "Idea (2).md".
    QStringList ids;
    for (const FiledMemo &source : filed.value())
        ids.append(source.id);
    // Memos of nested folders land directly in the parent; failed moves stay and keep the
    // folder below.
    std::optional<StorageError> why;
    // For a top-level folder parentPath is none, which files its memos at the top level.
    const QStringList left = moveSources(ids, parentPath(path), repository, &why);

    // A memo that stayed still names the folder, even with no note file in it yet.
    if (!left.isEmpty())
        return FolderDeletion::memosLeft(int(left.size()), why);
    const QString directory = repository.locations().notesFolder(path);
    // Looked at only after the memos have left. A note still here with another memo's id, which
    // moveSources does not move, counts as a remaining file and keeps the folder.
    if (!isEffectivelyEmpty(directory))
        return FolderDeletion::foreignFiles();
    if (!QDir(directory).removeRecursively())
        return FolderDeletion::failed(fileError(directory, QStringLiteral("could not be removed")));
    return FolderDeletion::removed();
}

FolderTreeDeletion NoteFolders::deleteFolders(const QStringList &paths, const SourceRepository &repository,
                                              const std::function<void()> &afterEach)
{
    const DataLocations &locations = repository.locations();
    const auto underAny = [&paths](const QString &folder) {
        return std::any_of(paths.begin(), paths.end(), [&](const QString &path) { return isInFolder(folder, path); });
    };
    FolderTreeDeletion deletion;
    // Listed before the first deletion, because afterwards the removed folders can no longer be
    // found on disk.
    for (const QString &folder : listFolders(locations)) {
        if (underAny(folder))
            deletion.removedTree.append(folder);
    }
    QStringList ascending = paths;
    // "Work" sorts before "Work/Projects", so deleting the parent lifts nested memos straight past
    // both. Children first would move them to "Work" and then move them again. The nested path,
    // when its turn comes, has no memos and no directory left and ends as removed.
    ascending.sort();
    for (const QString &path : std::as_const(ascending)) {
        const FolderDeletion deleted = deleteFolder(path, repository);
        if (!deleted.isRemoved())
            deletion.error = deleted.description();
        // Called after a failed deletion too, so the number of calls equals the number of paths.
        if (afterEach)
            afterEach();
    }
    // Asks the disk instead of the outcomes, and keeps the caller's order. A folder that went with
    // its parent is included.
    for (const QString &path : paths) {
        if (!QFileInfo::exists(locations.notesFolder(path)))
            deletion.gone.append(path);
    }
    return deletion;
}

} // namespace quorlin::storage
