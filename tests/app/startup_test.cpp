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
    EXPECT_EQ(prepareStartup(locations()), 0);
    EXPECT_TRUE(QFileInfo(locations().databaseFile()).isFile());
    EXPECT_TRUE(damagedDatabaseLocation().isEmpty());
}

TEST_F(StartupTest, KeepsWhereADamagedDatabaseWasSetAside)
{
    ASSERT_TRUE(QDir().mkpath(locations().supportDirectory()));
    QFile damaged(locations().databaseFile());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();

    EXPECT_EQ(prepareStartup(locations()), 0);
    const QString location = damagedDatabaseLocation();
    ASSERT_FALSE(location.isEmpty());
    EXPECT_TRUE(QFileInfo(location).fileName().startsWith("quorlin-damaged-"));
    EXPECT_EQ(QFileInfo(location).size(), 8192);
}

TEST_F(StartupTest, DatabaseThatCannotBeOpenedEndsWithStatusOne)
{
    ASSERT_TRUE(QDir().mkpath(locations().databaseFile() + "/blocked"));
    EXPECT_EQ(prepareStartup(locations()), 1);
    // Nothing was moved aside: the blocking folder is still where it was.
    EXPECT_TRUE(QFileInfo(locations().databaseFile() + "/blocked").isDir());
}

// The program builds its locations once from the environment; a relative path there ends the
// start before anything is opened or created.
TEST_F(StartupTest, LocationsComeFromTheEnvironmentAndBadOnesAreRefused)
{
    const auto built = dataLocationsFromEnvironment();
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(built.value(), locations());

    qputenv("QUORLIN_DATA_ROOT", "not/absolute");
    const auto refused = dataLocationsFromEnvironment();
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QLatin1String("QUORLIN_DATA_ROOT")));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("not")));
}

} // namespace
} // namespace quorlin::app
