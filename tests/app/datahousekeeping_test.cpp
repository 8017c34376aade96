#include "app/datahousekeeping.h"

#include "storage/databasequeue.h"
#include "storage/source.h"
#include "storage/sqlconnection.h"
#include "storage/wiki.h"
#include "support/datarootfixture.h"
#include "support/logcapture.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quorlin::app {
namespace {

class DataHousekeepingTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        ASSERT_TRUE(locations().ensureFolders().ok());
        open();
    }

    void open() { queue = quorlin::test::openMigratedTestDatabase(locations().supportDirectory()); }

    void writeFile(const QString &relative)
    {
        QFile file(QDir(locations().dataRoot()).filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# note\n");
    }
    bool exists(const QString &relative) const
    {
        return QFileInfo::exists(QDir(locations().dataRoot()).filePath(relative));
    }

    // One memo and one wiki page with their files, and one stray file in each folder.
    void fillCatalogue()
    {
        storage::Source source;
        source.id = QStringLiteral("s1");
        source.title = QStringLiteral("Kept");
        source.content = QStringLiteral("text");
        source.capturedAt = source.createdAt = QDateTime::currentDateTimeUtc();
        source.markdownPath = QStringLiteral("notes/Kept.md");
        storage::Wiki wiki;
        wiki.id = QStringLiteral("w1");
        wiki.title = QStringLiteral("Page");
        wiki.topicSlug = QStringLiteral("page");
        wiki.createdAt = wiki.updatedAt = QDateTime::currentDateTimeUtc();
        wiki.markdownPath = QStringLiteral("wiki/Page.md");
        ASSERT_TRUE(queue->write([&](storage::SqlConnection &db) {
                             source.save(db);
                             wiki.save(db);
                         }).ok());
        writeFile(QStringLiteral("notes/Kept.md"));
        writeFile(QStringLiteral("wiki/Page.md"));
        writeFile(QStringLiteral("notes/stray.md"));
        writeFile(QStringLiteral("wiki/stray-page.md"));
    }

    void tidy()
    {
        tidyDataFolders(storage::SourceRepository(*queue, locations()),
                        storage::WikiRepository(*queue, locations()), [this] { ++purges; });
    }

    std::unique_ptr<storage::DatabaseQueue> queue;
    int purges = 0;
};

TEST_F(DataHousekeepingTest, UnreferencedFilesGoToOrphansAndStoredOnesStay)
{
    fillCatalogue();
    quorlin::test::LogCapture log;
    tidy();
    EXPECT_EQ(purges, 1);
    EXPECT_FALSE(exists(QStringLiteral("notes/stray.md")));
    EXPECT_FALSE(exists(QStringLiteral("wiki/stray-page.md")));
    EXPECT_TRUE(exists(QStringLiteral(".orphans/notes/stray.md")));
    EXPECT_TRUE(exists(QStringLiteral(".orphans/wiki/stray-page.md")));
    const auto notes = storedNotePaths(storage::SourceRepository(*queue, locations()));
    const auto pages = storedWikiPaths(storage::WikiRepository(*queue, locations()));
    ASSERT_TRUE(notes && pages);
    for (const QString &path : *notes + *pages)
        EXPECT_TRUE(exists(path)) << path.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Orphan sweep: 2개를 .orphans 로 옮김")), 1);
}

TEST_F(DataHousekeepingTest, EmptyCatalogueSweepsNothing)
{
    writeFile(QStringLiteral("notes/stray.md"));
    writeFile(QStringLiteral("wiki/stray-page.md"));
    quorlin::test::LogCapture log;
    tidy();
    EXPECT_TRUE(exists(QStringLiteral("notes/stray.md")));
    EXPECT_TRUE(exists(QStringLiteral("wiki/stray-page.md")));
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Skip orphan sweep: catalogue is empty")), 1);
}

// The memo table still reads, so its note is in the catalogue; the unreadable wiki table must
// not make every wiki page look unreferenced.
TEST_F(DataHousekeepingTest, OneFailedCatalogueReadSweepsNothing)
{
    fillCatalogue();
    queue.reset();
    const QString path = QDir(locations().supportDirectory()).filePath(QStringLiteral("quorlin.db"));
    ASSERT_TRUE(quorlin::test::damageTablePage(path, QStringLiteral("wiki")));
    open();
    ASSERT_TRUE(queue);
    EXPECT_TRUE(storedNotePaths(storage::SourceRepository(*queue, locations())));
    EXPECT_FALSE(storedWikiPaths(storage::WikiRepository(*queue, locations())));
    quorlin::test::LogCapture log;
    tidy();
    for (const char *file : {"notes/Kept.md", "notes/stray.md", "wiki/Page.md", "wiki/stray-page.md"})
        EXPECT_TRUE(exists(QLatin1String(file))) << file;
    EXPECT_FALSE(exists(QStringLiteral(".orphans")));
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Skip orphan sweep: the catalogue could not be read")), 1);
}

} // namespace
} // namespace quorlin::app
