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



class DataFoldersTest : public quorlin::test::DataRootFixture {
protected:
    QString root() const { return locations().dataRoot(); }
};

TEST_F(DataFoldersTest, LocationsFollowTheEnvironment)
{
    const auto fromEnvironment = DataLocations::fromEnvironment();
    ASSERT_TRUE(fromEnvironment.ok()) << fromEnvironment.error().toStdString();
    EXPECT_EQ(fromEnvironment.value(), locations());
    EXPECT_EQ(locations().dataRoot(), dataRootPath() + "/data");
    EXPECT_EQ(locations().supportDirectory(), dataRootPath() + "/support");
    EXPECT_EQ(locations().modelsDirectory(), modelsPath());
    EXPECT_EQ(locations().databaseFile(), dataRootPath() + "/support/quorlin.db");
    EXPECT_EQ(locations().noteRevisionsDirectory(), dataRootPath() + "/data/.revisions/notes");
    EXPECT_EQ(locations().notesFolder(QString()), root() + "/notes");
    EXPECT_EQ(locations().notesFolder("Work/Plans"), root() + "/notes/Work/Plans");
    EXPECT_EQ(locations().wikiFolder("a/b"), root() + "/wiki/a b");
    EXPECT_EQ(locations().wikiFolder("  "), root() + "/wiki");
}

// Tests get no sandbox of their own any more: empty variables mean the user's standard folders,
// and the model folder never moves with the data root.
TEST_F(DataFoldersTest, EmptyVariablesCountAsUnset)
{
    qputenv("QUORLIN_DATA_ROOT", "");
    qputenv("QUORLIN_MODELS_DIR", "");
    const auto standard = DataLocations::fromEnvironment();
    ASSERT_TRUE(standard.ok()) << standard.error().toStdString();
    EXPECT_EQ(standard->dataRoot(),
              QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                              + "/Quorlin"));
    const QString support = QDir::cleanPath(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quorlin");
    EXPECT_EQ(standard->supportDirectory(), support);
    EXPECT_EQ(standard->modelsDirectory(), support + "/Models");

    qputenv("QUORLIN_DATA_ROOT", dataRootPath().toUtf8());
    const auto overridden = DataLocations::fromEnvironment();
    ASSERT_TRUE(overridden.ok());
    EXPECT_EQ(overridden->modelsDirectory(), support + "/Models");
}

TEST_F(DataFoldersTest, EnsureDataFoldersCreatesTheLayoutAndStopsAtTheFirstFailure)
{
    ASSERT_TRUE(locations().ensureFolders().ok());
    for (const QString &folder : {locations().screenshotsDirectory(), locations().filesDirectory(),
                                  locations().notesDirectory(), locations().wikiDirectory(),
                                  locations().noteRevisionsDirectory(),
                                  locations().wikiRevisionsDirectory(), locations().supportDirectory()})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(locations().reportsDirectory()));
    EXPECT_FALSE(QFileInfo::exists(locations().orphansDirectory()));

    // A plain file where "raw" should be counts as present; its children then cannot be made.
    QDir(locations().rawDirectory()).removeRecursively();
    QDir(locations().notesDirectory()).removeRecursively();
    writeFile(locations().rawDirectory());
    auto result = locations().ensureFolders();
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().contains("screenshots"));
    EXPECT_FALSE(QFileInfo::exists(locations().notesDirectory()));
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
        // Control characters: dropped, or a space where they are white space.
        {"\x1b[31mred\x07", QString("[31mred")},
        {QString("a") + QChar(0) + "b\x7f" + QChar(0x85) + "c" + QChar(0x9b) + "d", QString("ab cd")},
        {"x\v\fy", QString("x y")},
        {"\x01\x1f.", std::nullopt},
        // Marks that turn a name around or hide in it: dropped; a line separator is a space.
        {QString::fromUtf8("\u202Egpj.exe\u202C"), QString("gpj.exe")},
        {QString::fromUtf8("회\u200B의\u2060록\uFEFF"), QString::fromUtf8("회의록")},
        {QString::fromUtf8("회의\u2028정리\u2029끝"), QString::fromUtf8("회의 정리 끝")},
        {QString::fromUtf8("\u2066\u200F\u2069"), std::nullopt},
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
    ASSERT_TRUE(locations().ensureFolders().ok());
    EXPECT_EQ(locations().storedPath(root() + "/notes/A.md"), "notes/A.md");
    // A sibling whose name merely begins with the root's name is outside.
    const QString sibling = root() + "x/notes/A.md";
    EXPECT_EQ(locations().storedPath(sibling), sibling);
    EXPECT_EQ(locations().resolve("notes/A.md"), root() + "/notes/A.md");
    // An absolute stored path (a file outside the data root) is read as it is.
    EXPECT_EQ(locations().resolve("/elsewhere/B.md"), "/elsewhere/B.md");
}

TEST_F(DataFoldersTest, RelativeDataPathThroughSymbolicLink)
{
    ASSERT_TRUE(locations().ensureFolders().ok());
    const QString link = tempPath() + "/linked";
    ASSERT_TRUE(QFile::link(root(), link));
    EXPECT_EQ(locations().storedPath(link + "/notes/Work/New.md"), "notes/Work/New.md");
}

