#include "app/datahousekeeping.h"

#include "storage/appdatabase.h"
#include "storage/datalayout.h"
#include "storage/databasequeue.h"
#include "storage/recordrow.h"
#include "storage/sourcenotefiles.h"
#include "storage/source.h"
#include "storage/sourcerevision.h"
#include "storage/sqlconnection.h"
#include "storage/wiki.h"
#include "storage/wikirevision.h"
#include "support/casenames.h"
#include "support/datarootfixture.h"
#include "support/logcapture.h"
#include "support/storagefailure.h"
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
                        storage::WikiRepository(*queue, locations()), [this] { ++purges; }, launchedAt, false);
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
                        storage::WikiRepository(*queue, locations()), {}, QDateTime::currentDateTime(), false,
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
// at the notes and the wiki only. An old finished copy no memo names is set aside, never erased.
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
        bool setAside; // in ".orphans/files"
    } cases[] = {
        {"copy of an import killed before its row", QStringLiteral("A.txt") + suffix, 0, false, false, false},
        {"old copy of a killed import", QStringLiteral("B.pdf") + suffix, 3, false, false, false},
        {"package of a killed import", QStringLiteral("C.rtfd") + suffix, 0, false, false, false},
        {"old copy no memo refers to", QStringLiteral("D.txt"), 2, false, false, true},
        {"fresh copy no memo refers to yet", QStringLiteral("E.txt"), 0, false, true, false},
        {"old copy of a memo", QStringLiteral("F.png"), 30, true, true, false},
        {"old copy a memo names by its full path", QStringLiteral("H.pdf"), 30, true, true, false},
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
    for (const auto &c : cases) {
        EXPECT_EQ(exists(QStringLiteral("raw/files/") + c.file), c.kept) << c.name;
        EXPECT_EQ(exists(QStringLiteral(".orphans/files/") + c.file), c.setAside) << c.name;
    }
    EXPECT_TRUE(exists(QStringLiteral("raw/files/G.txt") + suffix));
}

// An unreadable memo table tells nothing about which copies are referenced: a launch that
// cannot read its catalogue touches none of them, unfinished ones included (a later one removes
// those).
TEST_F(DataHousekeepingTest, UnreadableMemosKeepEveryCopy)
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
    EXPECT_TRUE(exists(unfinished));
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

// What a launch finds, for the table below.
enum class Found { memoDeleted, databaseRecreated, emptyCatalogue, unreadableRow, writeRefused };

struct Situation {
    const char *name;
    Found found;
    bool sweeps; // whether the sweeps may judge the files by the rows
};

void PrintTo(const Situation &situation, std::ostream *out)
{
    *out << situation.name;
}

// What becomes of a file of the data root when the sweeps run; when they do not, it stays.
enum class Fate { stays, setAside, removed };

struct Planted {
    const char *kind;
    QString path;
    Fate whenSwept;
};

class HousekeepingSituationTest : public DataHousekeepingTest, public ::testing::WithParamInterface<Situation> {
protected:
    static QString snapshot(const char *folder, const QString &owner, int number)
    {
        return QStringLiteral(".revisions/%1/%2/5B0E1D2C-0000-4000-8000-%3.md")
            .arg(QLatin1String(folder), owner)
            .arg(number, 12, 10, QLatin1Char('0'));
    }

