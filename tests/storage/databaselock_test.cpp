// Another program holding the database file (a backup tool, a database browser, the sqlite3
// shell) costs the user nothing: every statement waits for its lock a few seconds, readers never
// keep a write from committing, and a lock held longer is told as a lock, never as a full disk.

#include "platform/workpriority.h"
#include "storage/appdatabase.h"
#include "storage/markdownfiles.h"
#include "storage/source.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "storage/storageerror.h"
#include "support/datarootfixture.h"
#include "support/heldlock.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUuid>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace quorlin::storage {
namespace {

using namespace std::chrono_literals;
using quorlin::test::HeldLock;

// What a lock that outlasts the wait looks like to the user.
const QString lockedText =
    QStringLiteral("다른 프로그램이 데이터베이스를 쓰고 있어요. 잠시 후 다시 시도해 주세요.");
const QString noSpaceText = QStringLiteral("저장하지 못했어요. 저장 공간을 확인해 주세요.");

// The wait every connection opened from now on gets, restored afterwards.
class ScopedLockWait {
public:
    explicit ScopedLockWait(std::chrono::milliseconds wait) { SqlConnection::setLockWait(wait); }
    ~ScopedLockWait() { SqlConnection::setLockWait(SqlConnection::defaultLockWait); }
};

Source quickMemo(const QString &title)
{
    Source source;
    source.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    source.type = SourceType::note;
    source.title = title;
    source.content = title;
    source.capturedAt = QDateTime::currentDateTimeUtc();
    source.createdAt = source.capturedAt;
    return source;
}

QString journalMode(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
    QString mode;
    if (sqlite3_step(statement) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return mode;
}

class DatabaseLockTest : public quorlin::test::DataRootFixture {
protected:
    QString databasePath() const { return locations().databaseFile(); }

    // A migrated database, closed again, left in the rollback-journal mode older versions used.
    void makeRollbackJournalDatabase()
    {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(databasePath() + QLatin1String(suffix));
        {
            auto opening = AppDatabase::openDatabaseRecovering(locations());
            ASSERT_NE(opening.database, nullptr);
            ASSERT_TRUE(opening.database->dbQueue().write([](SqlConnection &db) { quickMemo(QStringLiteral("앞")).save(db); }).ok());
        }
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close_v2(db);
        ASSERT_EQ(journalMode(databasePath()), QStringLiteral("delete"));
    }

    static qint64 memoCount(AppDatabase &database)
    {
        return database.dbQueue()
            .read([](SqlConnection &db) { return db.queryValue(QStringLiteral("SELECT count(*) FROM source")).toLongLong(); })
            .valueOr(-1);
    }
};

TEST_F(DatabaseLockTest, NewAndOlderDatabasesOpenWithWriteAheadLogging)
{
    {
        auto opening = AppDatabase::openDatabaseRecovering(locations());
        ASSERT_NE(opening.database, nullptr);
        EXPECT_EQ(journalMode(databasePath()), QStringLiteral("wal"));
    }
    makeRollbackJournalDatabase();
    auto opening = AppDatabase::openDatabaseRecovering(locations());
    ASSERT_NE(opening.database, nullptr);
    EXPECT_EQ(journalMode(databasePath()), QStringLiteral("wal"));
    EXPECT_EQ(memoCount(*opening.database), 1);
}

// A backup tool copies quorlin.db alone once the program has quit: closing folds the log into
// the file, so the copy holds every saved memo.
TEST_F(DatabaseLockTest, AClosedDatabaseFileHoldsEverySaveWithoutItsCompanions)
{
    {
        auto opening = AppDatabase::openDatabaseRecovering(locations());
        ASSERT_NE(opening.database, nullptr);
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(opening.database->dbQueue().write([&](SqlConnection &db) { quickMemo(QString::number(i)).save(db); }).ok());
        opening.database->close();
    }
    EXPECT_FALSE(QFileInfo::exists(databasePath() + "-wal"));
    const QString copy = QDir(tempPath()).filePath(QStringLiteral("backup.db"));
    ASSERT_TRUE(QFile::copy(databasePath(), copy));
    auto reopened = AppDatabase::open(copy);
    ASSERT_TRUE(reopened.ok());
    EXPECT_EQ(memoCount(*reopened.value()), 20);
}

// The opening of a file another program holds: released within the wait it opens; held longer
// it fails as a lock, with nothing moved or changed.
TEST_F(DatabaseLockTest, OpeningWaitsForAnotherProgramsLockAndTellsALongOne)
{
    for (const HeldLock::Kind kind : {HeldLock::Kind::read, HeldLock::Kind::write}) {
        for (const bool heldPastTheWait : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (kind == HeldLock::Kind::read ? "read" : "write")
                                              << (heldPastTheWait ? ", held past the wait" : ", let go"));
            makeRollbackJournalDatabase();
            const QByteArray before = quorlin::test::readFile(databasePath());
            const ScopedLockWait wait(heldPastTheWait ? 200ms : SqlConnection::defaultLockWait);
            HeldLock lock(databasePath(), kind);
            ASSERT_TRUE(lock.isHeld()) << lock.error().toStdString();
            if (!heldPastTheWait)
                lock.releaseAfter(500ms);

            auto opening = AppDatabase::openDatabaseRecovering(locations());
            if (!heldPastTheWait) {
                ASSERT_NE(opening.database, nullptr);
                EXPECT_EQ(memoCount(*opening.database), 1);
                continue;
            }
            EXPECT_EQ(opening.database, nullptr);
            ASSERT_TRUE(opening.error.has_value());
            EXPECT_TRUE(opening.error->isLocked()) << opening.error->message().toStdString();
            EXPECT_EQ(opening.error->description(), lockedText);
            EXPECT_TRUE(opening.movedAsideTo.isEmpty());
            lock.release();
            EXPECT_EQ(quorlin::test::readFile(databasePath()), before);
            EXPECT_EQ(QDir(locations().supportDirectory()).entryList({QStringLiteral("quorlin-damaged-*")}),
                      QStringList());
            EXPECT_EQ(journalMode(databasePath()), QStringLiteral("delete"));
        }
    }
}

// A save while another program reads never waits (the log keeps the reader's view); one while
// it writes waits for it; a write held past the wait fails as a lock, and the same save
// succeeds once the other program lets go.
TEST_F(DatabaseLockTest, ASaveWaitsForAnotherWriterAndNeverForAReader)
{
    struct Case {
        HeldLock::Kind kind;
        bool heldPastTheWait;
        bool saved;
    } cases[] = {
        {HeldLock::Kind::read, false, true},
        {HeldLock::Kind::read, true, true},
        {HeldLock::Kind::write, false, true},
        {HeldLock::Kind::write, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.kind == HeldLock::Kind::read ? "read" : "write")
                                          << (c.heldPastTheWait ? ", held past the wait" : ", let go"));
        const ScopedLockWait wait(c.heldPastTheWait ? 200ms : SqlConnection::defaultLockWait);
        auto opening = AppDatabase::openDatabaseRecovering(locations());
        ASSERT_NE(opening.database, nullptr);
        const qint64 before = memoCount(*opening.database);
        const Source memo = quickMemo(QStringLiteral("저장"));
        {
            HeldLock lock(databasePath(), c.kind);
            ASSERT_TRUE(lock.isHeld()) << lock.error().toStdString();
            if (!c.heldPastTheWait)
                lock.releaseAfter(500ms);
            const auto saved = opening.database->dbQueue().write([&](SqlConnection &db) { memo.save(db); });
            EXPECT_EQ(saved.ok(), c.saved);
            if (!saved) {
                EXPECT_TRUE(saved.error().isLocked());
                EXPECT_FALSE(saved.error().isFull());
                EXPECT_EQ(saved.error().description(), lockedText);
            }
        }
        if (!c.saved) {
            EXPECT_EQ(memoCount(*opening.database), before);
            ASSERT_TRUE(opening.database->dbQueue().write([&](SqlConnection &db) { memo.save(db); }).ok());
        }
        EXPECT_EQ(memoCount(*opening.database), before + 1);
    }
}

