// Upgrading databases left by older versions: rows are kept, rewritten as each migration says,
// and only the missing migrations run.

#include "keywordtablescheck.h"
#include "legacydatabase.h"

#include "storage/databasemigrator.h"
#include "storage/sourcerepository.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorlin::storage {
namespace {

class MigrationsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path() const { return QDir(m_dir.path()).filePath(QStringLiteral("quorlin.db")); }

    void openMigrated()
    {
        m_queue = quorlin::test::openMigratedTestDatabase(m_dir.path());
        ASSERT_NE(m_queue, nullptr);
    }

    // column → value of the row where key = id.
    QVariant valueOf(const QString &table, const QString &column, const QString &id,
                     const QString &key = QStringLiteral("id"))
    {
        auto value = m_queue->read([&](SqlConnection &db) {
            return db.queryValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                     .arg(column, table, key), {id});
        });
        EXPECT_TRUE(value.ok());
        return value.ok() ? value.value() : QVariant();
    }

    QStringList applied() { return DatabaseMigrator::appliedIdentifiers(*m_queue).valueOr({}); }

    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseQueue> m_queue;
};

TEST_F(MigrationsTest, BeforeNineLinksBecomeExplicitAndChunksStartAtZero)
{
    ASSERT_TRUE(test::buildLegacyDatabase(path(), QStringLiteral("v8-wiki")));
    ASSERT_TRUE(test::runOnFile(path(), QStringLiteral(
        "INSERT INTO source (id, type, captured_at) VALUES ('s1', 'note', '2024-01-01 00:00:00');"
        "INSERT INTO embedding VALUES ('e1', 's1', x'0000803f', 'm', '1', 1, '2024-01-01');"
        "INSERT INTO wiki (id, title, topic_slug) VALUES ('w1', 'A', 'a'), ('w2', 'B', 'b');"
        "INSERT INTO wiki_wiki_link VALUES ('w1', 'w2', 0.5), ('w2', 'w1', NULL);")));
    openMigrated();

    EXPECT_EQ(applied().size(), 31);
    EXPECT_EQ(valueOf("wiki_wiki_link", "kind", "w1", "from_wiki_id").toString(), "explicit");
    EXPECT_EQ(valueOf("wiki_wiki_link", "kind", "w2", "from_wiki_id").toString(), "explicit");
    EXPECT_DOUBLE_EQ(valueOf("wiki_wiki_link", "weight", "w1", "from_wiki_id").toDouble(), 0.5);
    EXPECT_EQ(valueOf("embedding", "chunk_index", "e1").toLongLong(), 0);
    EXPECT_EQ(valueOf("embedding", "vector", "e1").toByteArray(), QByteArray::fromHex("0000803f"));
}

