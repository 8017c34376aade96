#include "capture/fileimporter.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/filemoves.h"
#include "platform/log.h"
#include "platform/naturalorder.h"
#include "platform/settings.h"
#include "platform/threading.h"
#include "platform/undecodablenames.h"
#include "platform/unwaitedwork.h"
#include "platform/utf8.h"
#include "processing/documenttext.h"
#include "processing/officexml.h"
#include "processing/pdftext.h"
#include "processing/processingqueue.h"
#include "services/cancellationtoken.h"
#include "services/usagestats.h"
#include "storage/datalayout.h"
#include "storage/databasequeue.h"
#include "storage/filetypes.h"
#include "storage/recordrow.h"
#include "storage/sourcerepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace quorlin::capture {

namespace {

using storage::Source;

// The imports running now, for a quit that waits for them to be stored before the database
// closes. Each has a ticket; a quit abandons the tickets handed out before it.
struct RunningImports {
    std::mutex mutex;
    std::condition_variable ended;
    QMap<quint64, QString> paths;   // guarded by mutex: ticket → the file being imported
    QStringList abandonedPaths;     // guarded by mutex: imports that stopped for the quit
    // Guarded by mutex: the tickets of imports waiting for another program's lock on the
    // database, which a quit does not wait for (the lock may stay for minutes).
    QSet<quint64> waitingForLock;
    quint64 nextTicket = 1;         // guarded by mutex
    std::atomic<quint64> abandonBelow{0};
    std::condition_variable quitting; // notified when a quit abandons imports
};

RunningImports &runningImports()
{
    static RunningImports imports;
    return imports;
}

// One import from its start to its end, known to a quit that waits for it.
class RunningImport {
public:
    explicit RunningImport(const QString &path) : m_path(path)
    {
        RunningImports &imports = runningImports();
        const std::lock_guard lock(imports.mutex);
        m_ticket = imports.nextTicket++;
        imports.paths.insert(m_ticket, path);
    }
    ~RunningImport()
    {
        RunningImports &imports = runningImports();
        {
            const std::lock_guard lock(imports.mutex);
            if (m_abandoned)
                imports.abandonedPaths.append(m_path);
            imports.paths.remove(m_ticket);
            imports.waitingForLock.remove(m_ticket);
        }
        imports.ended.notify_all();
        if (m_abandoned)
            FileImporter::rememberNotImportedAtQuit({m_path});
    }
    RunningImport(const RunningImport &) = delete;
    RunningImport &operator=(const RunningImport &) = delete;

    // True once the program quits without waiting longer for this import; the import then
    // stops at its next step and keeps nothing.
    bool isAbandoned()
    {
        if (m_ticket < runningImports().abandonBelow.load())
            m_abandoned = true;
        return m_abandoned;
    }
    // The database closed under the import: the program is quitting (or erasing everything).
    void markStoppedByQuit() { m_abandoned = true; }
    // Waits up to pause for a quit, marked meanwhile as waiting for another program's lock;
    // whether a quit abandoned the import.
    bool pauseForLock(std::chrono::milliseconds pause)
    {
        RunningImports &imports = runningImports();
        std::unique_lock lock(imports.mutex);
        if (!imports.waitingForLock.contains(m_ticket)) {
            imports.waitingForLock.insert(m_ticket);
            // A quit waiting for the imports to end need not wait for this one.
            imports.ended.notify_all();
        }
        imports.quitting.wait_for(lock, pause, [&] { return m_ticket < imports.abandonBelow.load(); });
        return isAbandoned();
    }
    // The lock waited for has gone (or the wait has ended).
    void endLockWait()
    {
        RunningImports &imports = runningImports();
        const std::lock_guard lock(imports.mutex);
        imports.waitingForLock.remove(m_ticket);
    }
    QString fileName() const { return QFileInfo(m_path).fileName(); }

private:
    QString m_path;
    quint64 m_ticket = 0;
    bool m_abandoned = false;
};

// A copy in "raw/files" made under an in-progress name, so that one left by an import killed
// half-way is known for what it is and swept at the next start. commit() gives it its final name
// just before the row that refers to it is written; keep() once the row is stored. Until then
// the destructor removes it, so a failure after the copy leaves no file that no row refers to.
class StoredCopy {
public:
    StoredCopy(QString inProgressPath, QString finalPath, QString storedPath)
        : m_path(std::move(inProgressPath)), m_finalPath(std::move(finalPath)),
          m_storedPath(std::move(storedPath))
    {
    }
    ~StoredCopy()
    {
        if (m_kept)
            return;
        if (QFileInfo(m_path).isDir())
            QDir(m_path).removeRecursively();
        else
            QFile::remove(m_path);
    }
    StoredCopy(const StoredCopy &) = delete;
    StoredCopy &operator=(const StoredCopy &) = delete;

