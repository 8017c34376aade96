#include "storage/databasequeue.h"
#include "storage/guithreadstorage.h"
#include "support/eventpolls.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorlin::storage {
namespace {

class DatabaseQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        auto connection = SqlConnection::open(QDir(m_dir.path()).filePath(QStringLiteral("t.db")));
        ASSERT_TRUE(connection.ok());
        m_queue = std::make_unique<DatabaseQueue>(std::move(connection).value());
        ASSERT_TRUE(m_queue->write([](SqlConnection &db) {
            db.executeScript(QStringLiteral("CREATE TABLE item (id TEXT PRIMARY KEY, n INTEGER, "
                                            "f REAL, b BLOB, t TEXT)"));
        }).ok());
    }

    qint64 count()
    {
        return m_queue->read([](SqlConnection &db) {
            return db.queryValue(QStringLiteral("SELECT count(*) FROM item")).toLongLong();
        }).valueOr(-1);
    }

    // Holds the calling thread until done() holds (true) or the test's patience runs out (false).
    static bool untilHolds(const std::function<bool()> &done)
    {
        const QDeadlineTimer deadline(quorlin::test::patience);
        while (!done() && !deadline.hasExpired())
            std::this_thread::yield();
        return done();
    }

    // Until that many calls wait for the queue.
    bool untilCallsWait(int waiting) const
    {
        return untilHolds([&] { return m_queue->waitingCalls() >= waiting; });
    }

    // What the calls did, in the order they did it, from any thread.
    void note(const QString &step)
    {
        const std::lock_guard lock(m_stepsMutex);
        m_steps.append(step);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseQueue> m_queue;
    std::mutex m_stepsMutex;
    QStringList m_steps;
};

TEST_F(DatabaseQueueTest, ValuesRoundTripByType)
{
    const QByteArray blob("\x00\x01\xff", 3);
    ASSERT_TRUE(m_queue->write([&](SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO item VALUES (?, ?, ?, ?, ?)"),
                   {QStringLiteral("가"), true, 2.5, blob, QVariant()});
    }).ok());
    auto row = m_queue->read([](SqlConnection &db) {
        return db.queryOne(QStringLiteral("SELECT * FROM item WHERE id = ?"), {QStringLiteral("가")});
    });
    ASSERT_TRUE(row.ok());
    ASSERT_TRUE(row.value().has_value());
    const QVariantMap &values = *row.value();
    EXPECT_EQ(values.value(QStringLiteral("n")).toLongLong(), 1);
    EXPECT_DOUBLE_EQ(values.value(QStringLiteral("f")).toDouble(), 2.5);
    EXPECT_EQ(values.value(QStringLiteral("b")).toByteArray(), blob);
    EXPECT_TRUE(values.value(QStringLiteral("t")).isNull());
}

TEST_F(DatabaseQueueTest, FailedWriteRollsBackEverything)
{
    auto result = m_queue->write([](SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO item (id) VALUES ('a')"));
        db.execute(QStringLiteral("INSERT INTO item (id) VALUES ('a')")); // unique violation
    });
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().isConstraint());
    EXPECT_EQ(count(), 0);
}

TEST_F(DatabaseQueueTest, OtherExceptionsRollBackAndPropagate)
{
    EXPECT_THROW(m_queue->write([](SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO item (id) VALUES ('a')"));
        throw std::runtime_error("abort");
    }),
                 std::runtime_error);
    EXPECT_EQ(count(), 0);
    // The queue is usable afterwards: no transaction was left open.
    EXPECT_TRUE(m_queue->write([](SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO item (id) VALUES ('b')"));
    }).ok());
    EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseQueueTest, ParametersNeverBecomeSql)
{
    const QString hostile = QStringLiteral("x'); DROP TABLE item; --");
    ASSERT_TRUE(m_queue->write([&](SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {hostile});
    }).ok());
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(SqlConnection::quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
}