TEST_F(MigrationsTest, BeforeTwelveReasonsVersionsAndPathsAreRewritten)
{
    ASSERT_TRUE(test::buildLegacyDatabase(path(), QStringLiteral("v11-source-revision")));
    ASSERT_TRUE(test::runOnFile(path(), QStringLiteral(
        "INSERT INTO source (id, type, captured_at, markdown_path, markdown_edited, content) VALUES"
        " ('edited', 'note', '2024-01-01', 'markdowns/Idea.md', 1, '메모'),"
        " ('generated', 'note', '2024-01-01', 'markdowns/Plan.md', 0, NULL),"
        " ('nofile', 'screenshot', '2024-01-01', NULL, 0, NULL);"
        // Three revisions of "edited", two of them at the same moment: ties go by id.
        "INSERT INTO source_revision (id, source_id, snapshot_path, reason, created_at) VALUES"
        " ('r-b', 'edited', 'source_revisions/edited/2.md', 'edit', '2024-02-01 10:00:00.000'),"
        " ('r-a', 'edited', 'source_revisions/edited/1.md', 'generation', '2024-02-01 10:00:00.000'),"
        " ('r-0', 'edited', 'source_revisions/edited/0.md', 'generation', '2024-01-15 09:00:00.000'),"
        " ('n-1', 'nofile', 'source_revisions/nofile/1.md', 'generation', '2024-01-15 09:00:00.000');"
        "INSERT INTO wiki (id, title, topic_slug, markdown_path, markdown_edited) VALUES"
        " ('w-edited', 'A', 'a', 'wiki_markdowns/x.md', 1), ('w-plain', 'B', 'b', NULL, 0);"
        "INSERT INTO wiki_revision (id, wiki_id, snapshot_path, reason, created_at) VALUES"
        " ('wr-2', 'w-edited', 'wiki_revisions/w/2.md', 'edit', '2024-03-02'),"
        " ('wr-1', 'w-edited', 'wiki_revisions/w/1.md', 'resynthesis', '2024-03-01');")));
    openMigrated();

    EXPECT_EQ(valueOf("source", "markdown_reason", "edited").toString(), "edit");
    EXPECT_EQ(valueOf("source", "markdown_reason", "generated").toString(), "generation");
    EXPECT_EQ(valueOf("wiki", "markdown_reason", "w-edited").toString(), "edit");
    EXPECT_EQ(valueOf("wiki", "markdown_reason", "w-plain").toString(), "resynthesis");

    EXPECT_EQ(valueOf("source_revision", "version", "r-0").toLongLong(), 1);
    EXPECT_EQ(valueOf("source_revision", "version", "r-a").toLongLong(), 2);
    EXPECT_EQ(valueOf("source_revision", "version", "r-b").toLongLong(), 3);
    EXPECT_EQ(valueOf("source", "markdown_version", "edited").toLongLong(), 4);
    EXPECT_EQ(valueOf("source", "markdown_version", "generated").toLongLong(), 1);
    EXPECT_EQ(valueOf("source", "markdown_version", "nofile").toLongLong(), 0);
    EXPECT_EQ(valueOf("wiki_revision", "version", "wr-1").toLongLong(), 1);
    EXPECT_EQ(valueOf("wiki_revision", "version", "wr-2").toLongLong(), 2);
    EXPECT_EQ(valueOf("wiki", "markdown_version", "w-edited").toLongLong(), 3);
    EXPECT_EQ(valueOf("wiki", "markdown_version", "w-plain").toLongLong(), 0);

    EXPECT_EQ(valueOf("source", "markdown_path", "edited").toString(), "notes/Idea.md");
    EXPECT_EQ(valueOf("source_revision", "snapshot_path", "r-b").toString(),
              ".revisions/notes/edited/2.md");
    EXPECT_EQ(valueOf("wiki", "markdown_path", "w-edited").toString(), "wiki/x.md");
    EXPECT_EQ(valueOf("wiki_revision", "snapshot_path", "wr-1").toString(), ".revisions/wiki/w/1.md");
    EXPECT_EQ(valueOf("source", "content", "edited").toString(), "메모");
}

