#include "platform/diskspace.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using quorlin::platform::availableBytes;

TEST(DiskSpaceTest, ReportsRoomOfAnExistingFolderAndNothingForAMissingOne)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const auto room = availableBytes(temp.path());
    ASSERT_TRUE(room.has_value());
    EXPECT_GT(*room, 0);
    EXPECT_FALSE(availableBytes(temp.filePath("missing/folder")).has_value());
    EXPECT_FALSE(availableBytes(QString()).has_value());
}
