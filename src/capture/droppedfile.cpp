/*
 * Copies dropped or pasted files, folders and picture data into a staging folder and later purges
 * that folder by age. A drop takes two steps: itemsOf turns the mime data into plain values, and
 * stage then copies the files or writes the picture from those values alone. Both kinds of write
 * go through claimName, where an exclusive create, not the earlier existence test, decides who
 * owns a name. A paste uses pasteboardFiles instead, which hands local files on uncopied and saves
 * only picture data. purgeStaging recognises drop folders by the names dropFolderIn builds, so the
 * two must change together.
 */
#include "capture/droppedfile.h"

#include "capture/notedrag.h"
#include "platform/log.h"
#include "storage/datalocations.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>
#include <functional>

namespace quorlin::capture {

const QString DroppedFile::emptyName = QStringLiteral("붙인 파일");

namespace {

// The image data formats a drop may carry, in the order they are taken, with the extension each
// is saved under.
const std::pair<QString, QString> imageFormats[] = {
    {QStringLiteral("image/png"), QStringLiteral("png")},
    {QStringLiteral("image/tiff"), QStringLiteral("tiff")},
    {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
};

// How many names one item tries before giving up: each retry draws a fresh UUID, so more than
// one collision means another writer is racing on the very same name.
constexpr int nameAttempts = 8;

QMutex folderMutex;
// Empty means that no folder was set, and stagingFolder then falls back to the environment.
QString setFolder; // guarded by folderMutex

DropStagingError fileSystemError(const QString &detail)
{
    return {DropStagingError::Kind::fileSystem, detail};
}

// exists() follows a symbolic link and is false for a dangling one, so the link test is needed to
// count such a name as occupied.
bool existsAt(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// name with "-" and 8 characters of a fresh UUID before its extension.
QString suffixedName(const QString &name)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    const QString base = info.completeBaseName();
    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    // "a.tar.gz" becomes "a.tar-1a2b3c4d.gz". "README" has no extension and ".profile" no base
    // name, so both get the tag at the end: ".profile-1a2b3c4d".
    if (suffix.isEmpty() || base.isEmpty())
        return name + QLatin1Char('-') + tag;
    return base + QLatin1Char('-') + tag + QLatin1Char('.') + suffix;
}

// Outcome of one exclusive create. Only taken makes claimName try another name; failed ends the
// attempt, whether an error or a requested stop caused it.
enum class Claim { made, taken, failed };

// Runs create on the first free name for name in folder, then on fresh suffixed names while
// create reports the name taken. create must make its target exclusively (never replace), so
// that two writers cannot end on one name.
Result<QString, DropStagingError> claimName(const QString &name, const QString &folder,
                                            const std::function<Claim(const QString &)> &create)
{
    if (!QDir().mkpath(folder))
        return fail(fileSystemError(QStringLiteral("cannot make the folder ") + folder));
    // This path may already carry a suffix if the plain name was occupied. It is only a first
    // guess, as another writer can still take it before create runs.
    QString path = DroppedFile::uniqueDestination(name, folder);
    // Retries suffix the name itself, not a name that already carries a suffix.
    const QString base = name.isEmpty() ? DroppedFile::emptyName : name;
    // create runs at most eight times: once on the first path, then on up to seven freshly
    // suffixed ones.
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        switch (create(path)) {
        case Claim::made:
            return path;
        case Claim::failed:
            return fail(fileSystemError(QStringLiteral("cannot write ") + path));
        case Claim::taken:
            path = QDir(folder).filePath(suffixedName(base));
            break;
        }
    }
    return fail(fileSystemError(QStringLiteral("no free name for ") + name + QStringLiteral(" in ")
                                + folder));
}

// Opens path for writing only when nothing is there yet.
Claim openNew(QFile &file)
{
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Claim::made;
    // open() does not say why it failed, so the path is looked at afterwards. If the other file
    // has vanished by then, the result is failed and no retry follows.
    return existsAt(file.fileName()) ? Claim::taken : Claim::failed;
}

Claim writeNew(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (const Claim claim = openNew(file); claim != Claim::made)
        return claim;
    // QFile buffers its writes, so a full disk may show only at flush(). The removal is reached
    // only after openNew created the file here, so it cannot delete another writer's file.
    if (file.write(data) != data.size() || !file.flush()) {
        file.remove();
        return Claim::failed;
    }
    return Claim::made;
}

// Copies the bytes of source into a new file at target; the new file carries the current time.
// A requested stop ends it between chunks, so a quit never waits for a large file.
bool copyContents(const QString &source, QFile &target, const std::stop_token &stop)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    // 1 MiB, which bounds both the memory used and the work done between two checks of the stop
    // token.
    constexpr qint64 chunk = 1 << 20;
    while (!input.atEnd()) {
        if (stop.stop_requested())
            return false;
        const QByteArray bytes = input.read(chunk);
        // An empty read is an error only if the device reports one; otherwise nothing is written
        // and atEnd() decides whether to go on.
        if (bytes.isEmpty() && input.error() != QFileDevice::NoError)
            return false;
        if (target.write(bytes) != bytes.size())
            return false;
    }
    // Checked once more because a stop during the last chunk, or with an empty source, would not
    // be seen inside the loop.
    return !stop.stop_requested() && target.flush();
}

Claim copyFileNew(const QString &source, const QString &path, const std::stop_token &stop)
{
    QFile target(path);
    if (const Claim claim = openNew(target); claim != Claim::made)
        return claim;
    // The target is created before the source is opened, so even an unreadable source leaves an
    // empty file that has to be removed.
    if (!copyContents(source, target, stop)) {
        target.remove();
        return Claim::failed;
    }
    return Claim::made;
}

// Copies the contents of folder source into the new, empty folder target. Symbolic links are
// left out: following them could pull in anything on the disk.
bool copyFolderContents(const QString &source, const QString &target, const std::stop_token &stop)
{
    // Lists one level only; the recursion below handles the depth. Hidden entries are asked for
    // explicitly, or dot files would be missing from the copy.
    QDirIterator entries(source, QDir::AllEntries | QDir::Hidden | QDir::System
                                     | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        if (stop.stop_requested())
            return false;
        const QFileInfo entry = entries.fileInfo();
        // Must come before isDir(), which follows links and would take a link to a folder for a
        // real one.
        if (entry.isSymLink())
            continue;
        const QString destination = QDir(target).filePath(entry.fileName());
        if (entry.isDir()) {
            // A failure returns through all levels without tidying up; copyFolderNew then removes
            // the whole tree from its top.
            if (!QDir().mkdir(destination) || !copyFolderContents(entry.filePath(), destination, stop))
                return false;
        } else if (copyFileNew(entry.filePath(), destination, stop) != Claim::made) {
            // A taken name counts as a failure here too: the target folder started empty, so no
            // other name is tried.
            return false;
        }
    }
    return true;
}

Claim copyFolderNew(const QString &source, const QString &path, const std::stop_token &stop)
{
    // mkdir() fails when the path exists, which makes it the folder counterpart of NewOnly.
    // mkpath() would accept an existing folder and mix two copies.
    if (!QDir().mkdir(path))
        return existsAt(path) ? Claim::taken : Claim::failed;
    if (!copyFolderContents(source, path, stop)) {
        QDir(path).removeRecursively();
        return Claim::failed;
    }
    return Claim::made;
}

// True if entry is a kept path or a folder above one. The comparison is textual, and the added "/"
// keeps siblings apart: "/s/a" holds "/s/a/x.png" but not "/s/ab/x.png".
bool holdsKeptPath(const QString &entry, const QSet<QString> &kept)
{
    const QString cleaned = QDir::cleanPath(entry);
    const QString inside = cleaned + QLatin1Char('/');
    for (const QString &path : kept) {
        const QString keptPath = QDir::cleanPath(path);
        if (keptPath == cleaned || keptPath.startsWith(inside))
            return true;
    }
    return false;
}

// Neither prefix begins with the other, so the startsWith test in isEarlierDropFolder never
// matches a picture folder.
const QString dropFolderPrefix = QStringLiteral(".drop-");
// A drop of picture data: its copy is the only one, so the purge leaves it to the age rule
// whoever made it (a crash names nothing at a quit).
const QString pictureDropFolderPrefix = QStringLiteral(".picture-drop-");

// Whether name is a drop's folder (dropFolderIn) that another process made.
bool isEarlierDropFolder(const QString &name)
{
    if (!name.startsWith(dropFolderPrefix))
        return false;
    // ".drop-4312-9f3ab01c" leaves "4312-9f3ab01c" after the prefix, and the part before the first
    // "-" is the process id 4312.
    const QString pid = name.mid(dropFolderPrefix.size()).section(QLatin1Char('-'), 0, 0);
    bool isNumber = false;
    const qint64 maker = pid.toLongLong(&isNumber);
    // A name without a number there is not treated as a drop folder and waits for its age. So does
    // a folder whose number equals the current process id.
    return isNumber && maker != QCoreApplication::applicationPid();
}

} // namespace

