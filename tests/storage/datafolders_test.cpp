#include "storage/appdatabase.h"
#include "storage/datalayout.h"
#include "storage/filenames.h"

#include "platform/filemoves.h"

#include "support/datarootfixture.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quorlin::storage {
namespace {

using quorlin::test::readFile;
using quorlin::test::writeFile;



class DataFoldersTest : public test::DataRootFixture {
protected:
    QString root() const { return AppDatabase::dataRoot(); }
};

TEST_F(DataFoldersTest, LocationsFollowTheEnvironment)
{
    EXPECT_EQ(AppDatabase::dataRoot(), dataRootPath() + "/data");
    EXPECT_EQ(AppDatabase::supportDirectory(), dataRootPath() + "/support");
    EXPECT_EQ(AppDatabase::modelsDirectory(), modelsPath());
    EXPECT_EQ(AppDatabase::databaseURL(), dataRootPath() + "/support/quorlin.db");
    EXPECT_EQ(AppDatabase::noteRevisionsDirectory(), dataRootPath() + "/data/.revisions/notes");
    EXPECT_EQ(AppDatabase::notesFolderURL(QString()), root() + "/notes");
    EXPECT_EQ(AppDatabase::notesFolderURL("Work/Plans"), root() + "/notes/Work/Plans");
    EXPECT_EQ(AppDatabase::wikiFolderURL("a/b"), root() + "/wiki/a b");
    EXPECT_EQ(AppDatabase::wikiFolderURL("  "), root() + "/wiki");
}

TEST_F(DataFoldersTest, EmptyVariablesCountAsUnsetAndTestsGetASandbox)
{
    qputenv("QUORLIN_DATA_ROOT", "");
    qputenv("QUORLIN_MODELS_DIR", "");
    AppDatabase::resetLocationsForTesting();
    const QString sandbox = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                            + "/Quorlin-tests/" + QString::number(QCoreApplication::applicationPid());
    EXPECT_EQ(AppDatabase::baseOverride(), QDir::cleanPath(sandbox));
    EXPECT_EQ(AppDatabase::dataRoot(), QDir::cleanPath(sandbox) + "/data");
    // The model folder never moves with the data root or the sandbox.
    EXPECT_TRUE(AppDatabase::modelsDirectory().endsWith("/Quorlin/Models"));
    EXPECT_FALSE(AppDatabase::modelsDirectory().contains("Quorlin-tests"));
}

TEST_F(DataFoldersTest, EnsureDataFoldersCreatesTheLayoutAndStopsAtTheFirstFailure)
{
    ASSERT_TRUE(AppDatabase::ensureDataFolders().ok());
    for (const QString &folder : {AppDatabase::screenshotsDirectory(), AppDatabase::filesDirectory(),
                                  AppDatabase::notesDirectory(), AppDatabase::wikiDirectory(),
                                  AppDatabase::noteRevisionsDirectory(),
                                  AppDatabase::wikiRevisionsDirectory(), AppDatabase::supportDirectory()})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(AppDatabase::reportsDirectory()));
    EXPECT_FALSE(QFileInfo::exists(AppDatabase::orphansDirectory()));

    // A plain file where "raw" should be counts as present; its children then cannot be made.
    QDir(AppDatabase::rawDirectory()).removeRecursively();
    QDir(AppDatabase::notesDirectory()).removeRecursively();
    writeFile(AppDatabase::rawDirectory());
    auto result = AppDatabase::ensureDataFolders();
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().contains("screenshots"));
    EXPECT_FALSE(QFileInfo::exists(AppDatabase::notesDirectory()));
}

