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
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(m_queue->read([](SqlConnection &) { return 1; }).ok());
}

} // namespace
} // namespace quorlin::storage