TEST_F(DatabaseQueueTest, WritesFromManyThreadsAreSerialised)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i) {
                auto ok = m_queue->write([&](SqlConnection &db) {
                    db.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"),
                               {QStringLiteral("%1-%2").arg(t).arg(i)});
                });
                EXPECT_TRUE(ok.ok());
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(count(), 200);
}

TEST_F(DatabaseQueueTest, ClosedQueueRefusesCalls)
{
    m_queue->close();
    EXPECT_FALSE(m_queue->isOpen());
    auto result = m_queue->write([](SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO item (id) VALUES ('a')"));
    });
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().isClosed());
    EXPECT_FALSE(result.error().isNotFound());
    EXPECT_EQ(result.error().code(), 0);
    const auto read = m_queue->read([](SqlConnection &) { return 1; });
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().isClosed());
}

// A queue over a file read as it stands, with a way to open it for writing that works once
// room is made (roomMade), counting how often it is asked and whether two asks overlapped.
class ReopeningQueueTest : public DatabaseQueueTest {
protected:
    void SetUp() override
    {
        DatabaseQueueTest::SetUp();
        ASSERT_TRUE(insert(QStringLiteral("a")).ok());
        m_queue.reset();
        auto readOnly = SqlConnection::openForReading(QUrl::fromLocalFile(path()).toString(QUrl::FullyEncoded)
                                                      + QStringLiteral("?immutable=1"));
        ASSERT_TRUE(readOnly.ok()) << readOnly.error().message().toStdString();
        m_queue = std::make_unique<DatabaseQueue>(std::move(readOnly).value());
        m_queue->reopenForWritingWith([this]() -> std::unique_ptr<SqlConnection> {
            if (m_inside.fetch_add(1) != 0)
                m_overlapped = true;
            ++m_asked;
            std::unique_ptr<SqlConnection> made;
            if (m_roomMade) {
                auto opened = SqlConnection::open(path());
                if (opened.ok())
                    made = std::move(opened).value();
            }
            --m_inside;
            return made;
        });
    }

    QString path() const { return QDir(m_dir.path()).filePath(QStringLiteral("t.db")); }
    Result<void, DatabaseError> insert(const QString &id)
    {
        return m_queue->write([&](SqlConnection &db) {
            db.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {id});
        });
    }

    std::atomic<bool> m_roomMade{false};
    std::atomic<int> m_asked{0};
    std::atomic<int> m_inside{0};
    std::atomic<bool> m_overlapped{false};
};

// While no connection can write, a write fails as a full disk and changes nothing; the first
// write after room is made puts a writable connection in place, once, however many writers ask
// at the same time, and every later call runs on it. Reads on other threads go on all the while
// and never fail.
TEST_F(ReopeningQueueTest, AWriteOnceRoomIsMadeOpensTheFileForWritingWhileReadsGoOn)
{
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> failedReads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                const qint64 rows = count();
                if (rows < 1)
                    ++failedReads;
                ++reads;
            }
        });
    }

    const auto refused = insert(QStringLiteral("b"));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().isFull()) << refused.error().message().toStdString();
    EXPECT_EQ(m_asked, 1);

    m_roomMade = true;
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([this, w] { EXPECT_TRUE(insert(QStringLiteral("w%1").arg(w)).ok()); });
    for (auto &writer : writers)
        writer.join();
    EXPECT_EQ(m_asked, 2);
    EXPECT_TRUE(insert(QStringLiteral("c")).ok());
    EXPECT_EQ(m_asked, 2);
    EXPECT_FALSE(m_overlapped);

    EXPECT_TRUE(untilHolds([&] { return reads.load() >= 3; }));
    stop = true;
    for (auto &reader : readers)
        reader.join();
    EXPECT_EQ(failedReads, 0);
    EXPECT_EQ(count(), 6);
}

// A closed queue stays closed: its writes never open the file again (after erasing all local
// data, that would make a database where none may be).
TEST_F(ReopeningQueueTest, AClosedQueueIsNeverOpenedForWritingAgain)
{
    m_roomMade = true;
    m_queue->close();
    const auto refused = insert(QStringLiteral("b"));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().isClosed());
    EXPECT_EQ(m_asked, 0);
}