    // A memo "s1" with its note, file copy, screenshot and one revision; a page "w1" with its
    // file and one revision; a memo "s2" and a page "w2" deleted with their revisions' rows
    // (their snapshots stay); and what the sweeps act on: files no row names in every folder, a
    // copy of an import that never finished, snapshots of "s1" and "w1" no row names.
    QList<Planted> plantLibrary(const QDateTime &launchedAt)
    {
        const QList<Planted> planted{
            {"note snapshots", snapshot("notes", "s1", 1), Fate::stays},
            {"note snapshots", snapshot("notes", "s2", 2), Fate::stays},
            {"note snapshots", snapshot("notes", "s1", 3), Fate::removed},
            {"wiki snapshots", snapshot("wiki", "w1", 4), Fate::stays},
            {"wiki snapshots", snapshot("wiki", "w2", 5), Fate::stays},
            {"wiki snapshots", snapshot("wiki", "w1", 6), Fate::removed},
            {"file copies", QStringLiteral("raw/files/kept.pdf"), Fate::stays},
            {"file copies", QStringLiteral("raw/files/stray.pdf"), Fate::setAside},
            {"file copies", QStringLiteral("raw/files/half.pdf") + storage::DataLayout::inProgressCopySuffix,
             Fate::removed},
            {"screenshots", QStringLiteral("raw/screenshots/kept.png"), Fate::stays},
            {"screenshots", QStringLiteral("raw/screenshots/stray.png"), Fate::stays},
            {"notes", QStringLiteral("notes/Kept.md"), Fate::stays},
            {"notes", QStringLiteral("notes/stray.md"), Fate::setAside},
            {"notes", QStringLiteral("wiki/Page.md"), Fate::stays},
            {"notes", QStringLiteral("wiki/stray-page.md"), Fate::setAside},
        };
        const QDateTime now = QDateTime::currentDateTimeUtc();
        storage::Source kept;
        kept.id = QStringLiteral("s1");
        kept.type = storage::SourceType::file;
        kept.title = QStringLiteral("Kept");
        kept.capturedAt = kept.createdAt = now;
        kept.markdownPath = QStringLiteral("notes/Kept.md");
        kept.filePath = QStringLiteral("raw/files/kept.pdf");
        kept.screenshotPath = QStringLiteral("raw/screenshots/kept.png");
        storage::Source deleted = kept;
        deleted.id = QStringLiteral("s2");
        deleted.title = QStringLiteral("Deleted");
        deleted.markdownPath = deleted.filePath = deleted.screenshotPath = std::nullopt;
        storage::Wiki page;
        page.id = QStringLiteral("w1");
        page.title = QStringLiteral("Page");
        page.topicSlug = QStringLiteral("page");
        page.createdAt = page.updatedAt = now;
        page.markdownPath = QStringLiteral("wiki/Page.md");
        storage::Wiki deletedPage = page;
        deletedPage.id = QStringLiteral("w2");
        deletedPage.topicSlug = QStringLiteral("deleted");
        deletedPage.markdownPath = std::nullopt;
        const auto noteRevision = [&](const QString &owner, const QString &path) {
            storage::SourceRevision revision;
            revision.id = QFileInfo(path).completeBaseName();
            revision.sourceId = owner;
            revision.snapshotPath = path;
            revision.createdAt = now;
            return revision;
        };
        const auto pageRevision = [&](const QString &owner, const QString &path) {
            storage::WikiRevision revision;
            revision.id = QFileInfo(path).completeBaseName();
            revision.wikiId = owner;
            revision.snapshotPath = path;
            revision.createdAt = now;
            return revision.toRow();
        };
        EXPECT_TRUE(queue->write([&](storage::SqlConnection &db) {
                             kept.save(db);
                             deleted.save(db);
                             page.save(db);
                             deletedPage.save(db);
                             noteRevision(QStringLiteral("s1"), planted[0].path).insert(db);
                             noteRevision(QStringLiteral("s2"), planted[1].path).insert(db);
                             storage::recordrow::insertRow(db, storage::WikiRevision::tableName,
                                                           pageRevision(QStringLiteral("w1"), planted[3].path));
                             storage::recordrow::insertRow(db, storage::WikiRevision::tableName,
                                                           pageRevision(QStringLiteral("w2"), planted[4].path));
                             // Their revisions' rows go with them; the snapshot files stay.
                             db.execute(QStringLiteral("DELETE FROM source WHERE id = 's2'"));
                             db.execute(QStringLiteral("DELETE FROM wiki WHERE id = 'w2'"));
                         }).ok());
        for (const Planted &file : planted) {
            EXPECT_TRUE(QDir(locations().dataRoot()).mkpath(QFileInfo(file.path).path()));
            writeFile(file.path);
            setWritten(file.path, launchedAt.addDays(-3));
        }
        return planted;
    }

