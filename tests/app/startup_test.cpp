#include "app/startup.h"

#include "storage/appdatabase.h"
#include "support/datarootfixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quorlin::app {
namespace {

using StartupTest = quorlin::test::DataRootFixture;

TEST_F(StartupTest, OpensAndMigratesTheDatabase)
{
    EXPECT_EQ(prepareStartup(), 0);
    EXPECT_TRUE(QFileInfo(storage::AppDatabase::databaseURL()).isFile());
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