TEST_F(DataFoldersTest, LegacyLayoutMovesOnceAndNeverMerges)
{
    writeFile(root() + "/quorlin.db", "db");
    writeFile(root() + "/markdowns/A.md", "legacy");
    writeFile(root() + "/notes/B.md", "current"); // "notes" exists: markdowns stays
    writeFile(root() + "/screenshots/s.png", "png");
    writeFile(root() + "/answer.md", "report");
    writeFile(root() + "/audio/.DS_Store");

    DataLayout(locations()).migrateLegacyLayout();

    EXPECT_EQ(readFile(locations().databaseFile()), "db");
    EXPECT_FALSE(QFileInfo::exists(root() + "/quorlin.db"));
    EXPECT_EQ(readFile(locations().screenshotsDirectory() + "/s.png"), "png");
    EXPECT_EQ(readFile(locations().reportsDirectory() + "/answer.md"), "report");
    EXPECT_EQ(readFile(root() + "/markdowns/A.md"), "legacy");
    EXPECT_FALSE(QFileInfo::exists(root() + "/notes/A.md"));
    EXPECT_FALSE(QFileInfo::exists(root() + "/audio"));

    // Running again changes nothing.
    DataLayout(locations()).migrateLegacyLayout();
    EXPECT_EQ(readFile(root() + "/markdowns/A.md"), "legacy");
    EXPECT_EQ(readFile(locations().databaseFile()), "db");
}

TEST_F(DataFoldersTest, AudioFolderWithUserFilesStays)
{
    writeFile(root() + "/audio/.DS_Store");
    writeFile(root() + "/audio/voice.m4a");
    DataLayout(locations()).migrateLegacyLayout();
    EXPECT_TRUE(QFileInfo::exists(root() + "/audio/voice.m4a"));
}

TEST_F(DataFoldersTest, LegacyMoveNeverReplacesAnEmptyTargetFolder)
{
    QDir().mkpath(root() + "/wiki");
    writeFile(root() + "/wiki_markdowns/P.md", "page");
    DataLayout(locations()).migrateLegacyLayout();
    EXPECT_EQ(readFile(root() + "/wiki_markdowns/P.md"), "page");
    EXPECT_TRUE(QDir(root() + "/wiki").isEmpty());
}

TEST_F(DataFoldersTest, SweepMovesOnlyUnreferencedTopLevelFiles)
{
    ASSERT_TRUE(locations().ensureFolders().ok());
    const QString notes = locations().notesDirectory();
    writeFile(notes + "/Live.md", "live");
    writeFile(notes + "/Stray.md", "stray");
    writeFile(notes + "/.DS_Store");
    writeFile(notes + "/Work/Inner.md", "inner");
    writeFile(locations().wikiDirectory() + "/Page.md", "page");

    const int moved = DataLayout(locations()).sweepOrphansAtStartup(QStringList{"notes/Live.md"}, QStringList{});
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(readFile(notes + "/Live.md"), "live");
    EXPECT_EQ(readFile(locations().orphansDirectory() + "/notes/Stray.md"), "stray");
    EXPECT_EQ(readFile(locations().orphansDirectory() + "/wiki/Page.md"), "page");
    EXPECT_TRUE(QFileInfo::exists(notes + "/.DS_Store"));
    EXPECT_TRUE(QFileInfo::exists(notes + "/Work/Inner.md"));

    // A second stray of the same name never overwrites the first one set aside.
    writeFile(notes + "/Stray.md", "second");
    EXPECT_EQ(DataLayout(locations()).sweepOrphansAtStartup(QStringList{"notes/Live.md"}, QStringList{}), 0);
    EXPECT_EQ(readFile(notes + "/Stray.md"), "second");
    EXPECT_EQ(readFile(locations().orphansDirectory() + "/notes/Stray.md"), "stray");
}

TEST_F(DataFoldersTest, SweepSkipsWhenACatalogueReadFailedOrIsEmpty)
{
    ASSERT_TRUE(locations().ensureFolders().ok());
    writeFile(locations().notesDirectory() + "/A.md");
    EXPECT_EQ(DataLayout(locations()).sweepOrphansAtStartup(std::nullopt, QStringList{"wiki/P.md"}), 0);
    EXPECT_EQ(DataLayout(locations()).sweepOrphansAtStartup(QStringList{"notes/B.md"}, std::nullopt), 0);
    EXPECT_EQ(DataLayout(locations()).sweepOrphansAtStartup(QStringList{}, QStringList{}), 0);
    EXPECT_TRUE(QFileInfo::exists(locations().notesDirectory() + "/A.md"));
}

// A folder that cannot be listed is passed over and the sweep goes on with the next one.
TEST_F(DataFoldersTest, SweepGoesOnPastAFolderItCannotList)
{
    ASSERT_TRUE(locations().ensureFolders().ok());
    writeFile(locations().wikiDirectory() + "/Stray.md", "stray");
    const QString plainFile = tempPath() + "/notAFolder";
    writeFile(plainFile, "x");
    QStringList unlistable{plainFile, tempPath() + "/missing"};
    const QString locked = locations().notesDirectory();
    writeFile(locked + "/Kept.md", "kept");
    if (geteuid() != 0) { // permissions do not bind the super-user
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        unlistable.append(locked);
    }

    EXPECT_EQ(DataLayout(locations()).sweepOrphanFiles({QStringLiteral("notes/Live.md")},
                               unlistable + QStringList{locations().wikiDirectory()}),
              1);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFile(locations().orphansDirectory() + "/wiki/Stray.md"), "stray");
    EXPECT_EQ(readFile(plainFile), "x");
    EXPECT_EQ(readFile(locked + "/Kept.md"), "kept");
}

TEST_F(DataFoldersTest, ClearQuarantineAddsOwnerWrite)
{
    const QString path = tempPath() + "/ro.txt";
    writeFile(path);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    DataLayout::clearQuarantine(path);
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadGroup | QFileDevice::WriteGroup),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    DataLayout::clearQuarantine(tempPath() + "/missing.txt"); // nothing happens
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