// A thread with a deadline (the quit's last saves) waits for another program's lock only until
// then, while the same write without one waits the connection's few seconds and gets through;
// once the deadline is gone the connection waits as before.
TEST_F(DatabaseLockTest, ADeadlineShortensOnlyItsOwnThreadsWait)
{
    auto opening = AppDatabase::openDatabaseRecovering(locations());
    ASSERT_NE(opening.database, nullptr);
    DatabaseQueue &queue = opening.database->dbQueue();
    const qint64 before = memoCount(*opening.database);
    const Source late = quickMemo(QStringLiteral("마감 뒤"));
    const Source waited = quickMemo(QStringLiteral("기다린 저장"));
    {
        HeldLock lock(databasePath(), HeldLock::Kind::write);
        ASSERT_TRUE(lock.isHeld()) << lock.error().toStdString();
        // Let go well within the connection's wait, long after the deadline.
        lock.releaseAfter(2s);
        {
            const DatabaseQueue::LockWaitDeadline deadline(std::chrono::steady_clock::now() + 50ms);
            const auto saved = queue.write([&](SqlConnection &db) { late.save(db); });
            ASSERT_FALSE(saved.ok());
            EXPECT_TRUE(saved.error().isLocked());
        }
        EXPECT_TRUE(queue.write([&](SqlConnection &db) { waited.save(db); }).ok());
    }
    EXPECT_EQ(memoCount(*opening.database), before + 1);
    const DatabaseQueue::LockWaitDeadline passed(std::chrono::steady_clock::now());
    EXPECT_TRUE(queue.write([&](SqlConnection &db) { late.save(db); }).ok()) << "no lock, no wait needed";
}

