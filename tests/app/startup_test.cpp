#include "app/startup.h"

#include "app/appstate.h"

#include "capture/fileimporter.h"
#include "platform/workpool.h"

#include "storage/appdatabase.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "storage/wikirepository.h"
#include "support/datarootfixture.h"
#include "support/fulldiskvfs.h"
#include "support/heldlock.h"
#include "support/readonlydatabasefiles.h"
#include "support/testdatabase.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace quorlin::app {
namespace {

class StartupTest : public quorlin::test::DataRootFixture {
protected:
    // The state start-up made; null when it failed, with the failure kept.
    std::unique_ptr<AppState> start()
    {
        auto started = makeAppState(locations());
        if (!started) {
            m_failure = started.error();
            return nullptr;
        }
        m_started = std::move(started).value();
        return std::move(m_started.state);
    }

    std::optional<StartupFailure> m_failure;
    StartedApp m_started;
};

TEST_F(StartupTest, OpensAndMigratesTheDatabase)
{
    const auto state = start();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(QFileInfo(locations().databaseFile()).isFile());
    EXPECT_FALSE(m_failure.has_value());
    EXPECT_TRUE(m_started.damagedDatabaseLocation.isEmpty());
    m_started.checkDatabase();
    EXPECT_FALSE(m_started.databaseDamageFound.result().has_value());
    EXPECT_NE(m_started.usage, nullptr);
    EXPECT_NE(m_started.diagnostics, nullptr);
}

TEST_F(StartupTest, KeepsWhereADamagedDatabaseWasSetAside)
{
    ASSERT_TRUE(QDir().mkpath(locations().supportDirectory()));
    QFile damaged(locations().databaseFile());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();

    const auto state = start();
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(m_failure.has_value());
    const QString location = m_started.damagedDatabaseLocation;
    ASSERT_FALSE(location.isEmpty());
    EXPECT_TRUE(QFileInfo(location).fileName().startsWith("quorlin-damaged-"));
    EXPECT_EQ(QFileInfo(location).size(), 8192);
}

// A page damaged on disk in an already migrated database goes unseen by the opening. Start-up
// carries on; its check finds the damage for the main window's notice and moves nothing.
TEST_F(StartupTest, ReportsAPageDamagedOnDiskAndMovesNothing)
{
    const QString path = locations().databaseFile();
    {
        auto opened = storage::AppDatabase::openDefault(locations());
        ASSERT_TRUE(opened.ok());
        ASSERT_TRUE(opened.value()->dbQueue().write([](storage::SqlConnection &db) {
            db.execute(QStringLiteral("INSERT INTO source (id, type, captured_at) VALUES ('m', 'note', '2025')"));
        }).ok());
    }
    ASSERT_TRUE(test::damageTablePage(path, QStringLiteral("source")));
    const QByteArray damaged = test::readFile(path);

    const auto state = start();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(m_started.damagedDatabaseLocation.isEmpty());
    // Begun only when asked for: the launch asks once the main window is on screen.
    EXPECT_FALSE(m_started.databaseDamageFound.isFinished());
    m_started.checkDatabase();
    const std::optional<storage::DatabaseError> found = m_started.databaseDamageFound.result();
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->isCorruption());
    EXPECT_EQ(test::readFile(path), damaged);
    EXPECT_EQ(QDir(locations().supportDirectory())
                  .entryList({QStringLiteral("quorlin-damaged-*")}, QDir::Files),
              QStringList());
}

// A program closed before its window showed never begins the check: closing the database ends
// it with nothing found, and a start asked for afterwards does nothing.
TEST_F(StartupTest, ADatabaseClosedBeforeTheCheckBeginsEndsItFindingNothing)
{
    {
        auto opened = storage::AppDatabase::openDefault(locations());
        ASSERT_TRUE(opened.ok());
    }
    ASSERT_TRUE(test::damageTablePage(locations().databaseFile(), QStringLiteral("source")));
    const auto state = start();
    ASSERT_NE(state, nullptr);
    state->database().close();
    ASSERT_TRUE(m_started.databaseDamageFound.isFinished());
    EXPECT_FALSE(m_started.databaseDamageFound.result().has_value());
    m_started.checkDatabase();
    EXPECT_EQ(m_started.databaseDamageFound.resultCount(), 1);
}

