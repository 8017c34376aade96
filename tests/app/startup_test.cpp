#include "app/startup.h"

#include "storage/appdatabase.h"
#include "support/datarootfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quorlin::app {
namespace {

using StartupTest = quorlin::test::DataRootFixture;

TEST_F(StartupTest, OpensAndMigratesTheDatabase)
{
    EXPECT_EQ(prepareStartup(), 0);
    EXPECT_TRUE(QFileInfo(storage::AppDatabase::databaseURL()).isFile());
    EXPECT_TRUE(damagedDatabaseLocation().isEmpty());
}

TEST_F(StartupTest, KeepsWhereADamagedDatabaseWasSetAside)
{
    ASSERT_TRUE(QDir().mkpath(storage::AppDatabase::supportDirectory()));
    QFile damaged(storage::AppDatabase::databaseURL());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();

    EXPECT_EQ(prepareStartup(), 0);
    const QString location = damagedDatabaseLocation();
    ASSERT_FALSE(location.isEmpty());
    EXPECT_TRUE(QFileInfo(location).fileName().startsWith("quorlin-damaged-"));
    EXPECT_EQ(QFileInfo(location).size(), 8192);
}

TEST_F(StartupTest, DatabaseThatCannotBeOpenedEndsWithStatusOne)
{
    ASSERT_TRUE(QDir().mkpath(storage::AppDatabase::databaseURL() + "/blocked"));
    EXPECT_EQ(prepareStartup(), 1);
    // Nothing was moved aside: the blocking folder is still where it was.
    EXPECT_TRUE(QFileInfo(storage::AppDatabase::databaseURL() + "/blocked").isDir());
}

} // namespace
} // namespace quorlin::app