// Errors of the storage's own making carry a kind of their own, never a borrowed SQLite code,
// and keep it when context is added.
TEST_F(DatabaseQueueTest, OwnErrorKindsAreNamedAndSQLiteErrorsKeepTheirCodes)
{
    const auto sqlite = m_queue->read([](SqlConnection &db) {
        return db.queryValue(QStringLiteral("SELECT * FROM missing_table"));
    });
    ASSERT_FALSE(sqlite.ok());
    EXPECT_EQ(sqlite.error().kind(), DatabaseError::Kind::sqlite);
    EXPECT_NE(sqlite.error().code(), 0);
    EXPECT_FALSE(sqlite.error().isNotFound() || sqlite.error().isClosed());

    const DatabaseError notFound = DatabaseError::notFound(QStringLiteral("row x"));
    EXPECT_TRUE(notFound.withContext(QStringLiteral("source")).isNotFound());
    EXPECT_FALSE(notFound.isClosed() || notFound.isCorruption() || notFound.isConstraint());
    EXPECT_EQ(notFound.code(), 0);
}

// The queue knows which thread holds it, so a nested call (which would wait for itself) is caught
// by an assertion in debug builds; the mark is cleared however fn ends.
TEST_F(DatabaseQueueTest, HolderIsTheThreadRunningTheFunctionOnly)
{
    EXPECT_FALSE(m_queue->isHeldByCurrentThread());
    bool heldInside = false;
    bool heldByOther = true;
    ASSERT_TRUE(m_queue->read([&](SqlConnection &) {
        heldInside = m_queue->isHeldByCurrentThread();
        std::thread([&] { heldByOther = m_queue->isHeldByCurrentThread(); }).join();
    }).ok());
    EXPECT_TRUE(heldInside);
    EXPECT_FALSE(heldByOther);
    EXPECT_FALSE(m_queue->write([](SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
    }).ok());
    EXPECT_FALSE(m_queue->isHeldByCurrentThread());
}

// A worker reading page after page asks for the queue again as soon as a page ends; a read asked
// for during a page still runs before the next one, so a GUI read waits one page at most.
TEST_F(DatabaseQueueTest, AReadAskedForDuringAPageRunsBeforeTheNextPage)
{
    std::atomic<bool> walking = false;
    std::thread walker([&] {
        for (int page = 0; page < 3; ++page) {
            ASSERT_TRUE(m_queue->read([&](SqlConnection &) {
                note(QStringLiteral("page %1").arg(page));
                if (page == 0) {
                    walking = true;
                    EXPECT_TRUE(untilCallsWait(1));
                }
            }).ok());
        }
    });
    EXPECT_TRUE(untilHolds([&] { return walking.load(); }));
    EXPECT_TRUE(m_queue->read([&](SqlConnection &) { note(QStringLiteral("other")); }).ok());
    walker.join();
    EXPECT_EQ(m_steps, QStringList({QStringLiteral("page 0"), QStringLiteral("other"),
                                    QStringLiteral("page 1"), QStringLiteral("page 2")}));
}

// Calls waiting behind a running one go in by priority, then in the order they asked: a GUI read
// waits for the call that runs, not for every call queued before it.
TEST_F(DatabaseQueueTest, WaitingCallsGoInByPriorityThenInOrder)
{
    using Priority = platform::WorkPriority;
    std::atomic<bool> holding = false;
    std::atomic<bool> release = false;
    std::thread holder([&] {
        ASSERT_TRUE(m_queue->read([&](SqlConnection &) {
            holding = true;
            EXPECT_TRUE(untilHolds([&] { return release.load(); }));
        }).ok());
    });
    ASSERT_TRUE(untilHolds([&] { return holding.load(); }));
    struct Call {
        const char *name;
        Priority priority;
    };
    // Asked for in this order, one at a time so the order of asking is known.
    const Call calls[] = {{"background 1", Priority::background}, {"normal 1", Priority::normal},
                          {"background 2", Priority::background}, {"interactive", Priority::interactive},
                          {"normal 2", Priority::normal}};
    std::vector<std::thread> waiting;
    int asked = 0;
    for (const Call &call : calls) {
        waiting.emplace_back([this, call] {
            const platform::WorkPriorityScope scope(call.priority);
            EXPECT_TRUE(m_queue->read([&](SqlConnection &) { note(QString::fromUtf8(call.name)); }).ok());
        });
        ASSERT_TRUE(untilCallsWait(++asked));
    }
    release = true;
    holder.join();
    for (std::thread &thread : waiting)
        thread.join();
    EXPECT_EQ(m_steps, QStringList({"interactive", "normal 1", "normal 2", "background 1", "background 2"}));
    EXPECT_EQ(m_queue->waitingCalls(), 0);
}

