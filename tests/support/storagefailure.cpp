#include "support/storagefailure.h"

#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"
#include "support/storagecheckarming.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace quorlin::test {

namespace {

// The page limit SQLite has when nobody set one.
constexpr qint64 noPageLimit = 4294967294LL;

} // namespace

StorageFailure::StorageFailure(storage::DatabaseQueue &queue, Kind kind) : m_queue(queue), m_kind(kind)
{
    if (kind == Kind::full) {
        // Beside the windows, as every storage call of the window tests' own.
        besideTheWindows([this] { fill(); });
        return;
    }
    EXPECT_TRUE(besideTheWindows([this] {
        return m_queue.read([](storage::SqlConnection &db) { sqlite3_busy_timeout(db.handle(), 200); });
    }).ok());
    m_lock = std::make_unique<HeldLock>(besideTheWindows([this] { return m_queue.path(); }), HeldLock::Kind::write);
    EXPECT_TRUE(m_lock->isHeld()) << m_lock->error().toStdString();
}

void StorageFailure::fill()
{
    EXPECT_TRUE(m_queue
                    .write([](storage::SqlConnection &db) {
                        db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS test_filler (bytes BLOB)"));
                    })
                    .ok());
    EXPECT_TRUE(m_queue
                    .read([](storage::SqlConnection &db) {
                        const qint64 pages = db.queryValue(QStringLiteral("PRAGMA page_count")).toLongLong();
                        db.queryValue(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
                    })
                    .ok());
    // The room left in the pages the file has is taken too, so any write that adds a row fails.
    for (int size : {4096, 512, 64, 8}) {
        while (m_queue
                   .write([size](storage::SqlConnection &db) {
                       db.execute(QStringLiteral("INSERT INTO test_filler (bytes) VALUES (zeroblob(?))"), {size});
                   })
                   .ok()) {
        }
    }
}

StorageFailure::~StorageFailure()
{
    if (m_kind == Kind::full) {
        besideTheWindows([this] {
            (void)m_queue.read([](storage::SqlConnection &db) {
                db.queryValue(QStringLiteral("PRAGMA max_page_count = %1").arg(noPageLimit));
            });
            (void)m_queue.write([](storage::SqlConnection &db) { db.execute(QStringLiteral("DELETE FROM test_filler")); });
        });
        return;
    }
    m_lock.reset();
    besideTheWindows([this] {
        (void)m_queue.read([](storage::SqlConnection &db) {
            sqlite3_busy_timeout(db.handle(), int(storage::SqlConnection::lockWait().count()));
        });
    });
}

const char *StorageFailure::name(Kind kind)
{
    return kind == Kind::full ? "disk full" : "locked by another program";
}

QString StorageFailure::shownText(Kind kind)
{
    return kind == Kind::full ? QStringLiteral("저장하지 못했어요. 저장 공간을 확인해 주세요.")
                              : QStringLiteral("다른 프로그램이 데이터베이스를 쓰고 있어요. 잠시 후 다시 시도해 주세요.");
}

QString StorageFailure::bigText()
{
    return QString(300000, QLatin1Char('x'));
}

} // namespace quorlin::test