    // The final name's path relative to the data root, which the row refers to.
    const QString &storedPath() const { return m_storedPath; }
    // Renames the copy to its final name; false (with error set) when it cannot be.
    bool commit(QString *error)
    {
        if (!platform::moveNoReplace(m_path, m_finalPath, error))
            return false;
        m_path = m_finalPath;
        return true;
    }
    void keep() { m_kept = true; }

private:
    QString m_path; // where the copy is now
    QString m_finalPath;
    QString m_storedPath;
    bool m_kept = false;
};

// Copies a folder (an RTFD package) file by file; symbolic links inside are not followed.
bool copyFolder(const QString &from, const QString &to, QString *error)
{
    if (!QDir().mkdir(to)) {
        *error = QStringLiteral("Cannot create folder %1").arg(to);
        return false;
    }
    const QFileInfoList entries = QDir(from).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir()) {
            if (!copyFolder(entry.filePath(), target, error))
                return false;
        } else if (!QFile::copy(entry.filePath(), target)) {
            *error = QStringLiteral("Cannot copy %1").arg(entry.filePath());
            return false;
        }
    }
    return true;
}

// Copies one file block by block, so that a quit can stop a large copy at once; what was
// written is removed when the copy does not finish. False with *reason set on failure, with
// *abandoned set when the quit stopped it.
bool copyFileStoppably(const QString &from, const QString &to, RunningImport &run, QString *reason,
                       bool *abandoned)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("%1: %2").arg(from, in.errorString());
        return false;
    }
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *reason = QStringLiteral("%1: %2").arg(to, out.errorString());
        return false;
    }
    const auto failed = [&](const QString &why) {
        *reason = why;
        out.close();
        QFile::remove(to);
        return false;
    };
    constexpr qint64 blockBytes = 4 * 1024 * 1024;
    QByteArray block(blockBytes, Qt::Uninitialized);
    // The size the file had when chosen, as a plain copy takes it (a pipe has none).
    for (qint64 left = in.size(); left > 0;) {
        if (run.isAbandoned()) {
            *abandoned = true;
            return failed(QStringLiteral("stopped at quit"));
        }
        const qint64 read = in.read(block.data(), std::min(blockBytes, left));
        if (read < 0)
            return failed(QStringLiteral("%1: %2").arg(from, in.errorString()));
        if (read == 0)
            break;
        if (out.write(block.constData(), read) != read)
            return failed(QStringLiteral("%1 → %2: %3").arg(from, to, out.errorString()));
        left -= read;
    }
    if (!out.flush())
        return failed(QStringLiteral("%1 → %2: %3").arg(from, to, out.errorString()));
    out.close();
    if (out.error() != QFileDevice::NoError)
        return failed(QStringLiteral("%1 → %2: %3").arg(from, to, out.errorString()));
    return true;
}