TEST(CleanFolderNameTest, Cases)
{
    const struct {
        QString input;
        std::optional<QString> expected;
    } cases[] = {
        {"a/b:c", QString("a b c")},
        {"  ..Plan.. ", QString("Plan")},
        {"x  \n\t y", QString("x y")},
        {"x\u3000\u00a0y", QString("x y")}, // Unicode white space
        {"///", std::nullopt},
        {"", std::nullopt},
        {QString(), std::nullopt},
        {"...", std::nullopt},
        {"<a|b>*?\"%\\", QString("a b")},
        {"회의록: 2월", QString("회의록 2월")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cleanFolderName(c.input), c.expected) << c.input.toStdString();
}

TEST(TruncateUtf8Test, CutsOnCharacterBoundaries)
{
    const QString syllables(100, QChar(0xAC00)); // 300 bytes
    EXPECT_EQ(truncateUTF8(syllables, 180), QString(60, QChar(0xAC00)));
    // A cut that ends in a space or dot loses those too.
    const QString spaced = QString(59, QChar(0xAC00)) + " ." + QString(10, QChar(0xAC00));
    EXPECT_EQ(truncateUTF8(spaced, 180), QString(59, QChar(0xAC00)));
    // A grapheme cluster (letter + combining mark, a flag) is never split.
    const QString combining = QString(89, QLatin1Char('a')) + QString("e\u0301") + "zz";
    EXPECT_EQ(truncateUTF8(combining, 90), QString(89, QLatin1Char('a')));
    const QString flag = QString(176, QLatin1Char('b')) + QString::fromUtf8("\xF0\x9F\x87\xB0\xF0\x9F\x87\xB7");
    EXPECT_EQ(truncateUTF8(flag, 180), QString(176, QLatin1Char('b')));
    // Flags after another emoji stay whole as well.
    const QString flags = QString(171, QLatin1Char('b')) + QStringLiteral("👦🇰🇷🇰🇷");
    EXPECT_EQ(truncateUTF8(flags, 183), QString(171, QLatin1Char('b')) + QStringLiteral("👦🇰🇷"));
    EXPECT_EQ(cleanFolderName(syllables)->toUtf8().size(), 180);
}

TEST_F(DataFoldersTest, RelativeDataPath)
{
    ASSERT_TRUE(AppDatabase::ensureDataFolders().ok());
    EXPECT_EQ(relativeDataPath(root() + "/notes/A.md"), "notes/A.md");
    // A sibling whose name merely begins with the root's name is outside.
    const QString sibling = root() + "x/notes/A.md";
    EXPECT_EQ(relativeDataPath(sibling), sibling);
    EXPECT_EQ(AppDatabase::dataURL("notes/A.md"), root() + "/notes/A.md");
    // An absolute stored path (a file outside the data root) is read as it is.
    EXPECT_EQ(AppDatabase::dataURL("/elsewhere/B.md"), "/elsewhere/B.md");
}

TEST_F(DataFoldersTest, RelativeDataPathThroughSymbolicLink)
{
    ASSERT_TRUE(AppDatabase::ensureDataFolders().ok());
    const QString link = tempPath() + "/linked";
    ASSERT_TRUE(QFile::link(root(), link));
    EXPECT_EQ(relativeDataPath(link + "/notes/Work/New.md"), "notes/Work/New.md");
}

TEST_F(DataFoldersTest, LegacyLayoutMovesOnceAndNeverMerges)
{
    writeFile(root() + "/quorlin.db", "db");
    writeFile(root() + "/markdowns/A.md", "legacy");
    writeFile(root() + "/notes/B.md", "current"); // "notes" exists: markdowns stays
    writeFile(root() + "/screenshots/s.png", "png");
    writeFile(root() + "/answer.md", "report");
    writeFile(root() + "/audio/.DS_Store");

    migrateLegacyLayout();

    EXPECT_EQ(readFile(AppDatabase::databaseURL()), "db");
    EXPECT_FALSE(QFileInfo::exists(root() + "/quorlin.db"));
    EXPECT_EQ(readFile(AppDatabase::screenshotsDirectory() + "/s.png"), "png");
    EXPECT_EQ(readFile(AppDatabase::reportsDirectory() + "/answer.md"), "report");
    EXPECT_EQ(readFile(root() + "/markdowns/A.md"), "legacy");
    EXPECT_FALSE(QFileInfo::exists(root() + "/notes/A.md"));
    EXPECT_FALSE(QFileInfo::exists(root() + "/audio"));

    // Running again changes nothing.
    migrateLegacyLayout();
    EXPECT_EQ(readFile(root() + "/markdowns/A.md"), "legacy");
    EXPECT_EQ(readFile(AppDatabase::databaseURL()), "db");
}

TEST_F(DataFoldersTest, AudioFolderWithUserFilesStays)
{
    writeFile(root() + "/audio/.DS_Store");
    writeFile(root() + "/audio/voice.m4a");
    migrateLegacyLayout();
    EXPECT_TRUE(QFileInfo::exists(root() + "/audio/voice.m4a"));
}

TEST_F(DataFoldersTest, LegacyMoveNeverReplacesAnEmptyTargetFolder)
{
    QDir().mkpath(root() + "/wiki");
    writeFile(root() + "/wiki_markdowns/P.md", "page");
    migrateLegacyLayout();
    EXPECT_EQ(readFile(root() + "/wiki_markdowns/P.md"), "page");
    EXPECT_TRUE(QDir(root() + "/wiki").isEmpty());
}

TEST_F(DataFoldersTest, SweepMovesOnlyUnreferencedTopLevelFiles)
{
    ASSERT_TRUE(AppDatabase::ensureDataFolders().ok());
    const QString notes = AppDatabase::notesDirectory();
    writeFile(notes + "/Live.md", "live");
    writeFile(notes + "/Stray.md", "stray");
    writeFile(notes + "/.DS_Store");
    writeFile(notes + "/Work/Inner.md", "inner");
    writeFile(AppDatabase::wikiDirectory() + "/Page.md", "page");

    const int moved = sweepOrphansAtStartup(QStringList{"notes/Live.md"}, QStringList{});
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(readFile(notes + "/Live.md"), "live");
    EXPECT_EQ(readFile(AppDatabase::orphansDirectory() + "/notes/Stray.md"), "stray");
    EXPECT_EQ(readFile(AppDatabase::orphansDirectory() + "/wiki/Page.md"), "page");
    EXPECT_TRUE(QFileInfo::exists(notes + "/.DS_Store"));
    EXPECT_TRUE(QFileInfo::exists(notes + "/Work/Inner.md"));

    // A second stray of the same name never overwrites the first one set aside.
    writeFile(notes + "/Stray.md", "second");
    EXPECT_EQ(sweepOrphansAtStartup(QStringList{"notes/Live.md"}, QStringList{}), 0);
    EXPECT_EQ(readFile(notes + "/Stray.md"), "second");
    EXPECT_EQ(readFile(AppDatabase::orphansDirectory() + "/notes/Stray.md"), "stray");
}

TEST_F(DataFoldersTest, SweepSkipsWhenACatalogueReadFailedOrIsEmpty)
{
    ASSERT_TRUE(AppDatabase::ensureDataFolders().ok());
    writeFile(AppDatabase::notesDirectory() + "/A.md");
    EXPECT_EQ(sweepOrphansAtStartup(std::nullopt, QStringList{"wiki/P.md"}), 0);
    EXPECT_EQ(sweepOrphansAtStartup(QStringList{"notes/B.md"}, std::nullopt), 0);
    EXPECT_EQ(sweepOrphansAtStartup(QStringList{}, QStringList{}), 0);
    EXPECT_TRUE(QFileInfo::exists(AppDatabase::notesDirectory() + "/A.md"));
}

// A folder that cannot be listed is passed over and the sweep goes on with the next one.
TEST_F(DataFoldersTest, SweepGoesOnPastAFolderItCannotList)
{
    ASSERT_TRUE(AppDatabase::ensureDataFolders().ok());
    writeFile(AppDatabase::wikiDirectory() + "/Stray.md", "stray");
    const QString plainFile = tempPath() + "/notAFolder";
    writeFile(plainFile, "x");
    QStringList unlistable{plainFile, tempPath() + "/missing"};
    const QString locked = AppDatabase::notesDirectory();
    writeFile(locked + "/Kept.md", "kept");
    if (geteuid() != 0) { // permissions do not bind the super-user
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        unlistable.append(locked);
    }

    EXPECT_EQ(sweepOrphanFiles({QStringLiteral("notes/Live.md")},
                               unlistable + QStringList{AppDatabase::wikiDirectory()}),
              1);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFile(AppDatabase::orphansDirectory() + "/wiki/Stray.md"), "stray");
    EXPECT_EQ(readFile(plainFile), "x");
    EXPECT_EQ(readFile(locked + "/Kept.md"), "kept");
}

TEST_F(DataFoldersTest, ClearQuarantineAddsOwnerWrite)
{
    const QString path = tempPath() + "/ro.txt";
    writeFile(path);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    clearQuarantine(path);
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadGroup | QFileDevice::WriteGroup),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    clearQuarantine(tempPath() + "/missing.txt"); // nothing happens
}

TEST_F(DataFoldersTest, MoveNoReplaceRefusesExistingTargets)
{
    writeFile(tempPath() + "/a.txt", "a");
    writeFile(tempPath() + "/b.txt", "b");
    QDir().mkpath(tempPath() + "/emptyDir");
    QDir().mkpath(tempPath() + "/dir");
    QString error;
    EXPECT_FALSE(platform::moveNoReplace(tempPath() + "/a.txt", tempPath() + "/b.txt", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(tempPath() + "/b.txt"), "b");
    EXPECT_FALSE(platform::moveNoReplace(tempPath() + "/dir", tempPath() + "/emptyDir"));
    EXPECT_TRUE(platform::moveNoReplace(tempPath() + "/a.txt", tempPath() + "/c.txt"));
    EXPECT_EQ(readFile(tempPath() + "/c.txt"), "a");
}

} // namespace
} // namespace quorlin::storage
