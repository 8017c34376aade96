// Opening the application's database: the default location, recovery from a damaged file,
// failures that must leave the file alone, and the erasure of local data.

#include "legacydatabase.h"

#include "platform/credentialstore.h"
#include "platform/settings.h"
#include "storage/appdatabase.h"
#include "storage/databasemigrator.h"
#include "support/datarootfixture.h"
#include "support/logcapture.h"
#include "support/readonlydatabasefiles.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

namespace quorlin::storage {
namespace {

using quorlin::test::readFile;
using quorlin::test::writeFile;


// The pattern also catches companions such as a "-wal" file, since they keep the damaged file's
// name as a prefix. A folder that does not exist gives an empty list.
QStringList damagedFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("quorlin-damaged-*")}, QDir::Files, QDir::Name);
}

class AppDatabaseTest : public quorlin::test::DataRootFixture {
protected:
    QString databasePath() const { return locations().databaseFile(); }
    QString supportPath() const { return locations().supportDirectory(); }

    // A failed read comes back as -1, which no count can equal, so it cannot pass for an empty
    // table where a test expects 0.
    static qint64 sourceCount(AppDatabase &database)
    {
        return database.dbQueue()
            .read([](SqlConnection &db) {
                return db.queryValue(QStringLiteral("SELECT count(*) FROM source")).toLongLong();
            })
            .valueOr(-1);
    }
};

TEST_F(AppDatabaseTest, FirstLaunchCreatesFoldersAndAFullyMigratedFile)
{
    auto opening = AppDatabase::openDatabaseRecovering(locations());
    ASSERT_NE(opening.database, nullptr);
    EXPECT_TRUE(opening.movedAsideTo.isEmpty());
    EXPECT_FALSE(opening.error.has_value());
    EXPECT_TRUE(QFileInfo(databasePath()).isFile());
    EXPECT_TRUE(QFileInfo(locations().notesDirectory()).isDir());
    // 31 is the number of migrations a finished file has recorded, so adding a migration means
    // raising it here and in the damaged-file test. A failed read falls back to an empty list,
    // whose size 0 fails the comparison.
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(opening.database->dbQueue()).valueOr({}).size(), 31);
    EXPECT_EQ(sourceCount(*opening.database), 0);
}

