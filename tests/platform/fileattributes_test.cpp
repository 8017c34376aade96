#include "platform/fileattributes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorlin::platform {
namespace {

class FileAttributesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = QDir(m_dir.path()).filePath(QStringLiteral("노트.md"));
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        if (!FileAttributes::set(m_file, QStringLiteral("probe"), "1"))
            GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    }

    QTemporaryDir m_dir;
    QString m_file;
};

TEST_F(FileAttributesTest, SetReplacesAndGetReadsExactBytes)
{
    const QString name = QStringLiteral("com.quorlin.source-id");
    EXPECT_FALSE(FileAttributes::get(m_file, name).has_value());
    ASSERT_TRUE(FileAttributes::set(m_file, name, "first-value"));
    ASSERT_TRUE(FileAttributes::set(m_file, name, "B"));
    EXPECT_EQ(FileAttributes::get(m_file, name), QByteArray("B"));
}

TEST_F(FileAttributesTest, EmptyValueAndMissingFileReadAsNone)
{
    const QString name = QStringLiteral("empty");
    ASSERT_TRUE(FileAttributes::set(m_file, name, QByteArray()));
    EXPECT_FALSE(FileAttributes::get(m_file, name).has_value());

    const QString missing = QDir(m_dir.path()).filePath(QStringLiteral("missing.md"));
    EXPECT_FALSE(FileAttributes::set(missing, name, "x"));
    EXPECT_FALSE(FileAttributes::get(missing, name).has_value());
}

TEST_F(FileAttributesTest, NamesLiveInTheUserNamespace)
{
    EXPECT_EQ(FileAttributes::systemName(QStringLiteral("com.quorlin.source-id")),
              QByteArray("user.com.quorlin.source-id"));
}

} // namespace
} // namespace quorlin::platform
