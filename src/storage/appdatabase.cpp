#include "storage/appdatabase.h"

#include "platform/credentialstore.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "storage/datalayout.h"
#include "storage/guithreadstorage.h"
#include "storage/migrations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace quorlin::storage {

AppDatabase::AppDatabase(std::unique_ptr<DatabaseQueue> queue, bool shortOfSpace)
    : m_dbQueue(std::move(queue)), m_shortOfSpace(shortOfSpace)
{
}

AppDatabase::~AppDatabase() = default;

namespace {

// Whether the opening of the file at path failed as it does when not even the write-ahead log's
// own file can be made beside it (no inode or block left, a folder that can only be read): SQLite
// then says it cannot open the database, though the file itself opened. The operating system's
// reason is lost on the way (SQLite retries the log read-only and keeps that try's error), so it
// is told by what lies there: the file, and no log. A log on the disk holds saves that a read
// without it would miss; a file that can only be read is no such case (SQLITE_READONLY).
bool cannotMakeTheLog(const QString &path, const DatabaseError &error)
{
    const bool logUnmade = error.primaryCode() == SQLITE_CANTOPEN || error.code() == SQLITE_READONLY_DIRECTORY
                           || (error.primaryCode() == SQLITE_IOERR && error.isFull());
    return logUnmade && QFileInfo(path).isFile() && !QFileInfo::exists(path + QStringLiteral("-wal"));
}

// Opens the file at path for writing, with its write-ahead log: shared, or, where the disk has
// no room for the log's shared memory, for this program alone. noRoomToShare says why when the
// shared opening failed as a full disk, whatever came of the second.
Result<std::unique_ptr<DatabaseQueue>, DatabaseError> openWritable(const QString &path,
                                                                   std::optional<DatabaseError> &noRoomToShare)
{
    auto queue = openMigratedDatabaseQueue(path);
    // The shared memory cannot grow on a full disk, though reading needs no room at all: alone,
    // the connection keeps that index in its own memory.
    if (!queue.ok() && queue.error().isFull()) {
        noRoomToShare = queue.error();
        queue = openMigratedDatabaseQueue(path, FileSharing::alone);
    }
    return queue;
}

void logHeldAlone(const DatabaseError &noRoomToShare)
{
    logWarning(QStringLiteral("No room on the disk to share the database (%1); opening it for this program alone")
                   .arg(noRoomToShare.message()));
}

// The connection that takes the place of a file read as it stands once the log can be made;
// null while it cannot. Quiet until then: every write asks, and each would say the same.
std::unique_ptr<SqlConnection> writableConnection(const QString &path)
{
    std::optional<DatabaseError> noRoomToShare;
    auto queue = openWritable(path, noRoomToShare);
    if (!queue.ok())
        return nullptr;
    if (noRoomToShare)
        logHeldAlone(*noRoomToShare);
    return queue.value()->takeConnection();
}

} // namespace

Result<std::unique_ptr<AppDatabase>, DatabaseError> AppDatabase::open(const QString &path)
{
    // SQLite takes an empty file for a new database as well.
    const QFileInfo before(path);
    const bool newFile = !before.exists() || (before.size() == 0 && !QFileInfo::exists(path + QStringLiteral("-wal")));
    std::optional<DatabaseError> noRoomToShare;
    auto queue = openWritable(path, noRoomToShare);
    bool shortOfSpace = noRoomToShare.has_value();
    if (noRoomToShare)
        logHeldAlone(*noRoomToShare);
    if (!queue.ok() && cannotMakeTheLog(path, queue.error())) {
        logWarning(QStringLiteral("The database's log cannot be made beside it (%1); reading the file as it stands")
                       .arg(queue.error().message()));
        auto read = openMigratedDatabaseQueue(path, FileSharing::asItStands);
        // Its saves fail as a full disk until the log can be made; the first write after that
        // opens the file for writing in its place, so the program saves again without a restart.
        if (read.ok())
            read.value()->reopenForWritingWith([path] { return writableConnection(path); });
        // Kept when it says more: a missing migration refused as a full disk is told in Korean.
        if (read.ok() || read.error().isFull())
            queue = std::move(read);
        shortOfSpace = true;
    }
    if (!queue.ok())
        return fail(queue.error());
    std::unique_ptr<AppDatabase> database(new AppDatabase(std::move(queue).value(), shortOfSpace));
    database->m_newFile = newFile;
    return database;
}

Result<std::unique_ptr<AppDatabase>, DatabaseError>
AppDatabase::openDefault(const DataLocations &locations)
{
    DataLayout(locations).migrateLegacyLayout();
    const QString folder = locations.supportDirectory();
    if (!QDir().mkpath(folder))
        return fail(DatabaseError(SQLITE_CANTOPEN,
                                  QStringLiteral("cannot create the folder %1").arg(folder)));
    const auto folders = locations.ensureFolders();
    if (!folders.ok())
        logInfo(QStringLiteral("Data folders not ready (DB still opens): ") + folders.error());
    return open(locations.databaseFile());
}