// Whether the opening made the file decides whether the start-up sweeps may judge the data
// root by its rows: a fresh or recovered file knows none of the files already there.
TEST_F(AppDatabaseTest, TellsWhetherTheOpeningMadeTheFile)
{
    enum class Before { nothing, emptyFile, damagedFile, earlierLaunch };
    const struct {
        const char *name;
        Before before; // what lies at the database's path
        bool newFile;
    } cases[] = {
        {"no file", Before::nothing, true},
        {"an empty file", Before::emptyFile, true},
        {"a damaged file set aside", Before::damagedFile, true},
        {"the file of an earlier launch", Before::earlierLaunch, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the support folder, or the database made by the previous one
        // would turn a later case into an earlier launch.
        QDir(supportPath()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(supportPath()));
        if (c.before == Before::emptyFile)
            writeFile(databasePath(), "");
        else if (c.before == Before::damagedFile)
            writeFile(databasePath(), "not a database");
        else if (c.before == Before::earlierLaunch) {
            // Nothing keeps this first opening: it is a temporary that ends with the statement, so
            // the opening below meets a file that was already created and migrated.
            ASSERT_NE(AppDatabase::openDatabaseRecovering(locations()).database, nullptr);
        }
        auto opening = AppDatabase::openDatabaseRecovering(locations());
        ASSERT_NE(opening.database, nullptr);
        EXPECT_EQ(opening.database->isNewFile(), c.newFile);
    }
}

TEST_F(AppDatabaseTest, DatabaseOfTheOlderFlatLayoutIsMovedIntoSupportAndKept)
{
    const QString legacy = QDir(locations().dataRoot()).filePath(QStringLiteral("quorlin.db"));
    QDir().mkpath(locations().dataRoot());
    ASSERT_TRUE(test::buildLegacyDatabase(legacy, QStringLiteral("v11-source-revision")));
    ASSERT_TRUE(test::runOnFile(legacy, QStringLiteral(
        "INSERT INTO source (id, type, captured_at) VALUES ('old', 'note', '2024-01-01')")));

    auto opened = AppDatabase::openDefault(locations());
    ASSERT_TRUE(opened.ok());
    EXPECT_FALSE(QFileInfo::exists(legacy));
    // One row shows that the old file itself was moved: a fresh database at the new path would
    // count 0.
    EXPECT_EQ(sourceCount(*opened.value()), 1);
}

// A file that is not a database is set aside with whichever companions exist, and a working
// empty database takes its place.
TEST_F(AppDatabaseTest, DamagedFileIsSetAsideWithItsCompanions)
{
    for (const bool withCompanions : {true, false}) {
        SCOPED_TRACE(withCompanions ? "with companions" : "without companions");
        // The first pass leaves a working database and set-aside files behind, which the second
        // must not find, since it lists the folder's damaged files exactly. writeFile is relied on
        // to create the folder again.
        QDir(supportPath()).removeRecursively();
        writeFile(databasePath(), "these are my notes, not a database\n");
        if (withCompanions) {
            writeFile(databasePath() + "-wal", "wal bytes");
            writeFile(databasePath() + "-shm", "shm bytes");
        }

        const QDateTime before = QDateTime::currentDateTimeUtc();
        auto opening = AppDatabase::openDatabaseRecovering(locations());
        ASSERT_NE(opening.database, nullptr);
        // A recovery hands back two things at once: a working database and the error that made it
        // necessary. An error alone therefore does not mean that no database was opened.
        ASSERT_TRUE(opening.error.has_value());
        EXPECT_EQ(opening.error->primaryCode(), SQLITE_NOTADB);
        EXPECT_TRUE(AppDatabase::isDatabaseCorruption(*opening.error));

        const QFileInfo aside(opening.movedAsideTo);
        EXPECT_EQ(aside.absolutePath(), QFileInfo(databasePath()).absolutePath());
        // The name carries the time of the move to the second, and the clock may pass into the
        // next second meanwhile. If before is 05:06:07.900 and the move happens at 05:06:08.100,
        // the name ends in 05-06-08Z.db, which is the name for before plus one second.
        EXPECT_TRUE(aside.fileName() == AppDatabase::damagedFileName(before)
                    || aside.fileName() == AppDatabase::damagedFileName(before.addSecs(1)))
            << aside.fileName().toStdString();
        EXPECT_EQ(readFile(opening.movedAsideTo), "these are my notes, not a database\n");
        if (withCompanions) {
            EXPECT_EQ(readFile(opening.movedAsideTo + "-wal"), "wal bytes");
            // SQLite rebuilds the shared-memory index on opening; it only has to travel along.
            EXPECT_TRUE(QFileInfo::exists(opening.movedAsideTo + "-shm"));
            // A log left at the old path would lie beside the new database under the very name
            // SQLite looks for.
            EXPECT_FALSE(QFileInfo::exists(databasePath() + "-wal"));
        } else {
            EXPECT_EQ(damagedFiles(supportPath()), QStringList{aside.fileName()});
        }

        EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(opening.database->dbQueue()).valueOr({}).size(), 31);
        EXPECT_TRUE(opening.database->dbQueue().write([](SqlConnection &db) {
            db.execute(QStringLiteral("INSERT INTO source (id, type, captured_at) VALUES ('n', 'note', '2025')"));
        }).ok());
    }
}