// A process stopped between removing a snapshot file and its row left a revision that cannot
// be opened; the next start forgets it, for notes and pages alike.
TEST_F(StartupTest, RemovesRevisionsWhoseSnapshotFileIsGone)
{
    using namespace storage;
    {
        auto opened = AppDatabase::openDefault(locations());
        ASSERT_TRUE(opened.ok());
        DatabaseQueue &queue = opened.value()->dbQueue();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        Source note;
        note.id = QStringLiteral("N");
        note.type = SourceType::note;
        note.capturedAt = now;
        note.createdAt = now;
        ASSERT_TRUE(queue.write([&](SqlConnection &db) { note.save(db); }).ok());
        Wiki page;
        page.id = QStringLiteral("P");
        page.title = QStringLiteral("Page");
        page.topicSlug = QStringLiteral("page");
        page.createdAt = now;
        page.updatedAt = now;
        for (const QString &text : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}) {
            ASSERT_TRUE(SourceNoteFiles(SourceRepository(queue, locations())).writeMarkdown(text, note, SourceRevisionReason::edit).ok());
            ASSERT_TRUE(WikiRepository(queue, locations()).writeMarkdown(text, page, WikiRevisionReason::edit).ok());
        }
        for (const char *table : {"source_revision", "wiki_revision"}) {
            const auto path = queue.read([&](SqlConnection &db) {
                return db.queryValue(QStringLiteral("SELECT snapshot_path FROM %1 LIMIT 1").arg(table)).toString();
            });
            ASSERT_TRUE(path.ok());
            ASSERT_TRUE(QFile::remove(locations().resolve(path.value())));
        }
    }

    ASSERT_NE(start(), nullptr);

    auto connection = SqlConnection::open(locations().databaseFile());
    ASSERT_TRUE(connection.ok());
    for (const char *table : {"source_revision", "wiki_revision"}) {
        const QList<QVariantMap> rows = connection.value()->queryAll(
            QStringLiteral("SELECT snapshot_path FROM %1").arg(table));
        ASSERT_EQ(rows.size(), 1) << table;
        EXPECT_TRUE(QFileInfo::exists(QDir(locations().dataRoot())
                                          .filePath(rows[0].value("snapshot_path").toString())));
    }
}

// A folder where the file should be: the failure's alert says nothing was touched, the process
// is to end with status 1, and nothing is moved.
TEST_F(StartupTest, DatabaseThatCannotBeOpenedReturnsTheAlertAndStatusOne)
{
    ASSERT_TRUE(QDir().mkpath(locations().databaseFile() + "/blocked"));
    EXPECT_EQ(start(), nullptr);
    ASSERT_TRUE(m_failure.has_value());
    EXPECT_EQ(m_failure->message, QStringLiteral("Quorlin 를 열 수 없어요"));
    EXPECT_EQ(m_failure->button, QStringLiteral("종료"));
    EXPECT_FALSE(m_failure->retryButton.has_value()) << "trying again cannot help";
    EXPECT_TRUE(m_failure->informative.startsWith(
        QStringLiteral("저장소를 열지 못했어요. 디스크 여유 공간과 폴더 권한을 확인한 뒤 다시 열어 "
                       "주세요. 기존 기록은 지우거나 옮기지 않았어요.\n\n")));
    EXPECT_GT(m_failure->informative.size(),
              fatalStorageInformativeText(false, std::nullopt).size());
    EXPECT_EQ(m_failure->exitStatus, 1);
    // Nothing was moved aside: the blocking folder is still where it was.
    EXPECT_TRUE(QFileInfo(locations().databaseFile() + "/blocked").isDir());
    EXPECT_EQ(QDir(locations().supportDirectory())
                  .entryList({QStringLiteral("quorlin-damaged-*")}, QDir::AllEntries),
              QStringList());
}

