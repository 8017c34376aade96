#include "app/datahousekeeping.h"

#include "storage/datalayout.h"
#include "storage/databasequeue.h"
#include "storage/recordrow.h"
#include "storage/source.h"
#include "storage/sourcerevision.h"
#include "storage/sqlconnection.h"
#include "storage/wiki.h"
#include "storage/wikirevision.h"
#include "support/datarootfixture.h"
#include "support/logcapture.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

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
    // Sets when the file or folder at relative was last written.
    void setWritten(const QString &relative, const QDateTime &when)
    {
        const qint64 msecs = when.toMSecsSinceEpoch();
        const timespec times[2] = {{msecs / 1000, (msecs % 1000) * 1000000}, {msecs / 1000, (msecs % 1000) * 1000000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(QDir(locations().dataRoot()).filePath(relative)).constData(),
                              times, 0),
                  0);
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

    void tidy(const QDateTime &launchedAt = QDateTime::currentDateTime())
    {
        tidyDataFolders(storage::SourceRepository(*queue, locations()),
                        storage::WikiRepository(*queue, locations()), [this] { ++purges; }, launchedAt);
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

// A quit during the housekeeping stops the walk over the memos; a catalogue cut short must
// not send live notes aside, so nothing is swept. Each page is polled before its read and once
// the read has the queue.
TEST_F(DataHousekeepingTest, CancelledHousekeepingStopsBetweenPagesAndSweepsNothing)
{
    fillCatalogue();
    for (const int allowedPolls : {0, 1, 2, 3, 4}) {
        int polls = 0;
        tidyDataFolders(storage::SourceRepository(*queue, locations()),
                        storage::WikiRepository(*queue, locations()), {}, QDateTime::currentDateTime(),
                        [&] { return ++polls > allowedPolls; });
        EXPECT_GT(polls, allowedPolls) << allowedPolls;
        EXPECT_TRUE(exists(QStringLiteral("notes/stray.md"))) << allowedPolls;
        EXPECT_TRUE(exists(QStringLiteral("wiki/stray-page.md"))) << allowedPolls;
        EXPECT_FALSE(exists(QStringLiteral(".orphans"))) << allowedPolls;
    }
    tidy();
    EXPECT_TRUE(exists(QStringLiteral(".orphans/notes/stray.md")));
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

// Imports killed half-way used to leave their copies in "raw/files" for good: the sweep looked
// at the notes and the wiki only.
TEST_F(DataHousekeepingTest, StoredCopiesLeftByUnfinishedImportsAreRemoved)
{
    const QDateTime launchedAt = QDateTime::currentDateTime();
    const QString suffix = storage::DataLayout::inProgressCopySuffix;
    const struct {
        const char *name;
        QString file;     // under raw/files
        qint64 ageInDays; // of its last write, before the launch
        bool referenced;  // a memo's stored file path
        bool kept;
    } cases[] = {
        {"copy of an import killed before its row", QStringLiteral("A.txt") + suffix, 0, false, false},
        {"old copy of a killed import", QStringLiteral("B.pdf") + suffix, 3, false, false},
        {"package of a killed import", QStringLiteral("C.rtfd") + suffix, 0, false, false},
        {"old copy no memo refers to", QStringLiteral("D.txt"), 2, false, false},
        {"fresh copy no memo refers to yet", QStringLiteral("E.txt"), 0, false, true},
        {"old copy of a memo", QStringLiteral("F.png"), 30, true, true},
        {"old copy a memo names by its full path", QStringLiteral("H.pdf"), 30, true, true},
    };
    QList<storage::Source> memos;
    for (const auto &c : cases) {
        const QString relative = QStringLiteral("raw/files/") + c.file;
        if (c.file.startsWith(u'C')) {
            ASSERT_TRUE(QDir(locations().dataRoot()).mkpath(relative));
            writeFile(relative + QStringLiteral("/TXT.rtf"));
        } else {
            writeFile(relative);
        }
        // Just before the launch at the youngest, as a killed run leaves it.
        setWritten(relative, launchedAt.addDays(-c.ageInDays).addSecs(-60));
        if (c.referenced) {
            storage::Source memo;
            memo.id = c.file;
            memo.type = storage::SourceType::file;
            memo.capturedAt = memo.createdAt = launchedAt;
            memo.filePath = c.file.startsWith(u'H') ? QDir(locations().dataRoot()).filePath(relative) : relative;
            memos.append(memo);
        }
    }
    ASSERT_TRUE(queue->write([&](storage::SqlConnection &db) {
                         for (storage::Source &memo : memos)
                             memo.save(db);
                     }).ok());
    // A copy an import of this run is writing now.
    writeFile(QStringLiteral("raw/files/G.txt") + suffix);

    tidy(launchedAt);
    for (const auto &c : cases)
        EXPECT_EQ(exists(QStringLiteral("raw/files/") + c.file), c.kept) << c.name;
    EXPECT_TRUE(exists(QStringLiteral("raw/files/G.txt") + suffix));
    EXPECT_FALSE(exists(QStringLiteral(".orphans/files")));
}

// An unreadable memo table tells nothing about which finished copies are referenced: only the
// unfinished ones go.
TEST_F(DataHousekeepingTest, UnreadableMemosKeepEveryFinishedCopy)
{
    const QDateTime launchedAt = QDateTime::currentDateTime();
    const QString unfinished = QStringLiteral("raw/files/A.txt") + storage::DataLayout::inProgressCopySuffix;
    for (const QString &relative : {QStringLiteral("raw/files/B.txt"), unfinished}) {
        writeFile(relative);
        setWritten(relative, launchedAt.addDays(-5));
    }
    queue.reset();
    const QString path = QDir(locations().supportDirectory()).filePath(QStringLiteral("quorlin.db"));
    ASSERT_TRUE(quorlin::test::damageTablePage(path, QStringLiteral("source")));
    open();
    ASSERT_TRUE(queue);
    ASSERT_FALSE(storedFilePaths(storage::SourceRepository(*queue, locations())));
    tidy(launchedAt);
    EXPECT_TRUE(exists(QStringLiteral("raw/files/B.txt")));
    EXPECT_FALSE(exists(unfinished));
}

// A write refused by another program's lock, or a process stopped between a snapshot and its
// row, left snapshot files no revision names; the housekeeping removes them with the rest, note
// and page alike, and keeps the snapshots with rows, those of this launch and the user's files.
TEST_F(DataHousekeepingTest, SnapshotsNoRevisionNamesAreRemoved)
{
    fillCatalogue();
    const QDateTime launchedAt = QDateTime::currentDateTime();
    const QString noteSnapshot = QStringLiteral(".revisions/notes/s1/5B0E1D2C-0000-4000-8000-000000000001.md");
    const QString pageSnapshot = QStringLiteral(".revisions/wiki/w1/5B0E1D2C-0000-4000-8000-000000000002.md");
    storage::SourceRevision noteRevision;
    noteRevision.id = QFileInfo(noteSnapshot).completeBaseName();
    noteRevision.sourceId = QStringLiteral("s1");
    noteRevision.snapshotPath = noteSnapshot;
    noteRevision.createdAt = launchedAt;
    storage::WikiRevision pageRevision;
    pageRevision.id = QFileInfo(pageSnapshot).completeBaseName();
    pageRevision.wikiId = QStringLiteral("w1");
    pageRevision.snapshotPath = pageSnapshot;
    pageRevision.createdAt = launchedAt;
    ASSERT_TRUE(queue->write([&](storage::SqlConnection &db) {
                         noteRevision.insert(db);
                         storage::recordrow::insertRow(db, storage::WikiRevision::tableName, pageRevision.toRow());
                     }).ok());
    const struct {
        const char *name;
        QString file;
        bool beforeLaunch;
        bool kept;
    } cases[] = {
        {"note snapshot with its row", noteSnapshot, true, true},
        {"page snapshot with its row", pageSnapshot, true, true},
        {"note snapshot without a row", QStringLiteral(".revisions/notes/s1/5B0E1D2C-0000-4000-8000-0000000000A1.md"),
         true, false},
        {"page snapshot without a row", QStringLiteral(".revisions/wiki/w1/5B0E1D2C-0000-4000-8000-0000000000A2.md"),
         true, false},
        {"snapshot of this launch, its row on its way",
         QStringLiteral(".revisions/wiki/w1/5B0E1D2C-0000-4000-8000-0000000000A3.md"), false, true},
        {"the user's file", QStringLiteral(".revisions/notes/s1/keep me.md"), true, true},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(QDir(locations().dataRoot()).mkpath(QFileInfo(c.file).path()));
        writeFile(c.file);
        if (c.beforeLaunch)
            setWritten(c.file, launchedAt.addSecs(-60));
    }
    quorlin::test::LogCapture log;
    tidy(launchedAt);
    for (const auto &c : cases)
        EXPECT_EQ(exists(c.file), c.kept) << c.name;
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Removed 1 snapshot files no source_revision row names")), 1);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Removed 1 snapshot files no wiki_revision row names")), 1);
}

} // namespace
} // namespace quorlin::app