    // The database file replaced by junk, set aside at the next opening and made again; a memo
    // is saved in the new file before the housekeeping runs, as a capture at start-up does.
    void recreateDatabase()
    {
        queue.reset();
        const QString path = locations().databaseFile();
        for (const char *suffix : {"-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        QFile junk(path);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        junk.write(QByteArray(8192, 'j'));
        junk.close();
        auto opening = storage::AppDatabase::openDatabaseRecovering(locations());
        ASSERT_TRUE(opening.database);
        ASSERT_FALSE(opening.movedAsideTo.isEmpty());
        recovered = std::move(opening.database);
        storage::Source captured;
        captured.id = QStringLiteral("s9");
        captured.title = QStringLiteral("New");
        captured.capturedAt = captured.createdAt = QDateTime::currentDateTimeUtc();
        captured.markdownPath = QStringLiteral("notes/New.md");
        writeFile(*captured.markdownPath);
        ASSERT_TRUE(recovered->dbQueue().write([&](storage::SqlConnection &db) { captured.save(db); }).ok());
    }

    storage::DatabaseQueue &database() { return recovered ? recovered->dbQueue() : *queue; }

    std::unique_ptr<storage::AppDatabase> recovered;
};

// Start-up housekeeping removes only what this program left unfinished and sets aside what no
// row names, and only when the rows can say what is whose: a deleted memo's or page's snapshots
// always stay, and a launch whose database was made again, is empty or cannot be read whole
// touches nothing. Nothing but the unfinished leftovers ever leaves the data root.
TEST_P(HousekeepingSituationTest, KeepsWhatTheDataModelKeeps)
{
    const Situation &situation = GetParam();
    const QDateTime launchedAt = QDateTime::currentDateTime();
    const QList<Planted> planted = plantLibrary(launchedAt);
    switch (situation.found) {
    case Found::memoDeleted:
        break;
    case Found::databaseRecreated:
        recreateDatabase();
        break;
    case Found::emptyCatalogue:
        ASSERT_TRUE(queue->write([](storage::SqlConnection &db) {
                             db.execute(QStringLiteral("DELETE FROM source"));
                             db.execute(QStringLiteral("DELETE FROM wiki"));
                         }).ok());
        break;
    case Found::unreadableRow:
        // A memo whose capture time no version of the program wrote: its row cannot be decoded.
        ASSERT_TRUE(queue->write([](storage::SqlConnection &db) {
                             db.execute(QStringLiteral("UPDATE source SET captured_at = 'not a time' WHERE id = 's1'"));
                         }).ok());
        break;
    case Found::writeRefused: {
        auto source = queue->read([](storage::SqlConnection &db) {
            return storage::SourceRepository::source(db, QStringLiteral("s1"));
        });
        ASSERT_TRUE(source.ok() && source.value());
        const quorlin::test::StorageFailure locked(*queue, quorlin::test::StorageFailure::Kind::locked);
        EXPECT_FALSE(storage::SourceNoteFiles(storage::SourceRepository(*queue, locations()))
                         .writeMarkdown(QStringLiteral("a new text"), *source.value(),
                                        storage::SourceRevisionReason::edit)
                         .ok());
        break;
    }
    }
    if (situation.found == Found::writeRefused) {
        // The refused write took its snapshot away itself.
        EXPECT_EQ(QDir(QDir(locations().dataRoot()).filePath(QStringLiteral(".revisions/notes/s1")))
                      .entryList(QDir::Files)
                      .size(),
                  2);
    }

    tidyDataFolders(storage::SourceRepository(database(), locations()),
                    storage::WikiRepository(database(), locations()), {}, launchedAt,
                    recovered && recovered->isNewFile());

    for (const Planted &file : planted) {
        const Fate fate = situation.sweeps ? file.whenSwept : Fate::stays;
        const QString aside = QStringLiteral(".orphans/") + QFileInfo(QFileInfo(file.path).path()).fileName()
                              + QLatin1Char('/') + QFileInfo(file.path).fileName();
        EXPECT_EQ(exists(file.path), fate == Fate::stays) << file.kind << ": " << file.path.toStdString();
        EXPECT_EQ(exists(aside), fate == Fate::setAside) << file.kind << ": " << file.path.toStdString();
    }
    if (situation.found == Found::databaseRecreated) {
        EXPECT_TRUE(exists(QStringLiteral("notes/New.md")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Launches, HousekeepingSituationTest,
    ::testing::Values(Situation{"memo and page deleted", Found::memoDeleted, true},
                      Situation{"database set aside and recreated", Found::databaseRecreated, false},
                      Situation{"empty catalogue", Found::emptyCatalogue, false},
                      Situation{"unreadable row", Found::unreadableRow, false},
                      Situation{"write refused", Found::writeRefused, true}),
    quorlin::test::CaseNames());

// A title holding half of a UTF-16 pair alone (a model's reply may) once named the file one way
// on disk and stored its path another, so the next start sent the page's file aside.
TEST_F(DataHousekeepingTest, TitlesWithAnUnpairedSurrogateKeepTheirFiles)
{
    const QString title = QStringLiteral("Plan ") + QChar(char16_t(0xD83D)) + QStringLiteral(" B");
    storage::Source memo;
    memo.id = QStringLiteral("s1");
    memo.title = title;
    memo.capturedAt = memo.createdAt = QDateTime::currentDateTimeUtc();
    storage::Wiki page;
    page.id = QStringLiteral("w1");
    page.title = title;
    page.topicSlug = QStringLiteral("plan");
    page.createdAt = page.updatedAt = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(queue->write([&](storage::SqlConnection &db) {
                         memo.save(db);
                         page.save(db);
                     }).ok());
    ASSERT_TRUE(storage::SourceNoteFiles(storage::SourceRepository(*queue, locations()))
                    .writeMarkdown(QStringLiteral("memo text"), memo, storage::SourceRevisionReason::edit)
                    .ok());
    ASSERT_TRUE(storage::WikiRepository(*queue, locations())
                    .writeMarkdown(QStringLiteral("page text"), page, storage::WikiRevisionReason::edit)
                    .ok());
    const QString expectedName = QStringLiteral("Plan ") + QChar::ReplacementCharacter + QStringLiteral(" B.md");

    for (int launch = 0; launch < 2; ++launch) {
        tidy();
        const auto notes = storedNotePaths(storage::SourceRepository(*queue, locations()));
        const auto pages = storedWikiPaths(storage::WikiRepository(*queue, locations()));
        ASSERT_TRUE(notes && pages);
        ASSERT_EQ(notes->size(), 1);
        ASSERT_EQ(pages->size(), 1);
        for (const QString &path : {notes->first(), pages->first()}) {
            EXPECT_EQ(QFileInfo(path).fileName(), expectedName) << launch;
            EXPECT_TRUE(exists(path)) << launch << ": " << path.toStdString();
        }
        EXPECT_FALSE(exists(QStringLiteral(".orphans"))) << launch;
    }
}

} // namespace
} // namespace quorlin::app