// Only builds a path and creates nothing; the folder appears when claimName first stages something
// into it.
QString DroppedFile::dropFolderIn(const QString &stagingFolder, const Items &items)
{
    const QString &prefix = items.files.isEmpty() ? pictureDropFolderPrefix : dropFolderPrefix;
    return QDir(stagingFolder)
        .filePath(prefix + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
                  + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
}

QString DroppedFile::stagingFolderIn(const QString &supportDirectory)
{
    return QDir(supportDirectory).filePath(QStringLiteral("dropped"));
}

QString DroppedFile::stagingFolder()
{
    {
        // The inner block releases the lock before the environment is read; the returned copy is
        // made while the lock is still held.
        const QMutexLocker lock(&folderMutex);
        if (!setFolder.isEmpty())
            return setFolder;
    }
    const auto locations = storage::DataLocations::fromEnvironment();
    return locations ? stagingFolderIn(locations->supportDirectory())
                     : QDir::temp().filePath(QStringLiteral("quorlin-dropped"));
}

// Setting an empty folder brings back the fallback to the environment.
void DroppedFile::setStagingFolder(const QString &folder)
{
    const QMutexLocker lock(&folderMutex);
    setFolder = folder;
}

bool DroppedFile::isInternalDragFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() >= internalDragTestLimit)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The read is capped as well, since the file may have grown after its size was checked.
    const QByteArray bytes = file.read(internalDragTestLimit);
    // Stateless makes a character cut off at the end an error instead of a state kept for a
    // further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is turned into a QString, so this line must run
    // before hasError() is asked.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError() && NoteDrag::isOwnDragText(text);
}