// A long read aside the queue, on a connection of its own: the queue's reads go on during it,
// and a write asked for meanwhile waits until it ends instead of failing on the file's lock.
TEST_F(DatabaseQueueTest, AReadAsideLetsReadsThroughAndHoldsWritesUntilItEnds)
{
    ASSERT_TRUE(m_queue->write([](SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO item (id) VALUES ('a'), ('b')"));
    }).ok());
    std::thread writer;
    const auto first = m_queue->readAside([&](SqlConnection &db) {
        SqlStatement rows = db.prepare(QStringLiteral("SELECT id FROM item ORDER BY id"));
        EXPECT_TRUE(rows.next()); // the file's read lock is held from here to the end
        // From this same thread: a queue held by the read aside would wait for itself here.
        EXPECT_EQ(count(), 2);
        writer = std::thread([&] {
            const auto written = m_queue->write([&](SqlConnection &inserting) {
                inserting.execute(QStringLiteral("INSERT INTO item (id) VALUES ('c')"));
                note(QStringLiteral("write"));
            });
            EXPECT_TRUE(written.ok()) << written.error().message().toStdString();
        });
        EXPECT_TRUE(untilCallsWait(1));
        note(QStringLiteral("aside ends"));
        return rows.value(0).toString();
    });
    writer.join();
    ASSERT_TRUE(first.ok()) << first.error().message().toStdString();
    EXPECT_EQ(first.value(), QStringLiteral("a"));
    EXPECT_EQ(m_steps, QStringList({QStringLiteral("aside ends"), QStringLiteral("write")}));
    EXPECT_EQ(count(), 3);

    m_queue->close();
    const auto closed = m_queue->readAside([](SqlConnection &) { return 1; });
    ASSERT_FALSE(closed.ok());
    EXPECT_TRUE(closed.error().isClosed());
}

// With a write-ahead log a write never waits for the read aside: it commits while the read
// goes on, and the read keeps seeing the file as it was when it began.
TEST_F(DatabaseQueueTest, AReadAsideOfAWriteAheadLoggedFileLetsWritesThrough)
{
    ASSERT_TRUE(m_queue->read([](SqlConnection &db) { db.queryValue(QStringLiteral("PRAGMA journal_mode = WAL")); }).ok());
    ASSERT_TRUE(m_queue->write([](SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO item (id) VALUES ('a'), ('b')"));
    }).ok());
    const auto seen = m_queue->readAside([&](SqlConnection &db) {
        db.execute(QStringLiteral("BEGIN"));
        const qint64 before = db.queryValue(QStringLiteral("SELECT count(*) FROM item")).toLongLong();
        // From this same thread: a write held up by the read aside would wait for itself here.
        const auto written = m_queue->write([](SqlConnection &inserting) {
            inserting.execute(QStringLiteral("INSERT INTO item (id) VALUES ('c')"));
        });
        EXPECT_TRUE(written.ok()) << written.error().message().toStdString();
        const qint64 after = db.queryValue(QStringLiteral("SELECT count(*) FROM item")).toLongLong();
        db.execute(QStringLiteral("COMMIT"));
        return std::pair(before, after);
    });
    ASSERT_TRUE(seen.ok()) << seen.error().message().toStdString();
    EXPECT_EQ(seen.value(), std::pair(qint64(2), qint64(2)));
    EXPECT_EQ(count(), 3);
}

