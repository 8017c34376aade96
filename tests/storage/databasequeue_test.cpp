#include "storage/databasequeue.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseQueue> m_queue;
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