Result<DroppedFile, DropStagingError> DroppedFile::receiveFile(const QString &path,
                                                               const QString &stagingFolder,
                                                               std::stop_token stop)
{
    if (isInternalDragFile(path))
        return fail(DropStagingError{DropStagingError::Kind::internalDrag, path});
    const QFileInfo source(path);
    if (!source.exists())
        return fail(fileSystemError(QStringLiteral("nothing at ") + path));
    // isDir() follows links, so a dropped link to a folder is copied as that folder, while links
    // inside it are left out.
    const bool folder = source.isDir();
    auto claimed = claimName(source.fileName(), stagingFolder, [&](const QString &target) {
        return folder ? copyFolderNew(path, target, stop) : copyFileNew(path, target, stop);
    });
    // Claim has no value for a stop, so claimName reports one as a fileSystem error and the token
    // is asked again here. A copy that was completed stays a success even if the stop comes right
    // after it.
    if (!claimed && stop.stop_requested())
        return fail(DropStagingError{DropStagingError::Kind::stopped, path});
    if (!claimed)
        return fail(claimed.error());
    return DroppedFile(claimed.value());
}

Result<DroppedFile, DropStagingError> DroppedFile::saveImageData(const QByteArray &data,
                                                                 const QString &extension,
                                                                 const QString &stagingFolder,
                                                                 const QDateTime &now)
{
    // The name is exact only to the second. A second picture within the same second gets a suffix,
    // so "09.05.07.png" is followed by something like "09.05.07-1a2b3c4d.png".
    const QString name = QStringLiteral("캡처 ") + now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"))
                         + QLatin1Char('.') + extension;
    auto claimed = claimName(name, stagingFolder,
                             [&](const QString &target) { return writeNew(target, data); });
    if (!claimed)
        return fail(claimed.error());
    return DroppedFile(claimed.value());
}

QString DroppedFile::uniqueDestination(const QString &name, const QString &folder)
{
    const QString used = name.isEmpty() ? emptyName : name;
    const QString candidate = QDir(folder).filePath(used);
    if (!existsAt(candidate))
        return candidate;
    return QDir(folder).filePath(suffixedName(used));
}

