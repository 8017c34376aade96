// The quick check of an opened database: a page damaged on disk is found although the file
// opens, and the check itself changes nothing.

#include "storage/appdatabase.h"
#include "storage/databaseintegrity.h"
#include "support/datarootfixture.h"
#include "support/testdatabase.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <stop_token>

namespace quorlin::storage {
namespace {

class DatabaseIntegrityTest : public quorlin::test::DataRootFixture {
protected:
    // A migrated database at the default place with a memo in it, closed again.
    void makeDatabaseWithAMemo() const
    {
        auto opened = AppDatabase::openDefault(locations());
        ASSERT_TRUE(opened.ok());
        ASSERT_TRUE(opened.value()->dbQueue().write([](SqlConnection &db) {
            db.execute(QStringLiteral("INSERT INTO source (id, type, captured_at) VALUES ('m', 'note', '2025-01-01')"));
        }).ok());
    }
};

TEST_F(DatabaseIntegrityTest, SoundDatabasePasses)
{
    makeDatabaseWithAMemo();
    auto opened = AppDatabase::open(locations().databaseFile());
    ASSERT_TRUE(opened.ok());
    const auto checked = checkDatabaseIntegrity(opened.value()->dbQueue());
    EXPECT_TRUE(checked.ok()) << checked.error().message().toStdString();
}

TEST_F(DatabaseIntegrityTest, DamagedPageOfAMigratedDatabaseIsFoundAndNothingMoves)
{
    makeDatabaseWithAMemo();
    ASSERT_TRUE(quorlin::test::damageTablePage(locations().databaseFile(), QStringLiteral("source")));
    const QByteArray damaged = quorlin::test::readFile(locations().databaseFile());

    // The damage goes unseen by the opening: nothing there reads the memos.
    auto opening = AppDatabase::openDatabaseRecovering(locations());
    ASSERT_NE(opening.database, nullptr);
    EXPECT_TRUE(opening.movedAsideTo.isEmpty());

    const auto checked = checkDatabaseIntegrity(opening.database->dbQueue());
    ASSERT_FALSE(checked.ok());
    EXPECT_TRUE(checked.error().isCorruption()) << checked.error().message().toStdString();
    EXPECT_FALSE(checked.error().message().isEmpty());

    EXPECT_EQ(quorlin::test::readFile(locations().databaseFile()), damaged);
    EXPECT_EQ(QDir(locations().supportDirectory()).entryList({QStringLiteral("quorlin-damaged-*")}),
              QStringList());
    // The rest of the database still serves.
    EXPECT_TRUE(opening.database->dbQueue().write([](SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO conversation (id, title, created_at, updated_at) "
                                  "VALUES ('c', 't', '2025', '2025')"));
    }).ok());
}

// Closing the program stops the check: a stop asked for ends it as interrupted, not as damage,
// even on a damaged file.
TEST_F(DatabaseIntegrityTest, StoppedCheckReportsNoDamage)
{
    makeDatabaseWithAMemo();
    ASSERT_TRUE(quorlin::test::damageTablePage(locations().databaseFile(), QStringLiteral("source")));
    auto opened = AppDatabase::open(locations().databaseFile());
    ASSERT_TRUE(opened.ok());
    std::stop_source stop;
    stop.request_stop();
    const auto checked = checkDatabaseIntegrity(opened.value()->dbQueue(), stop.get_token());
    ASSERT_FALSE(checked.ok());
    EXPECT_FALSE(checked.error().isCorruption());
    EXPECT_EQ(checked.error().code() & 0xff, SQLITE_INTERRUPT) << checked.error().message().toStdString();
}

TEST_F(DatabaseIntegrityTest, ClosedQueueIsNoDamage)
{
    makeDatabaseWithAMemo();
    auto opened = AppDatabase::open(locations().databaseFile());
    ASSERT_TRUE(opened.ok());
    opened.value()->close();
    const auto checked = checkDatabaseIntegrity(opened.value()->dbQueue());
    ASSERT_FALSE(checked.ok());
    EXPECT_FALSE(checked.error().isCorruption());
}

} // namespace
} // namespace quorlin::storage