QString AppDatabase::damagedFileName(const QDateTime &time)
{
    QString stamp = time.toUTC().toString(Qt::ISODate);
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QStringLiteral("quorlin-damaged-") + stamp + QStringLiteral(".db");
}

bool AppDatabase::isDatabaseCorruption(const QuorlinError &error)
{
    const auto *database = dynamic_cast<const DatabaseError *>(&error);
    return database && database->isCorruption();
}

AppDatabase::Opening AppDatabase::openDatabaseRecovering(const DataLocations &locations)
{
    return openRecovering(locations.databaseFile(), [&] { return openDefault(locations); });
}

AppDatabase::Opening AppDatabase::openDatabaseRecovering(const QString &path)
{
    return openRecovering(path, [&] { return open(path); });
}

AppDatabase::Opening AppDatabase::openRecovering(
    const QString &path,
    const std::function<Result<std::unique_ptr<AppDatabase>, DatabaseError>()> &attempt)
{

    auto first = attempt();
    if (first.ok())
        return {std::move(first).value(), QString(), std::nullopt};
    const DatabaseError error = first.error();
    if (!isDatabaseCorruption(error)) {
        logInfo(QStringLiteral("Database open failed (not corruption, kept in place): ")
                + error.description());
        return {nullptr, QString(), error};
    }

    // The failed opening has closed its connection, so the files can move. A companion that
    // does not exist, or a name already taken, is skipped: nothing is ever overwritten.
    const QString aside = QFileInfo(path).absoluteDir().filePath(
        damagedFileName(QDateTime::currentDateTimeUtc()));
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix));
    logInfo(QStringLiteral("Database unreadable (") + error.description()
            + QStringLiteral(") — moved aside to ") + aside);

    auto second = attempt();
    if (second.ok()) {
        second.value()->m_newFile = true;
        return {std::move(second).value(), aside, error};
    }
    return {nullptr, aside, second.error()};
}

void AppDatabase::addStopHook(std::function<void()> stop)
{
    std::lock_guard lock(m_hooksMutex);
    m_stopHooks.push_back(std::move(stop));
}

void AppDatabase::close()
{
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(m_hooksMutex);
        hooks.swap(m_stopHooks);
    }
    // Newest first: an engine started later may depend on one started before it.
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        (*it)();
    m_dbQueue->close();
}

namespace {

// Removes one entry of a folder being emptied; false when something of it stayed. A symbolic
// link is removed itself; what it points to lies outside the folder and is not ours to erase.
bool removeEntry(const QFileInfo &entry)
{
    if (entry.isDir() && !entry.isSymLink())
        return QDir(entry.absoluteFilePath()).removeRecursively();
    return QFile::remove(entry.absoluteFilePath());
}

// Whether path is folder itself or lies inside it, compared by whole path components (so
// "Models" does not cover "ModelsOld").
bool coversPath(const QString &folder, const QString &path)
{
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

} // namespace

QStringList AppDatabase::eraseAllLocalData(const DataLocations &locations, AppDatabase *database)
{
    // Stop the writers and close the connection first, so nothing writes a row or a file back
    // after the folders are emptied.
    if (database) {
        const GuiThreadStorage::Allowance closing(GuiThreadStorage::Exception::erasingLocalData);
        database->close();
    }

    QStringList failed;
    const QString models = QDir::cleanPath(locations.modelsDirectory());
    for (const QString &folder : {locations.dataRoot(), locations.supportDirectory()}) {
        if (QDir::cleanPath(folder) == models)
            continue;
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (entries.isEmpty() && !dir.isReadable())
            failed.append(QDir::cleanPath(folder));
        for (const QFileInfo &entry : entries) {
            const QString path = QDir::cleanPath(entry.absoluteFilePath());
            // The models folder, and an entry holding it, stay.
            if (coversPath(path, models))
                continue;
            if (!removeEntry(entry))
                failed.append(path);
        }
    }

    for (const QString &account :
         {platform::credentials::sessionAccount, platform::credentials::openAIKeyAccount}) {
        if (!platform::deleteCredential(account))
            logWarning(QStringLiteral("Erasing: the keyring item \"%1\" could not be deleted").arg(account));
    }

    platform::Settings::clear();

    if (failed.isEmpty())
        logInfo(QStringLiteral("All local data erased"));
    else
        logWarning(QStringLiteral("Local data erased except: ") + failed.join(QStringLiteral(", ")));
    return failed;
}

} // namespace quorlin::storage