// The log of a damaged file may hold its newest rows: the failed opening must neither fold it
// into the damaged file nor delete it.
TEST_F(AppDatabaseTest, WriteAheadLogOfADamagedFileIsSetAsideUnchanged)
{
    ASSERT_TRUE(QDir().mkpath(supportPath()));
    {
        auto connection = SqlConnection::open(databasePath());
        ASSERT_TRUE(connection.ok());
        // The order decides what ends up where: the truncating checkpoint puts the table into the
        // main file and empties the log, so the row inserted afterwards exists in the log alone.
        connection.value()->executeScript(QStringLiteral(
            "PRAGMA journal_mode = WAL; CREATE TABLE t (a); PRAGMA wal_checkpoint(TRUNCATE);"
            "INSERT INTO t VALUES ('newest row')"));
        // Leave the log behind, as a crash would.
        sqlite3_db_config(connection.value()->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    // Closing the last connection normally folds the log into the main file and deletes it; the
    // setting above prevents that, so the bytes are still there to be compared later.
    const QByteArray wal = readFile(databasePath() + "-wal");
    ASSERT_FALSE(wal.isEmpty());
    QFile main(databasePath());
    // ReadWrite keeps the existing content, where WriteOnly alone would cut the file to nothing;
    // just the first 100 bytes, the length of SQLite's header, are overwritten.
    ASSERT_TRUE(main.open(QIODevice::ReadWrite));
    main.write(QByteArray(100, '\x5a')); // the header: no longer a database
    main.close();
    const QByteArray damaged = readFile(databasePath());

    auto opening = AppDatabase::openDatabaseRecovering(locations());
    ASSERT_NE(opening.database, nullptr);
    ASSERT_FALSE(opening.movedAsideTo.isEmpty());
    // Both comparisons are byte for byte, so a checkpoint during the failed opening would show.
    EXPECT_EQ(readFile(opening.movedAsideTo), damaged);
    EXPECT_EQ(readFile(opening.movedAsideTo + "-wal"), wal);
}

TEST_F(AppDatabaseTest, DamagedFileAtAnotherPathIsRecoveredThere)
{
    QTemporaryDir other;
    const QString path = QDir(other.path()).filePath(QStringLiteral("elsewhere.db"));
    writeFile(path, QByteArray(8192, 'x'));
    auto opening = AppDatabase::openDatabaseRecovering(path);
    ASSERT_NE(opening.database, nullptr);
    EXPECT_TRUE(opening.movedAsideTo.startsWith(other.path() + "/quorlin-damaged-"));
    EXPECT_EQ(opening.database->dbQueue().path(), path);
    // The default location was not touched.
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
}

// Failures that are not damage leave every file where it is and give no database.
TEST_F(AppDatabaseTest, FailureThatIsNotDamageMovesNothing)
{
    struct Case {
        const char *name;
        // Gets the database's path. Writing a file below that path turns the path itself into a
        // folder; writing one at its parent puts a plain file where the support folder belongs.
        std::function<void(const QString &)> arrange;
    };
    const Case cases[] = {
        {"a folder where the file should be",
         [](const QString &path) { writeFile(path + "/inside", "kept"); }},
        {"a file where the support folder should be",
         [](const QString &path) { writeFile(QFileInfo(path).absolutePath(), "plain file"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left a folder or a plain file at the support path. The first
        // call clears a folder, the second a plain file.
        QDir(supportPath()).removeRecursively();
        QFile::remove(supportPath());
        c.arrange(databasePath());

        auto opening = AppDatabase::openDatabaseRecovering(locations());
        EXPECT_EQ(opening.database, nullptr);
        EXPECT_TRUE(opening.movedAsideTo.isEmpty());
        ASSERT_TRUE(opening.error.has_value());
        EXPECT_FALSE(AppDatabase::isDatabaseCorruption(*opening.error));
        EXPECT_FALSE(opening.error->description().isEmpty());
        if (QFileInfo(supportPath()).isDir()) {
            EXPECT_TRUE(damagedFiles(supportPath()).isEmpty());
            EXPECT_EQ(readFile(databasePath() + "/inside"), "kept");
        }
    }
    // Holds because the plain-file case runs last; a case added after it would clear its file
    // away.
    EXPECT_EQ(readFile(supportPath()), "plain file");
}

TEST_F(AppDatabaseTest, UnwritableSupportFolderIsNotMistakenForDamage)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the super-user";
    ASSERT_TRUE(QDir().mkpath(supportPath()));
    // Reading and entering stay allowed, so the folder can be searched but no file can be created
    // in it.
    QFile::setPermissions(supportPath(), QFile::ReadOwner | QFile::ExeOwner);
    auto opening = AppDatabase::openDatabaseRecovering(locations());
    // Restored before the first assertion: a failing ASSERT leaves the test at once and would
    // leave behind a folder that cannot be emptied.
    QFile::setPermissions(supportPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(opening.database, nullptr);
    EXPECT_TRUE(opening.movedAsideTo.isEmpty());
    ASSERT_TRUE(opening.error.has_value());
    EXPECT_FALSE(AppDatabase::isDatabaseCorruption(*opening.error));
    EXPECT_TRUE(QDir(supportPath()).isEmpty());
}

// A migrated file that can only be read opens without a word, and every later write would
// fail: it counts as a database that cannot be opened, and stays as it is.
TEST_F(AppDatabaseTest, ReadOnlyFileCountsAsNotOpened)
{
    struct Case {
        const char *name;
        // The returned object is held until the end of the loop's pass, so it covers the opening.
        // Null means that the file mode alone does the work.
        std::function<std::unique_ptr<quorlin::test::ReadOnlyDatabaseFiles>(const QString &)> makeReadOnly;
    };
    const Case cases[] = {
        {"mode 0444",
         [](const QString &path) {
             QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
             return nullptr;
         }},
        // The same as SQLite sees it where the mode binds nobody (tests running as root).
        {"opened for reading only",
         [](const QString &path) { return std::make_unique<quorlin::test::ReadOnlyDatabaseFiles>(path); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The mode case leaves the file at 0444, so its write permission is given back before the
        // folder is cleared. On the first pass there is no file yet and the failed call is
        // ignored.
        QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
        QDir(supportPath()).removeRecursively();
        {
            // The block ends the writable database before the bytes are taken as the reference and
            // the file turns read-only.
            auto opened = AppDatabase::openDefault(locations());
            ASSERT_TRUE(opened.ok());
            ASSERT_TRUE(opened.value()->dbQueue().write([](SqlConnection &db) {
                db.execute(QStringLiteral("INSERT INTO source (id, type, captured_at) VALUES ('kept', 'note', '2024-01-01')"));
            }).ok());
        }
        const QByteArray before = readFile(databasePath());
        const auto readOnly = c.makeReadOnly(databasePath());
        // Null marks the mode case. Run as root, the file would still be writable and the opening
        // would succeed, so just the second case counts there.
        if (!readOnly && geteuid() == 0)
            continue; // file modes do not bind the super-user

        auto opening = AppDatabase::openDatabaseRecovering(databasePath());
        EXPECT_EQ(opening.database, nullptr);
        EXPECT_TRUE(opening.movedAsideTo.isEmpty());
        ASSERT_TRUE(opening.error.has_value());
        EXPECT_EQ(opening.error->primaryCode(), SQLITE_READONLY);
        EXPECT_FALSE(AppDatabase::isDatabaseCorruption(*opening.error));
        EXPECT_EQ(readFile(databasePath()), before);
        EXPECT_TRUE(damagedFiles(supportPath()).isEmpty());
    }
    QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(AppDatabaseTest, MigrationFailingHalfWayKeepsTheFileInPlace)
{
    ASSERT_TRUE(QDir().mkpath(supportPath()));
    ASSERT_TRUE(test::buildLegacyDatabase(databasePath(), QStringLiteral("v13-wiki-markdown-reason")));
    // The column added by hand gets in the way of the next migration, which makes the opening fail
    // on a file that is not damaged.
    ASSERT_TRUE(test::runOnFile(databasePath(), QStringLiteral(
        "ALTER TABLE wiki ADD COLUMN markdown_version INTEGER;"
        "INSERT INTO source (id, type, captured_at) VALUES ('kept', 'note', '2024-01-01');")));

    auto opening = AppDatabase::openDatabaseRecovering(locations());
    EXPECT_EQ(opening.database, nullptr);
    EXPECT_TRUE(opening.movedAsideTo.isEmpty());
    ASSERT_TRUE(opening.error.has_value());
    EXPECT_FALSE(AppDatabase::isDatabaseCorruption(*opening.error));
    EXPECT_TRUE(damagedFiles(supportPath()).isEmpty());

    auto reopened = AppDatabase::open(databasePath());
    ASSERT_FALSE(reopened.ok()); // the same migration fails again: nothing was half-applied
    // A bare connection runs no migrations, so the count shows what the two failed attempts left
    // behind: 13 identifiers, up to the migration the file was built with.
    auto connection = SqlConnection::open(databasePath());
    ASSERT_TRUE(connection.ok());
    DatabaseQueue queue(std::move(connection).value());
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(queue).valueOr({}).size(), 13);
}

TEST(AppDatabaseNames, DamagedFileNameIsUtcWithoutColons)
{
    // Colons give way to hyphens; some file systems, such as those of Windows, refuse them in
    // names. In the second check the offset is 9 * 3600 = 32400 seconds, so 14:06:07 local time is
    // 05:06:07 UTC and both checks expect the same name.
    EXPECT_EQ(AppDatabase::damagedFileName(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC)),
              "quorlin-damaged-2025-03-04T05-06-07Z.db");
    // Local times are written in UTC too.
    EXPECT_EQ(AppDatabase::damagedFileName(
                  QDateTime(QDate(2025, 3, 4), QTime(14, 6, 7), QTimeZone(9 * 3600))),
              "quorlin-damaged-2025-03-04T05-06-07Z.db");
}

TEST(AppDatabaseNames, OnlyCorruptAndNotADatabaseCountAsCorruption)
{
    struct Case {
        int code;
        bool corruption;
    };
    // Extended codes carry their primary code in the low byte. SQLITE_CORRUPT_VTAB is 267, and 267
    // & 255 = 11 is SQLITE_CORRUPT, so it counts; SQLITE_CONSTRAINT_FOREIGNKEY is 787, and 787 &
    // 255 = 19 is SQLITE_CONSTRAINT, so it does not.
    for (const Case c : {Case{SQLITE_CORRUPT, true}, Case{SQLITE_NOTADB, true},
                         Case{SQLITE_CORRUPT_VTAB, true}, Case{SQLITE_CANTOPEN, false},
                         Case{SQLITE_READONLY, false}, Case{SQLITE_FULL, false},
                         Case{SQLITE_CONSTRAINT_FOREIGNKEY, false}, Case{0, false}}) {
        EXPECT_EQ(AppDatabase::isDatabaseCorruption(DatabaseError(c.code, QStringLiteral("x"))), c.corruption)
            << c.code;
    }
    // An error of another type has no SQLite code to look at, so the answer has to be no, whatever
    // its text says.
    struct OtherError : QuorlinError {
        QString description() const override { return QStringLiteral("다른 오류"); }
    };
    EXPECT_FALSE(AppDatabase::isDatabaseCorruption(OtherError()));
}

class EraseTest : public AppDatabaseTest {
protected:
    // Puts the models folder inside a folder that is to be erased, so the erasure has to step
    // around it. Call it before reading the models path, since it replaces the locations.
    void placeModelsInSupport()
    {
        setLocations(DataLocations(locations().dataRoot(), supportPath(), supportPath() + "/Models"));
    }
};

TEST_F(EraseTest, EmptiesDataRootAndSupportButKeepsModelsAndTheFoldersThemselves)
{
    placeModelsInSupport();
    auto opened = AppDatabase::openDefault(locations());
    ASSERT_TRUE(opened.ok());
    writeFile(locations().notesDirectory() + "/Work/Meeting.md", "# 회의");
    writeFile(locations().dataRoot() + "/.hidden", "h");
    writeFile(supportPath() + "/session.json", "{}");
    writeFile(locations().modelsDirectory() + "/model.pt", "weights");
    // Starts with the same letters as Models, so matching by plain text prefix would keep it.
    writeFile(supportPath() + "/ModelsBackup/old.pt", "old weights");
    // A link to a folder outside: the link goes, what it points to stays.
    QTemporaryDir outside;
    writeFile(outside.path() + "/precious.txt", "keep");
    ASSERT_TRUE(QFile::link(outside.path(), locations().dataRoot() + "/linked"));
    platform::Settings::setValue(QStringLiteral("appearanceMode"), QStringLiteral("dark"));

    // The returned list names what could not be removed, so an empty one means success.
    EXPECT_TRUE(AppDatabase::eraseAllLocalData(locations(), opened.value().get()).isEmpty());

    EXPECT_TRUE(QFileInfo(locations().dataRoot()).isDir());
    // Hidden and System are needed for the check to mean anything: without them .hidden or a link
    // left dangling would not be listed.
    EXPECT_TRUE(QDir(locations().dataRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                        QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(QDir(supportPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Models"});
    EXPECT_EQ(readFile(locations().modelsDirectory() + "/model.pt"), "weights");
    EXPECT_EQ(readFile(outside.path() + "/precious.txt"), "keep");
    EXPECT_FALSE(platform::Settings::contains(QStringLiteral("appearanceMode")));
}

// Nothing can write the database back after the erasure: writers are stopped (newest first)
// while the queue is still open, then the connection is closed.
TEST_F(EraseTest, StopsWritersAndClosesTheDatabaseBeforeRemovingFiles)
{
    auto opened = AppDatabase::openDefault(locations());
    ASSERT_TRUE(opened.ok());
    AppDatabase &database = *opened.value();
    QStringList stops;
    // The checks sit inside the hooks because the state they look at, an open queue and an
    // existing file, is gone once the erasure returns.
    database.addStopHook([&] {
        stops << QStringLiteral("first");
        EXPECT_TRUE(database.dbQueue().isOpen());
    });
    database.addStopHook([&] {
        stops << QStringLiteral("second");
        EXPECT_TRUE(QFileInfo::exists(databasePath()));
    });

    EXPECT_TRUE(AppDatabase::eraseAllLocalData(locations(), &database).isEmpty());

    EXPECT_EQ(stops, (QStringList{"second", "first"}));
    EXPECT_FALSE(database.dbQueue().isOpen());
    // A writer that missed the stop gets a failed result from the closed queue, and the file must
    // not come back because of it.
    const auto late = database.dbQueue().write([](SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO source (id, type, captured_at) VALUES ('late', 'note', '2025')"));
    });
    EXPECT_FALSE(late.ok());
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
    EXPECT_TRUE(QDir(supportPath()).isEmpty());
}

TEST_F(EraseTest, RemovesTheSessionAndAIKeyButNotTheSignInVerifier)
{
    using namespace platform::credentials;
    // The first save doubles as a probe for the Secret Service. Once it has worked, a later save
    // that fails is a real failure, hence the ASSERT below.
    if (!platform::saveCredential(QStringLiteral("session"), sessionAccount))
        GTEST_SKIP() << "no Secret Service in this session";
    ASSERT_TRUE(platform::saveCredential(QStringLiteral("sk-test"), openAIKeyAccount));
    ASSERT_TRUE(platform::saveCredential(QStringLiteral("verifier"), pkceVerifierAccount));

    EXPECT_TRUE(AppDatabase::eraseAllLocalData(locations(), nullptr).isEmpty());

    EXPECT_FALSE(platform::readCredential(sessionAccount).has_value());
    EXPECT_FALSE(platform::readCredential(openAIKeyAccount).has_value());
    EXPECT_EQ(platform::readCredential(pkceVerifierAccount), QStringLiteral("verifier"));
    platform::deleteCredential(pkceVerifierAccount);
}

// The models folder is matched by whole path components: a sibling whose name only starts
// with its name goes, an entry that holds it stays whole.
TEST_F(EraseTest, KeepsTheModelsFolderByPathComponents)
{
    // The models folder lies two levels down, so the entry met directly in the support folder is
    // its parent Cache, not the folder itself.
    setLocations(DataLocations(locations().dataRoot(), supportPath(), supportPath() + "/Cache/Models"));
    writeFile(supportPath() + "/Cache/Models/model.pt", "weights");
    writeFile(supportPath() + "/Cache/Models/Old/x.pt", "x");
    writeFile(supportPath() + "/Cache/notes.tmp", "t");
    // CacheOld shares its first letters with Cache but does not hold the models folder, so it
    // goes.
    writeFile(supportPath() + "/CacheOld/a.txt", "a");
    writeFile(supportPath() + "/Cache/ModelsOld/b.pt", "b");

    EXPECT_TRUE(AppDatabase::eraseAllLocalData(locations(), nullptr).isEmpty());

    EXPECT_EQ(QDir(supportPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Cache"});
    EXPECT_EQ(readFile(supportPath() + "/Cache/Models/model.pt"), "weights");
    EXPECT_EQ(readFile(supportPath() + "/Cache/Models/Old/x.pt"), "x");
}

// What could not be removed is named with its path, not reported as erased.
TEST_F(EraseTest, ListsTheEntriesThatCouldNotBeRemoved)
{
    writeFile(locations().dataRoot() + "/Locked/inside.md", "x");
    writeFile(locations().dataRoot() + "/free.md", "y");
    const QString locked = locations().dataRoot() + "/Locked";
    const QString inside = locked + "/inside.md";
    // File modes do not bind the super-user; an immutable file does.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        // A non-zero result covers a file system without the immutable flag as well as a missing
        // chattr program.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), inside}) != 0)
            GTEST_SKIP() << "no immutable files here";
    } else {
        ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    }
    quorlin::test::LogCapture log;

    const QStringList failed = AppDatabase::eraseAllLocalData(locations(), nullptr);

    // The protection is lifted right after the call, since it would keep anything else, the test's
    // clean-up included, from removing Locked.
    if (asRoot)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), inside});
    else
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The failure is reported as the entry directly in the data root, not as the file inside it.
    EXPECT_EQ(failed, QStringList{QDir::cleanPath(locked)});
    // One entry that resists must not stop the others from being removed.
    EXPECT_FALSE(QFileInfo::exists(locations().dataRoot() + "/free.md"));
    EXPECT_EQ(log.count(QStringLiteral("All local data erased")), 0);
}

} // namespace
} // namespace quorlin::storage