// A quit ends every wait for another program's lock by the end it sets: a save on another thread
// that has the connection's whole wait before it gives up then, still refused as locked, and so
// do the waits asked for after the quit. Before, such a save held the quit for its whole wait.
TEST_F(DatabaseLockTest, AQuitEndsTheLockWaitsUnderWay)
{
    // Far longer than the test's patience: only the quit's end can end this wait.
    const ScopedLockWait wait(10min);
    auto opening = AppDatabase::openDatabaseRecovering(locations());
    ASSERT_NE(opening.database, nullptr);
    DatabaseQueue &queue = opening.database->dbQueue();
    const qint64 before = memoCount(*opening.database);
    const Source memo = quickMemo(QStringLiteral("종료 중 저장"));
    std::promise<Result<void, DatabaseError>> outcome;
    std::future<Result<void, DatabaseError>> saved = outcome.get_future();
    {
        HeldLock lock(databasePath(), HeldLock::Kind::write);
        ASSERT_TRUE(lock.isHeld()) << lock.error().toStdString();
        std::thread saving([&] { outcome.set_value(queue.write([&](SqlConnection &db) { memo.save(db); })); });
        SqlConnection::endLockWaitsBy(std::chrono::steady_clock::now() + 100ms);
        // The other tests of this program wait as before, whatever this one finds.
        const auto lift = qScopeGuard([] { SqlConnection::endLockWaitsBy(std::nullopt); });
        const bool ended = saved.wait_for(60s) == std::future_status::ready;
        // Let go before the join, so that a wait the quit did not end still ends.
        lock.release();
        saving.join();
        ASSERT_TRUE(ended) << "the save kept waiting for the lock after the quit";
        const Result<void, DatabaseError> result = saved.get();
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(result.error().isLocked());
        EXPECT_EQ(memoCount(*opening.database), before);

        HeldLock again(databasePath(), HeldLock::Kind::write);
        ASSERT_TRUE(again.isHeld()) << again.error().toStdString();
        const auto later = queue.write([&](SqlConnection &db) { memo.save(db); });
        ASSERT_FALSE(later.ok());
        EXPECT_TRUE(later.error().isLocked());
    }
    EXPECT_TRUE(queue.write([&](SqlConnection &db) { memo.save(db); }).ok());
    EXPECT_EQ(memoCount(*opening.database), before + 1);
}