// The chosen file copied into "raw/files" under a new UUID name with its extension as written.
Result<std::unique_ptr<StoredCopy>, FileImportError>
copyIntoStore(const QString &path, const storage::DataLocations &locations, RunningImport &run)
{
    const QString extension = storage::pathExtension(path);
    QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;

    const auto failed = [](const QString &reason) {
        logWarning(QStringLiteral("File copy failed: ") + reason);
        return fail(FileImportError::copyFailed(reason));
    };
    if (const Result<void, QString> folders = locations.ensureFolders(); !folders)
        return failed(folders.error());

    const QString finalPath = QDir(locations.filesDirectory()).filePath(name);
    const QString target = finalPath + storage::DataLayout::inProgressCopySuffix;
    const QFileInfo source(path);
    QString reason;
    bool copied = false;
    if (source.isDir()) {
        copied = copyFolder(path, target, &reason);
        if (!copied)
            QDir(target).removeRecursively();
    } else {
        bool abandoned = false;
        copied = copyFileStoppably(path, target, run, &reason, &abandoned);
        if (abandoned)
            return fail(FileImportError::abandoned(run.fileName()));
    }
    if (!copied)
        return failed(reason);
    return std::make_unique<StoredCopy>(target, finalPath, locations.storedPath(finalPath));
}

Source newFileSource(const QString &path, const QString &storedPath, const QString &kind,
                     std::optional<QString> content)
{
    Source source;
    source.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    source.type = storage::SourceType::file;
    source.content = std::move(content);
    source.filePath = storedPath;
    source.application = kind;
    source.windowTitle = QFileInfo(path).fileName();
    source.capturedAt = storage::recordrow::now();
    source.createdAt = source.capturedAt;
    return source;
}

// Where an import goes, who hears of it once it is stored, and the quit that may stop it.
struct ImportTarget {
    const storage::SourceRepository &repository;
    const WakeQueue &wakeQueue;
    const services::UsageRecorder &recordUsage;
    RunningImport &run;
};

// Between two tries of a row that another program's lock refused.
constexpr std::chrono::milliseconds lockRetryPause{50};

// Writes source's row. Another program's lock is waited for here, in tries that do not wait,
// rather than in SQLite's own wait: that wait holds the database queue's turn and cannot be cut
// short, so a quit waited for all of it (seconds) before the database could close. The whole
// wait stays the connection's (SqlConnection::lockWait); a quit ends it at once, abandoning the
// import, whose file is then kept for the next start.
Result<void, storage::DatabaseError> writeRow(Source &source, const ImportTarget &to)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point givesUp = Clock::now() + storage::SqlConnection::lockWait();
    const auto waited = qScopeGuard([&to] { to.run.endLockWait(); });
    while (true) {
        const storage::DatabaseQueue::LockWaitDeadline noWait(Clock::now());
        auto written = to.repository.dbQueue().write([&](storage::SqlConnection &db) { source.save(db); });
        const Clock::time_point now = Clock::now();
        if (written || !written.error().isLocked() || now >= givesUp)
            return written;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(givesUp - now);
        if (to.run.pauseForLock(std::min(lockRetryPause, left)))
            return written;
    }
}

// Writes the row and, once it is stored, keeps the copy and announces the new source.
Result<Source, FileImportError> store(Source source, StoredCopy &copy, const ImportTarget &to,
                                      const QString &logLine)
{
    // Work that could not be stopped (an Office document's text) ended after the quit gave up
    // waiting: the database is closing, so nothing is kept.
    if (to.run.isAbandoned())
        return fail(FileImportError::abandoned(to.run.fileName()));
    if (QString reason; !copy.commit(&reason)) {
        logWarning(QStringLiteral("File copy failed: ") + reason);
        return fail(FileImportError::copyFailed(reason));
    }
    const auto written = writeRow(source, to);
    if (!written) {
        if (written.error().isClosed())
            to.run.markStoppedByQuit();
        // A quit came while another program's lock held the row back.
        if (written.error().isLocked() && to.run.isAbandoned())
            return fail(FileImportError::abandoned(to.run.fileName()));
        return fail(FileImportError::database(written.error()));
    }
    copy.keep();

    if (to.recordUsage)
        to.recordUsage(services::UsageStats::Event::memoImport);
    platform::EventBus::instance().post(events::sourceSaved, {{events::keys::id, source.id}});
    if (to.wakeQueue)
        to.wakeQueue();
    logInfo(logLine);
    return source;
}