TEST_F(MigrationsTest, BeforeNineteenOnlyTheMissingMigrationsRunAndPathsMoveToTypedFolders)
{
    ASSERT_TRUE(test::buildLegacyDatabase(path(), QStringLiteral("v18-wiki-markdown-error")));
    struct Case {
        const char *column;
        const char *before; // nullptr for NULL
        const char *after;
    };
    const Case cases[] = {
        {"screenshot_path", "screenshots/a.png", "raw/screenshots/a.png"},
        {"file_path", "files/report.pdf", "raw/files/report.pdf"},
        {"file_path", "Files/x.pdf", "raw/files/x.pdf"}, // LIKE ignores ASCII case
        {"markdown_path", "markdowns/Idea.md", "notes/Idea.md"},
        {"markdown_path", "notes/Already.md", "notes/Already.md"},
        {"screenshot_path", "/home/u/Pictures/shot.png", "/home/u/Pictures/shot.png"},
        {"file_path", nullptr, nullptr},
        {"audio_path", "files/voice.m4a", "files/voice.m4a"}, // never rewritten
    };
    int n = 0;
    for (const Case &c : cases) {
        ASSERT_TRUE(test::runOnFile(path(), QStringLiteral(
            "INSERT INTO source (id, type, captured_at, %1) VALUES ('s%2', 'file', '2024-01-01', %3)")
            .arg(QLatin1String(c.column)).arg(n++)
            .arg(c.before ? QStringLiteral("'%1'").arg(QLatin1String(c.before)) : QStringLiteral("NULL"))));
    }
    openMigrated();

    n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before ? c.before : "NULL");
        const QVariant value = valueOf("source", c.column, QStringLiteral("s%1").arg(n++));
        if (c.after)
            EXPECT_EQ(value.toString(), QString::fromUtf8(c.after));
        else
            EXPECT_TRUE(value.isNull());
    }
    const QStringList ids = applied();
    ASSERT_EQ(ids.size(), 31);
    EXPECT_EQ(ids.at(17), "v18-wiki-markdown-error");
    EXPECT_EQ(ids.mid(18), (QStringList{"v19-typed-folders", "v20-wiki-folder", "v21-source-fts",
                                        "v22-source-folder", "v23-source-title-edited",
                                        "v24-source-bigram", "v25-source-bigram-fill",
                                        "v26-source-order", "v27-source-folder",
                                        "v28-source-unfiled", "v29-source-state",
                                        "v30-source-unfiled-type", "v31-source-head"}));
    // The columns added after it carry their defaults on the old rows.
    EXPECT_EQ(valueOf("source", "title_edited", "s0").toLongLong(), 0);
    EXPECT_TRUE(valueOf("source", "folder", "s0").isNull());
}

TEST_F(MigrationsTest, MigrationFailingHalfWayLeavesNoTraceAndKeepsEarlierOnes)
{
    ASSERT_TRUE(test::buildLegacyDatabase(path(), QStringLiteral("v13-wiki-markdown-reason")));
    // A stray column makes the third ALTER of the version-number migration fail, after the first
    // two have already changed "source" and "source_revision".
    ASSERT_TRUE(test::runOnFile(path(), QStringLiteral(
        "ALTER TABLE wiki ADD COLUMN markdown_version INTEGER;"
        "INSERT INTO source (id, type, captured_at) VALUES ('s1', 'note', '2024-01-01');")));

    auto failed = openMigratedDatabaseQueue(path());
    ASSERT_FALSE(failed.ok());
    EXPECT_FALSE(failed.error().isCorruption());

    auto connection = SqlConnection::open(path());
    ASSERT_TRUE(connection.ok());
    m_queue = std::make_unique<DatabaseQueue>(std::move(connection).value());
    const QStringList ids = applied();
    ASSERT_EQ(ids.size(), 13);
    EXPECT_EQ(ids.last(), "v13-wiki-markdown-reason");
    auto columns = m_queue->read([](SqlConnection &db) {
        return db.queryValue(QStringLiteral(
            "SELECT count(*) FROM pragma_table_info('source') WHERE name = 'markdown_version'"))
                   .toLongLong()
               + db.queryValue(QStringLiteral(
                     "SELECT count(*) FROM pragma_table_info('source_revision') WHERE name = 'version'"))
                     .toLongLong();
    });
    ASSERT_TRUE(columns.ok());
    EXPECT_EQ(columns.value(), 0);
    EXPECT_EQ(valueOf("source", "id", "s1").toString(), "s1");
}

