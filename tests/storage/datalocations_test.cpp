#include "storage/datalocations.h"

#include "support/datarootfixture.h"
#include "support/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace quorlin::storage {
namespace {

using quorlin::test::writeFile;

class DataLocationsTest : public quorlin::test::DataRootFixture {
protected:
    // Every path below the temporary folder and below the working folder, to show that a refused
    // start creates nothing anywhere.
    QStringList everything() const
    {
        QStringList paths;
        for (const QString &folder : {tempPath(), QDir::currentPath()}) {
            QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                paths << it.next();
        }
        paths.sort();
        return paths;
    }
};

TEST_F(DataLocationsTest, LayoutUnderABaseAndStoredPaths)
{
    const DataLocations locations = DataLocations::underBase("/base//x/", "/models/");
    EXPECT_EQ(locations.dataRoot(), "/base/x/data");
    EXPECT_EQ(locations.supportDirectory(), "/base/x/support");
    EXPECT_EQ(locations.modelsDirectory(), "/models");
    EXPECT_EQ(locations.wikiRevisionsDirectory(), "/base/x/data/.revisions/wiki");
    EXPECT_EQ(locations.orphansDirectory(), "/base/x/data/.orphans");
    EXPECT_EQ(locations.reportsDirectory(), "/base/x/support/reports");
    EXPECT_EQ(locations.resolve("notes/A.md"), "/base/x/data/notes/A.md");
    EXPECT_EQ(locations.resolve("/elsewhere/B.md"), "/elsewhere/B.md");
    EXPECT_EQ(locations.storedPath("/base/x/data/notes/A.md"), "notes/A.md");
    EXPECT_EQ(locations.storedPath("/elsewhere/B.md"), "/elsewhere/B.md");
}

// Bad locations are refused at start-up with one reason, before anything is created.
TEST_F(DataLocationsTest, BadInputIsRefusedWithOneClearReasonAndCreatesNothing)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *reasonPart;
    };
    const QString base = dataRootPath();
    const Case cases[] = {
        {"relative data root", [] { qputenv("QUORLIN_DATA_ROOT", "relative/root"); },
         "QUORLIN_DATA_ROOT must be an absolute path"},
        {"relative model folder", [] { qputenv("QUORLIN_MODELS_DIR", "./models"); },
         "QUORLIN_MODELS_DIR must be an absolute path"},
        {"data root that is a file",
         [&] {
             const QString file = tempPath() + "/plain";
             writeFile(file, "not a folder");
             qputenv("QUORLIN_DATA_ROOT", file.toUtf8());
         },
         "is not a folder"},
        {"support folder that is a file", [&] { writeFile(base + "/support", "x"); },
         "support folder"},
        {"model folder that is a file", [&] { writeFile(tempPath() + "/modelfile", "x");
             qputenv("QUORLIN_MODELS_DIR", (tempPath() + "/modelfile").toUtf8()); },
         "model folder"},
        // File modes do not bind the super-user that tests may run as; /proc refuses anyone.
        {"data root where no folder can be made",
         [] { qputenv("QUORLIN_DATA_ROOT", "/proc/quorlin-test"); },
         "The data root /proc/quorlin-test/data cannot be written: /proc lets no folder be made"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("QUORLIN_DATA_ROOT", base.toUtf8());
        qputenv("QUORLIN_MODELS_DIR", modelsPath().toUtf8());
        c.arrange();
        const QStringList before = everything();

        const auto locations = DataLocations::fromEnvironment();

        ASSERT_FALSE(locations.ok());
        EXPECT_TRUE(locations.error().contains(QLatin1String(c.reasonPart)))
            << locations.error().toStdString();
        EXPECT_EQ(everything(), before);
        QFile::remove(base + "/support");
    }
}

TEST_F(DataLocationsTest, UnreadableModelFolderIsRefused)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the super-user";
    ASSERT_TRUE(QFile::setPermissions(modelsPath(), QFile::WriteOwner));
    const auto locations = DataLocations::fromEnvironment();
    QFile::setPermissions(modelsPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_FALSE(locations.ok());
    EXPECT_TRUE(locations.error().contains(QLatin1String("cannot be read")));
}

} // namespace
} // namespace quorlin::storage