// Another program holding the file at start (the sqlite3 shell, a backup tool): let go within
// the wait, the program opens; held past it, the alert tells the lock with a way to try again,
// nothing is moved or changed, and trying again once it is let go opens the program.
TEST_F(StartupTest, ALockedDatabaseWaitsThenOffersToTryAgain)
{
    using namespace std::chrono_literals;
    using quorlin::test::HeldLock;
    for (const HeldLock::Kind kind : {HeldLock::Kind::read, HeldLock::Kind::write}) {
        for (const bool heldPastTheWait : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (kind == HeldLock::Kind::read ? "read" : "write")
                                              << (heldPastTheWait ? ", held past the wait" : ", let go"));
            // A file of an older version, in the rollback-journal mode it used.
            ASSERT_NE(start(), nullptr);
            m_started = StartedApp();
            {
                sqlite3 *db = nullptr;
                ASSERT_EQ(sqlite3_open_v2(locations().databaseFile().toUtf8().constData(), &db,
                                          SQLITE_OPEN_READWRITE, nullptr),
                          SQLITE_OK);
                ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
                sqlite3_close_v2(db);
            }
            const QByteArray before = quorlin::test::readFile(locations().databaseFile());
            storage::SqlConnection::setLockWait(heldPastTheWait ? 200ms : storage::SqlConnection::defaultLockWait);
            HeldLock lock(locations().databaseFile(), kind);
            ASSERT_TRUE(lock.isHeld()) << lock.error().toStdString();
            if (!heldPastTheWait)
                lock.releaseAfter(500ms);
            m_failure.reset();
            std::unique_ptr<AppState> state = start();
            if (heldPastTheWait) {
                EXPECT_EQ(state, nullptr);
                ASSERT_TRUE(m_failure.has_value());
                EXPECT_EQ(m_failure->message, QStringLiteral("Quorlin 를 열 수 없어요"));
                EXPECT_EQ(m_failure->informative,
                          QStringLiteral("다른 프로그램이 데이터베이스를 쓰고 있어요. 잠시 후 다시 시도해 주세요. "
                                         "기존 기록은 지우거나 옮기지 않았어요."));
                EXPECT_EQ(m_failure->retryButton, std::optional<QString>(QStringLiteral("다시 시도")));
                EXPECT_EQ(m_failure->button, QStringLiteral("종료"));
                lock.release();
                EXPECT_EQ(quorlin::test::readFile(locations().databaseFile()), before);
                EXPECT_EQ(QDir(locations().supportDirectory())
                              .entryList({QStringLiteral("quorlin-damaged-*")}, QDir::AllEntries),
                          QStringList());
                // The user tries again once the other program has let go.
                state = start();
            }
            storage::SqlConnection::setLockWait(storage::SqlConnection::defaultLockWait);
            EXPECT_NE(state, nullptr);
            state.reset();
            m_started = StartedApp();
        }
    }
}

// The quit right after a file was chosen: the stored file is whole (its row and its copy), or
// nothing of it is kept and the next start names it; never a copy without a row or the reverse.
TEST_F(StartupTest, AQuitRightAfterAnImportStartsKeepsTheFileWholeOrNamesIt)
{
    const QString file = QDir(tempPath()).filePath(QStringLiteral("고른 파일.txt"));
    quorlin::test::writeFile(file, "끝나기 직전에 고른 파일");
    std::unique_ptr<AppState> state = start();
    ASSERT_NE(state, nullptr);
    // On the work pool, as the window's import runs: the quit waits for that pool.
    QFuture<Result<storage::Source, capture::FileImportError>> import = QtConcurrent::run(
        &platform::workPool(),
        [repository = state->sourceRepository(), file] { return capture::FileImporter::importFile(file, repository); });
    state.reset();
    const auto imported = import.result();

    auto reopened = storage::AppDatabase::open(locations().databaseFile());
    ASSERT_TRUE(reopened.ok());
    const QList<QVariantMap> rows = reopened.value()->dbQueue()
                                        .read([](storage::SqlConnection &db) {
                                            return db.queryAll(QStringLiteral("SELECT file_path FROM source"));
                                        })
                                        .value();
    const QStringList copies = QDir(locations().filesDirectory()).entryList(QDir::Files);
    const QStringList told = capture::FileImporter::takeNotImportedAtQuit();
    if (imported.ok()) {
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(copies, QStringList{QFileInfo(rows.first().value("file_path").toString()).fileName()});
        EXPECT_EQ(told, QStringList());
    } else {
        EXPECT_EQ(rows.size(), 0);
        EXPECT_EQ(copies, QStringList());
        EXPECT_EQ(told, QStringList{file}) << imported.error().logText().toStdString();
    }
}