TEST_F(MigrationsTest, ResumableMigrationKeepsCommittedPartsAndRecordsItselfWithTheLast)
{
    auto connection = SqlConnection::open(path());
    ASSERT_TRUE(connection.ok());
    m_queue = std::make_unique<DatabaseQueue>(std::move(connection).value());
    int calls = 0;
    bool failOnce = true;
    DatabaseMigrator migrator;
    migrator.registerMigration(QStringLiteral("make"), [](SqlConnection &db) {
        db.execute(QStringLiteral("CREATE TABLE part (n INTEGER)"));
    });
    // One row per call, three in all; the second call fails the first time.
    migrator.registerResumableMigration(QStringLiteral("fill"), [&](SqlConnection &db) {
        ++calls;
        const qint64 n = db.queryValue(QStringLiteral("SELECT count(*) FROM part")).toLongLong();
        db.execute(QStringLiteral("INSERT INTO part VALUES (?)"), {n});
        if (n == 1 && std::exchange(failOnce, false))
            db.execute(QStringLiteral("SELECT no_such_column FROM part"));
        return n + 1 == 3;
    });
    auto parts = [&] {
        return test::columnValues(*m_queue, QStringLiteral("SELECT n FROM part ORDER BY n"));
    };

    EXPECT_FALSE(migrator.migrate(*m_queue).ok());
    EXPECT_EQ(applied(), QStringList{"make"});
    EXPECT_EQ(parts(), QVariantList{0}) << "the first call's row stays, the failed one's is gone";

    EXPECT_TRUE(migrator.migrate(*m_queue).ok());
    EXPECT_EQ(applied(), (QStringList{"make", "fill"}));
    EXPECT_EQ(parts(), (QVariantList{0, 1, 2}));
    calls = 0;
    EXPECT_TRUE(migrator.migrate(*m_queue).ok());
    EXPECT_EQ(calls, 0);
}

TEST_F(MigrationsTest, BeforeTwentyFourStoredSourcesAreIndexedAndAKilledBuildResumes)
{
    ASSERT_TRUE(test::buildLegacyDatabase(path(), QStringLiteral("v23-source-title-edited")));
    // 1 600 rows as the keyword index stored them: four batches of the build.
    const QStringList words = {"근로계약서를", "계약", "회의록은", "회의에서", "예산안", "Q3",
                               "AI", "보고서", "검토", "일정을", "2024년", "Budget와"};
    constexpr int rows = 1600;
    {
        auto connection = SqlConnection::open(path());
        ASSERT_TRUE(connection.ok());
        SqlConnection &db = *connection.value();
        db.executeScript(QStringLiteral("BEGIN"));
        SqlStatement insert = db.prepare(QStringLiteral("INSERT INTO source_fts (source_id, text) VALUES (?, ?)"));
        for (int i = 0; i < rows; ++i) {
            QStringList text;
            for (int k = 0; k < 6; ++k)
                text.append(words.at((i * 7 + k * k * 5 + i / 13) % words.size()));
            QString joined = text.join(QLatin1Char(' '));
            if (i % 10 == 0)
                joined = joined.normalized(QString::NormalizationForm_D);
            insert.reset();
            insert.bindAll({QStringLiteral("S%1").arg(i), joined});
            insert.run();
        }
        db.executeScript(QStringLiteral("COMMIT"));
    }

    // The program dies (SIGKILL) in the middle of the third batch's transaction.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        auto connection = SqlConnection::open(path());
        if (!connection.ok())
            _exit(2);
        static int mapped = 0;
        sqlite3_update_hook(
            connection.value()->handle(),
            [](void *, int operation, const char *, const char *table, sqlite3_int64) {
                if (operation == SQLITE_INSERT && std::strcmp(table, "source_keyword_row") == 0
                    && ++mapped == 1200)
                    raise(SIGKILL);
            },
            nullptr);
        DatabaseQueue queue(std::move(connection).value());
        DatabaseMigrator migrator;
        registerMigrations(migrator);
        (void)migrator.migrate(queue);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    {
        auto connection = SqlConnection::open(path());
        ASSERT_TRUE(connection.ok());
        m_queue = std::make_unique<DatabaseQueue>(std::move(connection).value());
        EXPECT_EQ(applied().last(), "v24-source-bigram");
        EXPECT_EQ(test::columnValues(*m_queue, QStringLiteral("SELECT count(*) FROM source_keyword_row")),
                  QVariantList{1000}) << "two batches committed, the third rolled back";
        m_queue->close();
    }

    openMigrated();
    EXPECT_EQ(applied().size(), 31);
    EXPECT_EQ(test::columnValues(*m_queue, QStringLiteral("SELECT count(*) FROM source_keyword_row")),
              QVariantList{rows});
    QStringList pairs = {"계약", "근로", "회의", "예산", "q3", "ai", "20", "t와", "보고"};
    pairs.append(QStringLiteral("회의").normalized(QString::NormalizationForm_D).left(2));
    test::expectKeywordTablesAgree(*m_queue, pairs);
}