// At a quit the reads asked for until then are abandoned: the running one (a query without
// end) is interrupted and one waiting in line fails once let in, while a write waiting behind
// them and a read asked for afterwards run.
TEST_F(DatabaseQueueTest, AbandonedReadsEndWhileWritesAndLaterReadsRun)
{
    std::atomic<bool> running = false;
    std::optional<DatabaseError> endlessError;
    std::thread endless([&] {
        const auto counted = m_queue->read([&](SqlConnection &db) {
            running = true;
            return db.queryValue(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                                "FROM n) SELECT count(*) FROM n"))
                .toLongLong();
        });
        if (!counted.ok())
            endlessError = counted.error();
    });
    ASSERT_TRUE(untilHolds([&] { return running.load(); }));
    bool waitingRan = false;
    std::optional<DatabaseError> waitingError;
    std::thread waiting([&] {
        const auto read = m_queue->read([&](SqlConnection &) { waitingRan = true; });
        if (!read.ok())
            waitingError = read.error();
    });
    bool written = false;
    std::thread writer([&] {
        written = m_queue->write([](SqlConnection &db) {
            db.execute(QStringLiteral("INSERT INTO item (id) VALUES ('kept')"));
        }).ok();
    });
    ASSERT_TRUE(untilCallsWait(2));

    m_queue->abandonReads();
    endless.join();
    waiting.join();
    writer.join();
    ASSERT_TRUE(endlessError.has_value());
    EXPECT_EQ(endlessError->code(), SQLITE_INTERRUPT) << endlessError->message().toStdString();
    EXPECT_TRUE(waitingError.has_value());
    EXPECT_FALSE(waitingRan);
    EXPECT_TRUE(written);
    EXPECT_EQ(count(), 1);
}

// Armed, the check ends the program on any call of the armed (GUI) thread that waits on the
// database, naming the call and its caller; other threads, an allowed exception and a disarmed
// check go on as before.
TEST_F(DatabaseQueueTest, TheArmedGuiThreadCheckStopsOnlyTheGuiThreadsCalls)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto armed = [](const auto &call) {
        GuiThreadStorage::arm();
        call();
    };
    EXPECT_DEATH(armed([this] { (void)m_queue->read([](SqlConnection &) { return 1; }); }),
                 "DatabaseQueue::read from .*TestBody");
    EXPECT_DEATH(armed([this] { (void)m_queue->write([](SqlConnection &) {}); }), "DatabaseQueue::write");
    EXPECT_DEATH(armed([this] { (void)m_queue->readAside([](SqlConnection &) {}); }), "DatabaseQueue::readAside");
    EXPECT_DEATH(armed([this] { (void)m_queue->path(); }), "DatabaseQueue::path");
    const QString path = m_queue->path();
    EXPECT_DEATH(armed([&path] { (void)SqlConnection::openForReading(path); }),
                 "SqlConnection::openForReading");

    GuiThreadStorage::arm();
    std::thread worker([this] { EXPECT_TRUE(m_queue->write([](SqlConnection &) {}).ok()); });
    worker.join();
    {
        const GuiThreadStorage::Allowance quitting(GuiThreadStorage::Exception::quitSaves);
        EXPECT_TRUE(m_queue->read([](SqlConnection &) { return 1; }).ok());
    }
    GuiThreadStorage::disarm();
    EXPECT_TRUE(m_queue->read([](SqlConnection &) { return 1; }).ok());
}

#ifndef QT_NO_DEBUG
TEST_F(DatabaseQueueTest, NestedCallFailsAnAssertionInsteadOfDeadlocking)
{
    EXPECT_DEATH((void)m_queue->read([&](SqlConnection &) {
        return m_queue->read([](SqlConnection &) { return 1; }).ok();
    }),
                 "nested call");
}
#endif

} // namespace
} // namespace quorlin::storage