// A start on a disk with no room left: the library opens and reads as before, start-up tells it
// in Korean with a way to try again, a save fails as a full disk and leaves the file as it was,
// and trying again with room opens the library as usual. Where the log's shared memory cannot
// grow, the file is held alone and saves go through as soon as room is made. Where not even an
// empty file can be made (SQLite then says only "unable to open database file", and the start
// used to end there, in English), the file is read as it stands, and the first save once room
// is made opens it for writing in its place, without opening the library again.
TEST_F(StartupTest, AFullDiskOpensTheLibraryAndSavingWaitsForSpace)
{
    const auto memo = [](const QString &id) {
        storage::Source source;
        source.id = id;
        source.type = storage::SourceType::note;
        source.content = QStringLiteral("가득 찬 디스크의 메모 ") + id;
        source.capturedAt = QDateTime::currentDateTimeUtc();
        source.createdAt = source.capturedAt;
        return source;
    };
    const auto save = [&memo](AppState &state, const QString &id) {
        return state.sourceRepository().dbQueue().write([&](storage::SqlConnection &db) {
            memo(id).save(db);
        });
    };
    const auto ids = [](AppState &state) {
        QStringList found;
        const auto rows = state.sourceRepository().dbQueue().read(
            [](storage::SqlConnection &db) { return storage::SourceRepository::fetchAllNewestFirst(db); });
        EXPECT_TRUE(rows.ok()) << rows.error().description().toStdString();
        for (const storage::Source &source : rows.valueOr({}))
            found.append(source.id);
        found.sort();
        return found;
    };
    const struct {
        const char *name;
        bool noFileLeft;
    } cases[] = {
        {"no room to grow a file or the shared memory", false},
        {"not even the log's own file can be made", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(locations().supportDirectory()).removeRecursively();
        {
            std::unique_ptr<AppState> state = start();
            ASSERT_NE(state, nullptr);
            ASSERT_TRUE(save(*state, QStringLiteral("A")).ok());
            state.reset();
            m_started = StartedApp();
        }
        const QByteArray before = quorlin::test::readFile(locations().databaseFile());
        {
            quorlin::test::FullDiskVfs disk;
            disk.setNoFileLeft(c.noFileLeft);
            {
                std::unique_ptr<AppState> state = start();
                ASSERT_NE(state, nullptr) << m_failure->informative.toStdString();
                ASSERT_TRUE(m_started.notice.has_value());
                EXPECT_EQ(m_started.notice->message, QStringLiteral("저장 공간이 가득 찼어요"));
                EXPECT_EQ(m_started.notice->informative,
                          QStringLiteral("디스크에 남은 공간이 없어요. 메모는 읽을 수 있고, 저장은 공간이 생길 때까지 "
                                         "기다려요. 저장 공간을 확인해 주세요."));
                EXPECT_EQ(m_started.notice->retryButton, QStringLiteral("다시 시도"));
                EXPECT_EQ(m_started.notice->button, QStringLiteral("열기"));
                EXPECT_TRUE(state->database().isShortOfSpace());
                EXPECT_EQ(ids(*state), QStringList{QStringLiteral("A")});
                // No page check waits out the file held alone.
                m_started.checkDatabase();
                EXPECT_FALSE(m_started.databaseDamageFound.result().has_value());

                const auto refused = save(*state, QStringLiteral("B"));
                ASSERT_FALSE(refused.ok());
                EXPECT_TRUE(refused.error().isFull()) << refused.error().message().toStdString();
                EXPECT_EQ(refused.error().description(), storage::DatabaseError::noSpaceText);
                EXPECT_EQ(quorlin::test::readFile(locations().databaseFile()), before);

                // Without opening the library again; the reads go on as before.
                disk.setFull(false);
                const auto saved = save(*state, QStringLiteral("B"));
                EXPECT_TRUE(saved.ok()) << saved.error().message().toStdString();
                EXPECT_EQ(ids(*state), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
                EXPECT_TRUE(QFileInfo::exists(locations().databaseFile() + QStringLiteral("-wal")));
                ASSERT_TRUE(save(*state, QStringLiteral("C")).ok());
                state.reset();
                m_started = StartedApp();
            }
            // "다시 시도" once room was made: the library opens as usual, with nothing to tell.
            std::unique_ptr<AppState> state = start();
            ASSERT_NE(state, nullptr);
            EXPECT_FALSE(m_started.notice.has_value());
            EXPECT_FALSE(state->database().isShortOfSpace());
            EXPECT_EQ(ids(*state), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
            state.reset();
            m_started = StartedApp();
        }
    }
}

// Not even the file could be made on a full disk: the failure is told in Korean, never with
// SQLite's English, and trying again may help.
TEST_F(StartupTest, AFullDiskWithoutALibraryOffersToTryAgain)
{
    quorlin::test::FullDiskVfs disk;
    EXPECT_EQ(start(), nullptr);
    ASSERT_TRUE(m_failure.has_value());
    EXPECT_EQ(m_failure->message, QStringLiteral("Quorlin 를 열 수 없어요"));
    EXPECT_EQ(m_failure->informative,
              fatalStorageInformativeText(false, storage::DatabaseError::noSpaceText));
    EXPECT_EQ(m_failure->retryButton, std::optional<QString>(QStringLiteral("다시 시도")));
    disk.setFull(false);
    std::unique_ptr<AppState> state = start();
    EXPECT_NE(state, nullptr);
    state.reset();
    m_started = StartedApp();
}

TEST(FatalStorageTextTest, SaysWhatWasTouchedAndEndsWithTheError)
{
    const QString head = QStringLiteral(
        "저장소를 열지 못했어요. 디스크 여유 공간과 폴더 권한을 확인한 뒤 다시 열어 주세요. ");
    EXPECT_EQ(fatalStorageInformativeText(true, QStringLiteral("disk I/O error")),
              head + QStringLiteral("망가진 파일은 옆에 옮겨 두었어요.\n\ndisk I/O error"));
    // Without an error value the text ends with the two line feeds.
    EXPECT_EQ(fatalStorageInformativeText(false, std::nullopt),
              head + QStringLiteral("기존 기록은 지우거나 옮기지 않았어요.\n\n"));
}

// The program builds its locations once from the environment; a relative path there ends the
// start before anything is opened or created.
TEST_F(StartupTest, LocationsComeFromTheEnvironmentAndBadOnesAreRefused)
{
    const auto built = storage::DataLocations::fromEnvironment();
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(built.value(), locations());

    qputenv("QUORLIN_DATA_ROOT", "not/absolute");
    const auto refused = storage::DataLocations::fromEnvironment();
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QLatin1String("QUORLIN_DATA_ROOT")));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("not")));
}

// Every write would fail later on; start-up ends at once instead and leaves the file alone.
TEST_F(StartupTest, DatabaseThatCanOnlyBeReadEndsWithStatusOne)
{
    ASSERT_TRUE(storage::AppDatabase::openDefault(locations()).ok());
    const QByteArray before = test::readFile(locations().databaseFile());
    test::ReadOnlyDatabaseFiles readOnly(locations().databaseFile());

    EXPECT_EQ(start(), nullptr);
    ASSERT_TRUE(m_failure.has_value());
    EXPECT_EQ(m_failure->exitStatus, 1);
    EXPECT_EQ(test::readFile(locations().databaseFile()), before);
    EXPECT_EQ(QDir(locations().supportDirectory())
                  .entryList({QStringLiteral("quorlin-damaged-*")}, QDir::Files),
              QStringList());
}

} // namespace
} // namespace quorlin::app