// The processing state moves out of the memo's row into a table of its own: every memo keeps
// each of its values and states, the row no longer holds them, the queue finds its pending and
// interrupted memos as before, and a deleted memo takes its state with it.
TEST_F(MigrationsTest, BeforeTwentyNineEveryMemoKeepsItsValuesAndStates)
{
    ASSERT_TRUE(test::buildLegacyDatabase(path(), QStringLiteral("v23-source-title-edited")));
    const struct {
        const char *id;
        const char *processing;
        int attempts;
        const char *markdown;
        const char *error; // nullptr for NULL
        std::optional<int> done;
        std::optional<int> total;
        const char *folder; // nullptr for NULL
    } cases[] = {
        {"waiting", "pending", 0, "pending", nullptr, std::nullopt, std::nullopt, nullptr},
        {"working", "processing", 2, "processing", nullptr, 3, 7, "Work"},
        {"failed", "failed", 3, "failed", "너무 길어요", std::nullopt, std::nullopt, nullptr},
        {"done", "completed", 1, "completed", nullptr, std::nullopt, std::nullopt, "Work/Sub"},
    };
    const auto sqlText = [](const char *text) {
        return text ? QStringLiteral("'%1'").arg(QString::fromUtf8(text)) : QStringLiteral("NULL");
    };
    const auto sqlNumber = [](std::optional<int> n) { return n ? QString::number(*n) : QStringLiteral("NULL"); };
    int day = 0;
    for (const auto &c : cases) {
        ASSERT_TRUE(test::runOnFile(path(), QStringLiteral(
            "INSERT INTO source (id, type, title, content, user_note, summary, captured_at, created_at, "
            "processing_status, processing_attempts, markdown_status, markdown_error, "
            "markdown_progress_done, markdown_progress_total, folder) VALUES "
            "('%1', 'note', '제목 %1', '본문 %1', '메모 %1', '요약 %1', '2024-01-0%2 00:00:00.000', "
            "'2024-01-0%2 00:00:00.000', '%3', %4, '%5', %6, %7, %8, %9)")
            .arg(QLatin1String(c.id)).arg(++day).arg(QLatin1String(c.processing)).arg(c.attempts)
            .arg(QLatin1String(c.markdown), sqlText(c.error), sqlNumber(c.done), sqlNumber(c.total),
                 sqlText(c.folder))));
    }
    openMigrated();
    EXPECT_EQ(applied().last(), "v31-source-head");

    day = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        const auto read = m_queue->read([&](SqlConnection &db) { return SourceRepository::source(db, id); });
        ASSERT_TRUE(read.ok());
        ASSERT_TRUE(read.value());
        const Source &memo = *read.value();
        EXPECT_EQ(processingStatusName(memo.processingStatus), QLatin1String(c.processing));
        EXPECT_EQ(memo.processingAttempts, c.attempts);
        EXPECT_EQ(markdownStatusName(memo.markdownStatus), QLatin1String(c.markdown));
        EXPECT_EQ(memo.markdownError, c.error ? std::optional<QString>(QString::fromUtf8(c.error)) : std::nullopt);
        EXPECT_EQ(memo.markdownProgressDone, c.done ? std::optional<qint64>(*c.done) : std::nullopt);
        EXPECT_EQ(memo.markdownProgressTotal, c.total ? std::optional<qint64>(*c.total) : std::nullopt);
        EXPECT_EQ(memo.folder, c.folder ? std::optional<QString>(QString::fromUtf8(c.folder)) : std::nullopt);
        EXPECT_EQ(memo.title, QStringLiteral("제목 ") + id);
        EXPECT_EQ(memo.content, QStringLiteral("본문 ") + id);
        EXPECT_EQ(memo.userNote, QStringLiteral("메모 ") + id);
        EXPECT_EQ(memo.summary, QStringLiteral("요약 ") + id);
        EXPECT_EQ(memo.capturedAt.date(), QDate(2024, 1, ++day));
    }
    const auto ids = [](const QList<Source> &memos) {
        QStringList list;
        for (const Source &memo : memos)
            list.append(memo.id);
        return list;
    };
    const auto queued = m_queue->read([&](SqlConnection &db) {
        return QList<QStringList>{ids(SourceRepository::fetchPending(db, 10)), ids(SourceRepository::fetchProcessing(db))};
    });
    ASSERT_TRUE(queued.ok());
    EXPECT_EQ(queued.value(), (QList<QStringList>{{"waiting"}, {"working"}}));

    EXPECT_EQ(test::columnValues(*m_queue, QStringLiteral(
                  "SELECT count(*) FROM pragma_table_info('source') WHERE name IN ('processing_status', "
                  "'processing_attempts', 'markdown_status', 'markdown_error', 'markdown_progress_done', "
                  "'markdown_progress_total')")),
              QVariantList{0});
    ASSERT_TRUE(m_queue->write([](SqlConnection &db) { SourceRepository::deleteRow(db, QStringLiteral("done")); }).ok());
    EXPECT_EQ(test::columnValues(*m_queue, QStringLiteral("SELECT source_id FROM source_state ORDER BY source_id")),
              (QVariantList{"failed", "waiting", "working"}));
}