// A user's save waits behind the write that meets another program's lock, never behind the
// background writes queued after it: each of those may wait the connection's seconds again.
TEST_F(DatabaseLockTest, AUsersSaveGoesBeforeQueuedBackgroundWrites)
{
    using platform::WorkPriority;
    // The write that meets the lock must still be waiting when the last writer queues, however
    // slowly a loaded machine starts their threads; the test ends the lock itself.
    const ScopedLockWait wait(10min);
    auto opening = AppDatabase::openDatabaseRecovering(locations());
    ASSERT_NE(opening.database, nullptr);
    DatabaseQueue &queue = opening.database->dbQueue();
    std::mutex stepsMutex;
    QStringList steps;
    std::vector<std::thread> writers;
    const auto untilWaiting = [&queue](int calls) {
        const auto limit = std::chrono::steady_clock::now() + 30s;
        while (queue.waitingCalls() < calls && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        return queue.waitingCalls() >= calls;
    };
    {
        HeldLock lock(databasePath(), HeldLock::Kind::write);
        ASSERT_TRUE(lock.isHeld()) << lock.error().toStdString();
        struct Writer {
            const char *name;
            WorkPriority priority;
        };
        // Asked for one at a time, in this order: the first meets the lock and holds the queue.
        const Writer asked[] = {{"background 1", WorkPriority::background},
                                {"background 2", WorkPriority::background},
                                {"background 3", WorkPriority::background},
                                {"user save", WorkPriority::interactive}};
        int waiting = -1;
        for (const Writer &writer : asked) {
            writers.emplace_back([&, writer] {
                const platform::WorkPriorityScope scope(writer.priority);
                const Source memo = quickMemo(QString::fromUtf8(writer.name));
                const auto saved = queue.write([&](SqlConnection &db) {
                    memo.save(db);
                    const std::lock_guard guard(stepsMutex);
                    steps << QString::fromUtf8(writer.name);
                });
                EXPECT_TRUE(saved.ok()) << writer.name;
            });
            // One of them holds the queue while it waits for the file; the others wait for it.
            ASSERT_TRUE(untilWaiting(++waiting));
        }
        // The first writer is inside the connection's wait (it holds the queue) before the lock goes.
        lock.release();
    }
    for (std::thread &writer : writers)
        writer.join();
    // Whichever background write met the lock first ends first; the user's save comes next.
    ASSERT_EQ(steps.size(), 4);
    EXPECT_EQ(steps[1], QStringLiteral("user save")) << steps.join(QStringLiteral(", ")).toStdString();
}

// Every storage failure the user can meet is told in Korean: a lock as a lock, a full disk
// (SQLite's or a file's) with the import's storage wording; SQLite's English never shows.
TEST_F(DatabaseLockTest, StorageFailuresAreToldInKorean)
{
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    errno = 0;
    ASSERT_EQ(full.write(QByteArray(16, 'x')), -1);
    const StorageError fullFile = StorageError::fileWriteFailure(full.fileName(), full, errno);

    auto opening = AppDatabase::openDatabaseRecovering(locations());
    ASSERT_NE(opening.database, nullptr);
    // A disk with no room left, as SQLite meets it: the file may not grow by a page.
    const auto filled = opening.database->dbQueue().write([](SqlConnection &db) {
        db.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(db.queryValue(QStringLiteral("PRAGMA page_count")).toLongLong()));
        Source big = quickMemo(QStringLiteral("큰 메모"));
        big.content = QString(200000, QLatin1Char('x'));
        big.save(db);
    });
    ASSERT_FALSE(filled.ok());

    struct Case {
        const char *name;
        QString shown;
        bool noSpace;
        QString expected;
    } cases[] = {
        {"SQLITE_FULL from a real write", filled.error().description(), true, noSpaceText},
        {"SQLITE_FULL", DatabaseError(SQLITE_FULL, QStringLiteral("database or disk is full")).description(), true, noSpaceText},
        {"SQLITE_BUSY", DatabaseError(SQLITE_BUSY, QStringLiteral("database is locked")).description(), false, lockedText},
        {"SQLITE_BUSY_SNAPSHOT", DatabaseError(SQLITE_BUSY_SNAPSHOT, QStringLiteral("database is locked")).description(), false, lockedText},
        {"SQLITE_LOCKED", DatabaseError(SQLITE_LOCKED, QStringLiteral("database table is locked")).description(), false, lockedText},
        {"a row write on a full disk", StorageError(DatabaseError(SQLITE_FULL, QStringLiteral("database or disk is full"))).description(), true, noSpaceText},
        {"a row write while locked", StorageError(DatabaseError(SQLITE_BUSY, QStringLiteral("database is locked"))).description(), false, lockedText},
        {"ENOSPC on a file", fullFile.description(), true, noSpaceText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shown, c.expected);
        EXPECT_FALSE(c.shown.contains(QStringLiteral("database"))) << c.shown.toStdString();
    }
    EXPECT_TRUE(fullFile.isNoSpace());
    EXPECT_TRUE(StorageError(DatabaseError(SQLITE_FULL, QString())).isNoSpace());
    EXPECT_FALSE(StorageError(DatabaseError(SQLITE_BUSY, QString())).isNoSpace());
    EXPECT_FALSE(StorageError::file(QStringLiteral("a.md"), QStringLiteral("Permission denied")).isNoSpace());
}

} // namespace
} // namespace quorlin::storage