std::optional<QString> readUtf8(const QString &path, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return std::nullopt;
    }
    std::optional<QString> text = platform::decodeUtf8Strict(bytes);
    if (!text)
        *reason = QStringLiteral("The file “%1” is not UTF-8 text.").arg(QFileInfo(path).fileName());
    return text;
}

Result<Source, FileImportError> importPdf(const QString &path,
                                          const ImportTarget &to)
{
    auto copy = copyIntoStore(path, to.repository.locations(), to.run);
    if (!copy)
        return fail(copy.error());
    const QString name = QFileInfo(path).fileName();
    // The pages are read on a thread the quit does not wait for: one page may keep PDFium busy
    // for seconds, and the whole file for minutes. That read touches only the chosen file; the
    // quit stops it at its next page, and the import leaves at once, keeping nothing.
    const services::CancellationToken stop;
    const auto read = platform::runUnlessGivenUp([path, stop] { return processing::readPdf(path, stop); },
                                                 [&to, &stop] {
                                                     if (!to.run.isAbandoned())
                                                         return false;
                                                     stop.cancel();
                                                     return true;
                                                 });
    if (!read || (*read && (*read)->stopped))
        return fail(FileImportError::abandoned(to.run.fileName()));
    const std::optional<processing::PdfContent> &pdf = *read;
    if (!pdf)
        return fail(FileImportError::readFailed(QStringLiteral("Cannot open PDF: ") + name));
    return store(newFileSource(path, (*copy)->storedPath(), QStringLiteral("PDF"), pdf->text),
                 **copy, to,
                 QStringLiteral("Imported PDF: %1 (%2 pages)").arg(loggable(name)).arg(pdf->pageCount));
}

Result<Source, FileImportError> importDocument(const QString &path, const QString &kind,
                                               const ImportTarget &to)
{
    const QString name = QFileInfo(path).fileName();
    std::optional<QString> text = processing::extractDocumentText(path);
    if (!text || text->trimmed().isEmpty())
        return fail(FileImportError::readFailed(QStringLiteral("Cannot read document: ") + name));
    auto copy = copyIntoStore(path, to.repository.locations(), to.run);
    if (!copy)
        return fail(copy.error());
    return store(newFileSource(path, (*copy)->storedPath(), kind, std::move(text)), **copy,
                 to, QStringLiteral("Imported %1: %2").arg(kind, loggable(name)));
}

Result<Source, FileImportError> importText(const QString &path,
                                           const ImportTarget &to)
{
    const QFileInfo file(path);
    if (file.size() > FileImporter::maximumTextBytes)
        return fail(FileImportError::tooLarge(file.fileName()));
    auto copy = copyIntoStore(path, to.repository.locations(), to.run);
    if (!copy)
        return fail(copy.error());
    QString reason;
    std::optional<QString> text = readUtf8(path, &reason);
    if (!text)
        return fail(FileImportError::readFailed(QStringLiteral("Cannot read text file: ") + reason));
    const QString kind = storage::pathExtension(path).toUpper();
    return store(newFileSource(path, (*copy)->storedPath(), kind, std::move(text)), **copy,
                 to,
                 QStringLiteral("Imported text file: ") + loggable(QFileInfo(path).fileName()));
}

Result<Source, FileImportError> importImage(const QString &path,
                                            const ImportTarget &to)
{
    auto copy = copyIntoStore(path, to.repository.locations(), to.run);
    if (!copy)
        return fail(copy.error());
    return store(newFileSource(path, (*copy)->storedPath(), QStringLiteral("Image"), std::nullopt),
                 **copy, to,
                 QStringLiteral("Imported image: ") + loggable(QFileInfo(path).fileName()));
}

