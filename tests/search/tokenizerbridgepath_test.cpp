#include "search/tokenizerbridgepath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorlin::search {
namespace {

const QString kModuleName = QStringLiteral("libquorlin_tokenizer_bridge.so");

// An installed layout in a temporary folder, outside the build tree: <root>/bin holds the
// program, the module belongs in the private module folder beside it.
class TokenizerBridgePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("bin")));
        m_bin = QDir(m_root.path()).filePath(QStringLiteral("bin"));
    }

    QTemporaryDir m_root;
    QString m_bin;
};

TEST_F(TokenizerBridgePathTest, InstalledProgramUsesTheModuleBesideIt)
{
    const QString path = tokenizerBridgePath(m_bin);
    EXPECT_TRUE(path.startsWith(m_root.path() + QLatin1Char('/'))) << path.toStdString();
    EXPECT_FALSE(path.startsWith(m_bin + QLatin1Char('/'))) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/quorlin/") + kModuleName)) << path.toStdString();

    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile module(path);
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    module.close();
    EXPECT_EQ(tokenizerBridgePath(m_bin), path);
}

TEST_F(TokenizerBridgePathTest, InstalledProgramNeverFallsBackToTheBuildTree)
{
    // Nothing is installed: the path names where the module is missing, so the load error does.
    const QString path = tokenizerBridgePath(m_bin);
    EXPECT_TRUE(path.startsWith(m_root.path() + QLatin1Char('/'))) << path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_NE(path, tokenizerBridgePath());
}

TEST_F(TokenizerBridgePathTest, ProgramsOfTheBuildTreeUseTheBuiltModule)
{
    // This test program runs from the build tree, where no installed layout exists.
    const QString path = tokenizerBridgePath();
    EXPECT_EQ(path, tokenizerBridgePath(QCoreApplication::applicationDirPath()));
    EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QLatin1Char('/') + kModuleName)) << path.toStdString();
}

} // namespace
} // namespace quorlin::search