// Asks for the formats without fetching their data. A drag accepted here can therefore still give
// empty Items if its source delivers no bytes.
bool DroppedFile::canStage(const QMimeData &mime)
{
    for (const QUrl &url : mime.urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return true;
    for (const auto &[format, extension] : imageFormats)
        if (mime.hasFormat(format))
            return true;
    return false;
}

DroppedFile::Items DroppedFile::itemsOf(const QMimeData &mime)
{
    Items items;
    for (const QUrl &url : mime.urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            items.files.append(url.toLocalFile());
    // Files win over picture data, which is then not even fetched. URLs that are not local do not
    // count: a web link together with PNG data gives the picture.
    if (!items.files.isEmpty())
        return items;
    for (const auto &[format, extension] : imageFormats) {
        const QByteArray data = mime.data(format);
        // A format that is offered but delivers nothing is passed over for the next one.
        if (!data.isEmpty()) {
            items.imageData = data;
            items.imageExtension = extension;
            break;
        }
    }
    return items;
}

QList<DroppedFile> DroppedFile::stage(const Items &items, const QString &stagingFolder,
                                      std::stop_token stop)
{
    // Failed items leave no gap, so positions here need not match those in items.files.
    QList<DroppedFile> staged;
    const auto keep = [&staged](const Result<DroppedFile, DropStagingError> &result) {
        if (result) {
            staged.append(result.value());
        } else if (!result.error().isInternalDrag() && !result.error().isStopped()) {
            // The program's own drag text is no file to import; anything else is a real loss.
            logWarning(QStringLiteral("Staging a dropped item failed: ") + loggable(result.error().detail));
        }
    };
    for (const QString &file : items.files) {
        // Copies finished before the stop stay on disk and are still returned.
        if (stop.stop_requested())
            return staged;
        keep(receiveFile(file, stagingFolder, stop));
    }
    if (items.files.isEmpty() && !items.imageData.isEmpty() && !stop.stop_requested())
        keep(saveImageData(items.imageData, items.imageExtension, stagingFolder));
    return staged;
}

std::optional<QList<QUrl>> DroppedFile::pasteboardFiles(const QMimeData &mime)
{
    return pasteboardFiles(mime, stagingFolder());
}

std::optional<QList<QUrl>> DroppedFile::pasteboardFiles(const QMimeData &mime,
                                                        const QString &stagingFolder)
{
    const QList<QUrl> urls = mime.urls();
    // all_of is true for an empty list, hence the separate test. A single URL that is not local
    // rules out the whole list.
    if (!urls.isEmpty()
        && std::all_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); }))
        return urls;
    if (mime.hasText())
        return std::nullopt;
    const auto savedPng = [&stagingFolder](const QByteArray &png) -> std::optional<QList<QUrl>> {
        auto saved = saveImageData(png, QStringLiteral("png"), stagingFolder);
        if (!saved)
            return std::nullopt;
        return QList<QUrl>{saved->url()};
    };
    // If this save fails, the TIFF data below still gets its chance.
    if (const QByteArray png = mime.data(QStringLiteral("image/png")); !png.isEmpty())
        if (auto files = savedPng(png))
            return files;
    const QByteArray tiff = mime.data(QStringLiteral("image/tiff"));
    if (tiff.isEmpty())
        return std::nullopt;
    // Without an image plugin that reads TIFF the result is null, and the paste yields no files.
    const QImage image = QImage::fromData(tiff, "TIFF");
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    // The buffer writes straight into png, which therefore has to outlive it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return savedPng(png);
}

void DroppedFile::purgeStaging(const QDateTime &now, qint64 maximumAge, const QSet<QString> &kept)
{
    purgeStaging(stagingFolder(), now, maximumAge, kept);
}

void DroppedFile::purgeStaging(const QString &stagingFolder, const QDateTime &now,
                               qint64 maximumAge, const QSet<QString> &kept)
{
    const QDir folder(stagingFolder);
    // The list is complete before anything is removed, and empty if the folder does not exist.
    // Hidden is needed because the drop folders' names begin with a dot.
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QDateTime modified = entry.fileTime(QFileDevice::FileModificationTime);
        // A draft still attached to it: the user has not sent it yet.
        if (holdsKeptPath(entry.absoluteFilePath(), kept))
            continue;
        const bool earlierDrop = entry.isDir() && !entry.isSymLink() && isEarlierDropFolder(entry.fileName());
        // The age is compared in milliseconds: with a maximum of 86400 seconds, 86400000 ms is
        // kept and 86400001 ms is removed. An entry without a readable time is kept.
        if (!earlierDrop && (!modified.isValid() || modified.msecsTo(now) <= maximumAge * 1000))
            continue;
        // A link to a folder is removed as a file, because removeRecursively() would empty the
        // folder it points to.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace quorlin::capture