// Regular files below folder at any depth: hidden entries and symbolic links are left out, and
// RTFD packages are not entered (a package is one document, not a folder of files). Entries
// whose names are not UTF-8, which QDir does not list, are counted in *undecodable instead.
QStringList regularFilesBelow(const QString &folder, int *undecodable)
{
    QStringList files;
    QStringList pending = {folder};
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        for (const platform::UndecodableEntry &entry : platform::undecodableEntries(current))
            if (!entry.name.startsWith('.') && (entry.isRegularFile || entry.isFolder))
                ++*undecodable;
        const QFileInfoList entries = QDir(current).entryInfoList(
            QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
        for (const QFileInfo &entry : entries) {
            if (entry.isDir()) {
                if (storage::lowerPathExtension(entry.fileName()) != QLatin1String("rtfd"))
                    pending.append(entry.filePath());
            } else if (entry.isFile()) {
                files.append(entry.filePath());
            }
        }
    }
    return files;
}

bool isListableFolder(const QFileInfo &info)
{
    return info.isDir() && info.isReadable() && info.isExecutable();
}

} // namespace

WakeQueue wakeQueueOf(processing::ProcessingQueue *queue)
{
    if (!queue)
        return {};
    return [queue] {
        // The pass runs on the queue's own thread; nobody waits for it.
        [[maybe_unused]] QFuture<void> pass = queue->kick();
    };
}

const QSet<QString> &FileImporter::legacyPresentationExtensions()
{
    static const QSet<QString> extensions = {QStringLiteral("ppt"), QStringLiteral("pps")};
    return extensions;
}

bool FileImporter::isImportable(const QString &path)
{
    return processing::isSupportedDocument(path) || storage::isImageFile(path);
}

ImportableScan FileImporter::collectImportable(const QStringList &paths, int limit)
{
    ImportableScan scan;
    const auto judge = [&](const QString &file) {
        if (isImportable(file)) {
            if (scan.files.size() < limit)
                scan.files.append(file);
            else
                scan.reachedLimit = true;
            return;
        }
        ++scan.skippedCount;
        const QString extension = storage::lowerPathExtension(file);
        if (legacyPresentationExtensions().contains(extension))
            ++scan.legacyPresentationCount;
        if (processing::isSpreadsheetFile(file))
            ++scan.spreadsheetCount;
    };

    const auto undecodable = [&](int count) {
        scan.skippedCount += count;
        scan.undecodableNameCount += count;
    };
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) {
            // Its name's bytes were lost on the way here; it may well exist.
            if (platform::looksUndecodable(path))
                undecodable(1);
            continue;
        }
        if (!isListableFolder(info)) {
            judge(path);
            continue;
        }
        int undecodableBelow = 0;
        QStringList files = regularFilesBelow(path, &undecodableBelow);
        undecodable(undecodableBelow);
        std::sort(files.begin(), files.end(), platform::NaturalOrder());
        for (const QString &file : files)
            judge(file);
    }
    return scan;
}

Result<Source, FileImportError> FileImporter::importFile(const QString &givenPath,
                                                         const storage::SourceRepository &repository,
                                                         const WakeQueue &wakeQueue,
                                                         const services::UsageRecorder &recordUsage)
{
    RunningImport run(givenPath);
    const ImportTarget to{repository, wakeQueue, recordUsage, run};
    // Copies, PDF pages and Office conversions take seconds on large files.
    Q_ASSERT(!isGuiThread());
    // A folder (an RTFD package) may come with a trailing "/", which would leave it no name.
    const QString path = QDir::cleanPath(givenPath);
    const QString extension = storage::pathExtension(path);
    const QString lower = extension.toLower();
    if (storage::isPdfFile(path))
        return importPdf(path, to);
    switch (processing::officeKind(path)) {
    case processing::OfficeKind::word:
        return importDocument(path, QStringLiteral("Word"), to);
    case processing::OfficeKind::presentation:
        return importDocument(path, QStringLiteral("PowerPoint"), to);
    case processing::OfficeKind::other:
        break;
    }
    if (processing::importableExtensions().contains(lower))
        return importDocument(path, extension.toUpper(), to);
    if (processing::isSpreadsheetFile(path))
        return fail(FileImportError::unsupportedType(extension));
    if (legacyPresentationExtensions().contains(lower))
        return fail(FileImportError::legacyOffice(extension));
    if (storage::isPlainTextFile(path))
        return importText(path, to);
    if (storage::isImageFile(path))
        return importImage(path, to);
    return fail(FileImportError::unsupportedType(extension));
}