// The head index is built over the memos already stored: every column a list row shows reads
// back through it as the memo's own row holds it, empty and missing values included.
TEST_F(MigrationsTest, BeforeThirtyOneEveryMemoReadsItsListColumnsThroughTheHeadIndex)
{
    ASSERT_TRUE(test::buildLegacyDatabase(path(), QStringLiteral("v23-source-title-edited")));
    ASSERT_TRUE(test::runOnFile(path(), QStringLiteral(
        "INSERT INTO source (id, type, title, title_edited, content, screenshot_path, file_path, "
        "audio_path, application, window_title, url, captured_at, created_at, summary, topics, "
        "markdown_path, markdown_updated_at, markdown_edited, markdown_reason, markdown_version, folder) "
        "VALUES ('full', 'file', '제목', 1, '본문', 'shots/a.png', 'files/a.pdf', 'audio/a.m4a', '앱', "
        "'창', 'https://example.com/a', '2024-01-02 03:04:05.006', '2024-01-03 00:00:00.000', '요약', "
        "'[\"일\"]', 'notes/제목.md', '2024-01-04 00:00:00.000', 1, 'edit', 3, '일/회의'), "
        "('bare', 'note', NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "'2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000', NULL, NULL, NULL, NULL, 0, "
        "'generation', 0, '')")));
    openMigrated();
    EXPECT_EQ(applied().last(), "v31-source-head");

    for (const QString &id : {QStringLiteral("full"), QStringLiteral("bare")}) {
        SCOPED_TRACE(id.toStdString());
        const auto read = m_queue->read([&](SqlConnection &db) {
            return std::pair{SourceRepository::listRow(db, id), SourceRepository::source(db, id)};
        });
        ASSERT_TRUE(read.ok());
        const auto &[listed, whole] = read.value();
        ASSERT_TRUE(listed && whole);
        const QVariantMap listedRow = listed->toRow();
        const QVariantMap wholeRow = whole->toRow();
        for (const QString &column : SourceRepository::headColumns())
            EXPECT_EQ(listedRow.value(column), wholeRow.value(column)) << column.toStdString();
        EXPECT_EQ(whole->title, id == QLatin1String("full") ? std::optional(QStringLiteral("제목")) : std::nullopt);
    }
}

} // namespace
} // namespace quorlin::storage