bool FileImporter::canStoreRows(const storage::SourceRepository &repository)
{
    // An empty immediate transaction: it takes the write lock or fails, and commits nothing.
    const storage::DatabaseQueue::LockWaitDeadline noWait(std::chrono::steady_clock::now());
    const auto taken = repository.dbQueue().write([](storage::SqlConnection &) {});
    if (!taken.ok() && !taken.error().isLocked())
        logWarning(QStringLiteral("Import retry: the database cannot be written: ") + taken.error().description());
    return taken.ok();
}

QStringList FileImporter::finishImports(std::chrono::milliseconds wait, std::chrono::milliseconds stopWait)
{
    RunningImports &imports = runningImports();
    std::unique_lock lock(imports.mutex);
    imports.abandonedPaths.clear();
    // One that waits for another program's lock is not waited for: it is kept instead.
    const auto onlyLockedLeft = [&imports] {
        return std::all_of(imports.paths.keyBegin(), imports.paths.keyEnd(),
                           [&imports](quint64 ticket) { return imports.waitingForLock.contains(ticket); });
    };
    if (imports.ended.wait_for(lock, wait, onlyLockedLeft) && imports.paths.isEmpty())
        return {};
    imports.abandonBelow.store(imports.nextTicket);
    imports.quitting.notify_all();
    logInfo(QStringLiteral("Quitting: %1 import(s) not stored yet are stopped").arg(imports.paths.size()));
    imports.ended.wait_for(lock, stopWait, [&] { return imports.paths.isEmpty(); });
    QStringList left = imports.abandonedPaths;
    for (const QString &path : std::as_const(imports.paths))
        left.append(path);
    return left;
}

namespace {
const QString notImportedKey = QStringLiteral("importsStoppedAtQuit");
// Imports stopped together add to the one list one after another.
std::mutex notImportedMutex;
} // namespace

void FileImporter::rememberNotImportedAtQuit(const QStringList &paths)
{
    const std::lock_guard lock(notImportedMutex);
    QStringList kept = platform::Settings::value(notImportedKey).toStringList();
    const qsizetype before = kept.size();
    for (const QString &path : paths) {
        if (!kept.contains(path))
            kept.append(path);
    }
    if (kept.size() != before)
        platform::Settings::setValue(notImportedKey, kept);
}

void FileImporter::forgetNotImported(const QStringList &paths)
{
    const std::lock_guard lock(notImportedMutex);
    QStringList kept = platform::Settings::value(notImportedKey).toStringList();
    const qsizetype before = kept.size();
    for (const QString &path : paths)
        kept.removeAll(path);
    if (kept.size() == before)
        return;
    if (kept.isEmpty())
        platform::Settings::remove(notImportedKey);
    else
        platform::Settings::setValue(notImportedKey, kept);
}

QStringList FileImporter::notImportedAtQuit()
{
    const std::lock_guard lock(notImportedMutex);
    return platform::Settings::value(notImportedKey).toStringList();
}

QStringList FileImporter::takeNotImportedAtQuit()
{
    const std::lock_guard lock(notImportedMutex);
    const QStringList kept = platform::Settings::value(notImportedKey).toStringList();
    if (!kept.isEmpty())
        platform::Settings::remove(notImportedKey);
    return kept;
}

} // namespace quorlin::capture
