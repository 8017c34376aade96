#include "storage/migrations.h"

#include "platform/log.h"
#include "storage/keywordtables.h"

#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

#include <utility>

namespace quorlin::storage {

namespace {

// Rows of "source_fts" given their pair tokens per transaction when existing sources are
// indexed: small enough that an interruption loses little, large enough that commits are few.
constexpr int keywordFillBatch = 500;

// Registers a migration made of fixed statements without parameters.
void addScript(DatabaseMigrator &migrator, const QString &identifier, QStringList statements)
{
    migrator.registerMigration(identifier, [statements = std::move(statements)](SqlConnection &db) {
        for (const QString &statement : statements)
            db.execute(statement);
    });
}

// Older versions kept every folder directly in the data root; stored paths move to the typed
// layout (raw/, notes/, wiki/, .revisions/). Each pair applies to what the earlier pairs left.
void rewriteLegacyFolderPrefixes(SqlConnection &db)
{
    const std::pair<QString, QString> columns[] = {
        {QStringLiteral("source"), QStringLiteral("screenshot_path")},
        {QStringLiteral("source"), QStringLiteral("file_path")},
        {QStringLiteral("source"), QStringLiteral("markdown_path")},
        {QStringLiteral("wiki"), QStringLiteral("markdown_path")},
        {QStringLiteral("source_revision"), QStringLiteral("snapshot_path")},
        {QStringLiteral("wiki_revision"), QStringLiteral("snapshot_path")},
    };
    const std::pair<QString, QString> prefixes[] = {
        {QStringLiteral("screenshots/"), QStringLiteral("raw/screenshots/")},
        {QStringLiteral("files/"), QStringLiteral("raw/files/")},
        {QStringLiteral("markdowns/"), QStringLiteral("notes/")},
        {QStringLiteral("wiki_markdowns/"), QStringLiteral("wiki/")},
        {QStringLiteral("source_revisions/"), QStringLiteral(".revisions/notes/")},
        {QStringLiteral("wiki_revisions/"), QStringLiteral(".revisions/wiki/")},
    };
    for (const auto &[table, column] : columns) {
        const QString name = SqlConnection::quoteIdentifier(column);
        SqlStatement statement = db.prepare(QStringLiteral("UPDATE ") +
                                            SqlConnection::quoteIdentifier(table) +
                                            QStringLiteral(" SET ") + name +
                                            QStringLiteral(" = ? || substr(") + name +
                                            QStringLiteral(", ?)\nWHERE ") + name +
                                            QStringLiteral(" LIKE ?"));
        for (const auto &[oldPrefix, newPrefix] : prefixes) {
            statement.reset();
            statement.bindAll({newPrefix, oldPrefix.size() + 1, oldPrefix + QLatin1Char('%')});
            statement.run();
        }
    }
}

} // namespace

void registerMigrations(DatabaseMigrator &migrator)
{
    addScript(migrator, QStringLiteral("v1-source"), {QStringLiteral(R"(CREATE TABLE source (
    id TEXT NOT NULL PRIMARY KEY,
    type TEXT NOT NULL,
    content TEXT,
    screenshot_path TEXT,
    file_path TEXT,
    audio_path TEXT,
    ocr_text TEXT,
    transcript TEXT,
    user_note TEXT,
    application TEXT,
    window_title TEXT,
    url TEXT,
    captured_at DATETIME NOT NULL,
    created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    processing_status TEXT NOT NULL DEFAULT 'pending'
))")});

    addScript(migrator, QStringLiteral("v2-processing"),
              {QStringLiteral("ALTER TABLE source ADD COLUMN summary TEXT"),
               QStringLiteral("ALTER TABLE source ADD COLUMN topics TEXT"),
               QStringLiteral("ALTER TABLE source ADD COLUMN processing_attempts INTEGER NOT NULL "
                              "DEFAULT 0")});

    addScript(migrator, QStringLiteral("v3-embedding"),
              {QStringLiteral(R"(CREATE TABLE embedding (
    id TEXT NOT NULL PRIMARY KEY,
    source_id TEXT NOT NULL REFERENCES source(id) ON DELETE CASCADE,
    vector BLOB NOT NULL,
    embedding_model TEXT NOT NULL,
    embedding_version TEXT NOT NULL,
    dimensions INTEGER NOT NULL,
    created_at DATETIME NOT NULL
))"),
               QStringLiteral("CREATE INDEX idx_embedding_source ON embedding(source_id)"),
               QStringLiteral("CREATE INDEX idx_embedding_version ON embedding(embedding_model, "
                              "embedding_version)")});

    addScript(migrator, QStringLiteral("v4-chat"),
              {QStringLiteral(R"(CREATE TABLE conversation (
    id TEXT NOT NULL PRIMARY KEY,
    title TEXT NOT NULL,
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL
))"),
               QStringLiteral(R"(CREATE TABLE message (
    id TEXT NOT NULL PRIMARY KEY,
    conversation_id TEXT NOT NULL REFERENCES conversation(id) ON DELETE CASCADE,
    role TEXT NOT NULL,
    content TEXT NOT NULL,
    source_ids TEXT,
    created_at DATETIME NOT NULL
))"),
               QStringLiteral("CREATE INDEX idx_message_conversation ON message(conversation_id)")});

    addScript(migrator, QStringLiteral("v5-markdown"),
              {QStringLiteral("ALTER TABLE source ADD COLUMN markdown_path TEXT"),
               QStringLiteral("ALTER TABLE source ADD COLUMN markdown_status TEXT NOT NULL "
                              "DEFAULT 'pending'"),
               QStringLiteral("ALTER TABLE source ADD COLUMN markdown_updated_at DATETIME")});

    addScript(migrator, QStringLiteral("v6-title"),
              {QStringLiteral("ALTER TABLE source ADD COLUMN title TEXT")});

    addScript(migrator, QStringLiteral("v7-markdown-edited"),
              {QStringLiteral("ALTER TABLE source ADD COLUMN markdown_edited BOOLEAN NOT NULL "
                              "DEFAULT 0")});

    addScript(migrator, QStringLiteral("v8-wiki"),
              {QStringLiteral(R"(CREATE TABLE wiki (
    id TEXT NOT NULL PRIMARY KEY,
    title TEXT NOT NULL,
    topic_slug TEXT NOT NULL,
    summary TEXT,
    markdown_path TEXT,
    markdown_status TEXT NOT NULL DEFAULT 'pending',
    markdown_updated_at DATETIME,
    markdown_edited BOOLEAN NOT NULL DEFAULT 0,
    member_count INTEGER NOT NULL DEFAULT 0,
    created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
))"),
               QStringLiteral("CREATE INDEX idx_wiki_slug ON wiki(topic_slug)"),
               QStringLiteral(R"(CREATE TABLE note_wiki_link (
    source_id TEXT NOT NULL REFERENCES source(id) ON DELETE CASCADE,
    wiki_id TEXT NOT NULL REFERENCES wiki(id) ON DELETE CASCADE,
    added_at DATETIME NOT NULL,
    match_score DOUBLE,
    PRIMARY KEY (source_id, wiki_id)
))"),
               QStringLiteral("CREATE INDEX idx_note_wiki_wiki ON note_wiki_link(wiki_id)"),
               QStringLiteral(R"(CREATE TABLE wiki_wiki_link (
    from_wiki_id TEXT NOT NULL REFERENCES wiki(id) ON DELETE CASCADE,
    to_wiki_id TEXT NOT NULL REFERENCES wiki(id) ON DELETE CASCADE,
    weight DOUBLE,
    PRIMARY KEY (from_wiki_id, to_wiki_id)
))"),
               QStringLiteral(R"(CREATE TABLE wiki_revision (
    id TEXT NOT NULL PRIMARY KEY,
    wiki_id TEXT NOT NULL REFERENCES wiki(id) ON DELETE CASCADE,
    snapshot_path TEXT NOT NULL,
    summary TEXT,
    reason TEXT NOT NULL,
    added_source_ids TEXT,
    created_at DATETIME NOT NULL
))"),
               QStringLiteral("CREATE INDEX idx_wiki_revision_wiki ON wiki_revision(wiki_id)"),
               QStringLiteral(R"(CREATE TABLE wiki_embedding (
    id TEXT NOT NULL PRIMARY KEY,
    wiki_id TEXT NOT NULL REFERENCES wiki(id) ON DELETE CASCADE,
    vector BLOB NOT NULL,
    embedding_model TEXT NOT NULL,
    embedding_version TEXT NOT NULL,
    dimensions INTEGER NOT NULL,
    created_at DATETIME NOT NULL
))"),
               QStringLiteral("CREATE INDEX idx_wiki_embedding_wiki ON wiki_embedding(wiki_id)"),
               QStringLiteral("CREATE INDEX idx_wiki_embedding_version ON "
                              "wiki_embedding(embedding_model, embedding_version)")});

    // The column default makes every link stored before it an explicit link.
    addScript(migrator, QStringLiteral("v9-wiki-link-kind"),
              {QStringLiteral("ALTER TABLE wiki_wiki_link ADD COLUMN kind TEXT NOT NULL DEFAULT "
                              "'explicit'")});

    addScript(migrator, QStringLiteral("v10-embedding-chunk"),
              {QStringLiteral("ALTER TABLE embedding ADD COLUMN chunk_index INTEGER NOT NULL "
                              "DEFAULT 0")});

    addScript(migrator, QStringLiteral("v11-source-revision"),
              {QStringLiteral(R"(CREATE TABLE source_revision (
    id TEXT NOT NULL PRIMARY KEY,
    source_id TEXT NOT NULL REFERENCES source(id) ON DELETE CASCADE,
    snapshot_path TEXT NOT NULL,
    reason TEXT NOT NULL,
    title TEXT,
    created_at DATETIME NOT NULL
))"),
               QStringLiteral("CREATE INDEX idx_source_revision_source ON "
                              "source_revision(source_id)")});

    // Notes the user had edited by hand count as edits; every other note as a generation.
    addScript(migrator, QStringLiteral("v12-markdown-reason"),
              {QStringLiteral("ALTER TABLE source ADD COLUMN markdown_reason TEXT NOT NULL "
                              "DEFAULT 'generation'"),
               QStringLiteral("UPDATE source SET markdown_reason = 'edit' WHERE markdown_edited = 1")});

    addScript(migrator, QStringLiteral("v13-wiki-markdown-reason"),
              {QStringLiteral("ALTER TABLE wiki ADD COLUMN markdown_reason TEXT NOT NULL DEFAULT "
                              "'resynthesis'"),
               QStringLiteral("UPDATE wiki SET markdown_reason = 'edit' WHERE markdown_edited = 1")});

    // Existing revisions are numbered 1.. per owner by creation time, ties broken by id; a text
    // with a file gets the number after its last revision, one without a file keeps 0.
    addScript(migrator, QStringLiteral("v14-version-number"),
              {QStringLiteral("ALTER TABLE source ADD COLUMN markdown_version INTEGER NOT NULL "
                              "DEFAULT 0"),
               QStringLiteral("ALTER TABLE source_revision ADD COLUMN version INTEGER NOT NULL "
                              "DEFAULT 0"),
               QStringLiteral("ALTER TABLE wiki ADD COLUMN markdown_version INTEGER NOT NULL "
                              "DEFAULT 0"),
               QStringLiteral("ALTER TABLE wiki_revision ADD COLUMN version INTEGER NOT NULL "
                              "DEFAULT 0"),
               QStringLiteral(R"(UPDATE source_revision SET version = (
    SELECT COUNT(*) FROM source_revision r
    WHERE r.source_id = source_revision.source_id
      AND (r.created_at < source_revision.created_at
           OR (r.created_at = source_revision.created_at
               AND r.id <= source_revision.id))
))"),
               QStringLiteral(R"(UPDATE source SET markdown_version = 1 + (
    SELECT COUNT(*) FROM source_revision r WHERE r.source_id = source.id
)
WHERE markdown_path IS NOT NULL)"),
               QStringLiteral(R"(UPDATE wiki_revision SET version = (
    SELECT COUNT(*) FROM wiki_revision r
    WHERE r.wiki_id = wiki_revision.wiki_id
      AND (r.created_at < wiki_revision.created_at
           OR (r.created_at = wiki_revision.created_at
               AND r.id <= wiki_revision.id))
))"),
               QStringLiteral(R"(UPDATE wiki SET markdown_version = 1 + (
    SELECT COUNT(*) FROM wiki_revision r WHERE r.wiki_id = wiki.id
)
WHERE markdown_path IS NOT NULL)")});

    addScript(migrator, QStringLiteral("v15-wiki-embedding-chunk"),
              {QStringLiteral("ALTER TABLE wiki_embedding ADD COLUMN chunk_index INTEGER NOT NULL "
                              "DEFAULT 0")});

    addScript(migrator, QStringLiteral("v16-markdown-error"),
              {QStringLiteral("ALTER TABLE source ADD COLUMN markdown_error TEXT")});

    addScript(migrator, QStringLiteral("v17-markdown-progress"),
              {QStringLiteral("ALTER TABLE source ADD COLUMN markdown_progress_done INTEGER"),
               QStringLiteral("ALTER TABLE source ADD COLUMN markdown_progress_total INTEGER")});

    addScript(migrator, QStringLiteral("v18-wiki-markdown-error"),
              {QStringLiteral("ALTER TABLE wiki ADD COLUMN markdown_error TEXT")});

    migrator.registerMigration(QStringLiteral("v19-typed-folders"), rewriteLegacyFolderPrefixes);

    addScript(migrator, QStringLiteral("v20-wiki-folder"),
              {QStringLiteral("ALTER TABLE wiki ADD COLUMN folder TEXT")});

    addScript(migrator, QStringLiteral("v21-source-fts"), {QStringLiteral(R"(CREATE VIRTUAL TABLE source_fts USING fts5(
    source_id UNINDEXED,
    text,
    tokenize = 'trigram'
))")});

    addScript(migrator, QStringLiteral("v22-source-folder"),
              {QStringLiteral("ALTER TABLE source ADD COLUMN folder TEXT")});

    addScript(migrator, QStringLiteral("v23-source-title-edited"),
              {QStringLiteral("ALTER TABLE source ADD COLUMN title_edited BOOLEAN NOT NULL "
                              "DEFAULT 0")});

    // Two-character terms are looked up among the pairs of adjacent characters of each text,
    // and a source's rows are found by its id (see KeywordTables).
    addScript(migrator, QStringLiteral("v24-source-bigram"),
              {QStringLiteral(R"(CREATE VIRTUAL TABLE source_bigram USING fts5(
    text,
    content = '',
    detail = none,
    columnsize = 0,
    tokenize = 'ascii'
))"),
               QStringLiteral(R"(CREATE TABLE source_keyword_row (
    fts_rowid INTEGER PRIMARY KEY,
    source_id TEXT
))"),
               QStringLiteral("CREATE INDEX idx_source_keyword_row_source ON "
                              "source_keyword_row(source_id)")});

    // Indexes the sources stored before: one batch per transaction, resumed after the last
    // committed batch when the program stopped during the build.
    migrator.registerResumableMigration(QStringLiteral("v25-source-bigram-fill"), [](SqlConnection &db) {
        return KeywordTables::fillMissing(db, keywordFillBatch);
    });

    // The lists read their first rows newest capture first, and the queue its pending rows
    // oldest first: without these every such page sorted the whole table (a second over
    // 100 000 memos), and a page read on the GUI thread froze the window for as long.
    addScript(migrator, QStringLiteral("v26-source-order"),
              {QStringLiteral("CREATE INDEX idx_source_captured ON source(captured_at, id)"),
               QStringLiteral("CREATE INDEX idx_source_status ON source(processing_status, captured_at)")});

    // The library and the sidebar count the memos of each folder before they have read them,
    // and the sidebar reads an opened folder's memos alone: without this index each count
    // scanned the whole table, bodies and all.
    addScript(migrator, QStringLiteral("v27-source-folder"),
              {QStringLiteral("CREATE INDEX idx_source_folder ON source(folder)")});

    // The sidebar's memos in no folder, newest first, a page at a time (its list page names this
    // index): without it each page sorted every such memo.
    addScript(migrator, QStringLiteral("v28-source-unfiled"),
              {QStringLiteral("CREATE INDEX idx_source_unfiled ON source(captured_at, id) "
                              "WHERE folder IS NULL OR folder = ''")});

    // The processing state moves out of the memo's row into a table of its own (see
    // SourceStateTable): SQLite rewrites a whole record on every UPDATE, so each state change
    // of a memo of millions of characters copied its body. Every memo keeps its values; the
    // queue finds its pending memos by the new status index. The old columns stay, renamed and
    // unused: dropping them rewrote the whole table once per column, seconds before the window
    // of the first start over a large library.
    addScript(migrator, QStringLiteral("v29-source-state"),
              {QStringLiteral(R"(CREATE TABLE source_state (
    source_id TEXT NOT NULL PRIMARY KEY REFERENCES source(id) ON DELETE CASCADE,
    processing_status TEXT NOT NULL DEFAULT 'pending',
    processing_attempts INTEGER NOT NULL DEFAULT 0,
    markdown_status TEXT NOT NULL DEFAULT 'pending',
    markdown_error TEXT,
    markdown_progress_done INTEGER,
    markdown_progress_total INTEGER
) WITHOUT ROWID)"),
               QStringLiteral("INSERT INTO source_state (source_id, processing_status, "
                              "processing_attempts, markdown_status, markdown_error, "
                              "markdown_progress_done, markdown_progress_total) "
                              "SELECT id, processing_status, processing_attempts, markdown_status, "
                              "markdown_error, markdown_progress_done, markdown_progress_total "
                              "FROM source"),
               QStringLiteral("CREATE INDEX idx_source_state_status ON source_state(processing_status)"),
               QStringLiteral("DROP INDEX idx_source_status"),
               QStringLiteral("ALTER TABLE source RENAME COLUMN processing_status TO retired_processing_status"),
               QStringLiteral("ALTER TABLE source RENAME COLUMN processing_attempts TO retired_processing_attempts"),
               QStringLiteral("ALTER TABLE source RENAME COLUMN markdown_status TO retired_markdown_status"),
               QStringLiteral("ALTER TABLE source RENAME COLUMN markdown_error TO retired_markdown_error"),
               QStringLiteral("ALTER TABLE source RENAME COLUMN markdown_progress_done TO retired_markdown_progress_done"),
               QStringLiteral("ALTER TABLE source RENAME COLUMN markdown_progress_total TO retired_markdown_progress_total"),
               // A memo inserted by any path gets its default state; a deleted one loses it even
               // on a connection that leaves foreign keys off.
               QStringLiteral("CREATE TRIGGER source_state_added AFTER INSERT ON source BEGIN "
                              "INSERT OR IGNORE INTO source_state (source_id) VALUES (new.id); END"),
               QStringLiteral("CREATE TRIGGER source_state_removed AFTER DELETE ON source BEGIN "
                              "DELETE FROM source_state WHERE source_id = old.id; END")});

    // The sidebar counts only the memos in no folder it can show, and so looks at each one's
    // type: in the index, the count reads none of their rows (40 000 row lookups held every
    // other read of the database for a tenth of a second).
    addScript(migrator, QStringLiteral("v30-source-unfiled-type"),
              {QStringLiteral("DROP INDEX idx_source_unfiled"),
               QStringLiteral("CREATE INDEX idx_source_unfiled ON source(captured_at, id, type) "
                              "WHERE folder IS NULL OR folder = ''")});

    // Every column of a memo's list row but the bodies, found by the memo's id. A record's
    // columns lie in their order, and all of these but id and type come after "content": read
    // from the row, each walked the body's whole overflow chain (a read per page, tens of
    // thousands for a memo of a hundred million characters, which no interrupt reaches). The
    // list reads take them from this index instead (SourceRepository::headJoin), and touch the
    // row itself only for its bodies' types and heads. Built by one pass over the table: under
    // a second over 100 000 memos.
    addScript(migrator, QStringLiteral("v31-source-head"),
              {QStringLiteral("CREATE INDEX idx_source_head ON source(id, type, title, title_edited, "
                              "folder, captured_at, created_at, screenshot_path, file_path, "
                              "audio_path, application, window_title, url, summary, topics, "
                              "markdown_path, markdown_updated_at, markdown_edited, markdown_reason, "
                              "markdown_version)")});
}

Result<std::unique_ptr<DatabaseQueue>, DatabaseError> openMigratedDatabaseQueue(const QString &path,
                                                                                FileSharing sharing)
{
    auto connection = sharing == FileSharing::asItStands
                          ? SqlConnection::openForReading(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)
                                                          + QStringLiteral("?immutable=1"))
                          : SqlConnection::open(path);
    if (!connection.ok())
        return fail(connection.error());
    // Before the first read, or SQLite maps the shared memory all the same.
    if (sharing == FileSharing::alone) {
        try {
            connection.value()->executeScript(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        } catch (const DatabaseError &error) {
            return fail(error);
        }
    }
    // Until the file has proved readable, closing must not checkpoint: SQLite would otherwise
    // fold a "-wal" companion into a damaged file and delete it, destroying what recovery sets
    // aside. Restored once the migrations have run.
    sqlite3_db_config(connection.value()->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    try {
        // Outside any transaction, where SQLite honours it.
        connection.value()->executeScript(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (const DatabaseError &error) {
        return fail(error);
    }
    auto queue = std::make_unique<DatabaseQueue>(std::move(connection).value());
    DatabaseMigrator migrator;
    registerMigrations(migrator);
    const auto migrated = migrator.migrate(*queue);
    if (!migrated.ok()) {
        queue->close();
        return fail(migrated.error());
    }
    logIfFailed(queue->read([](SqlConnection &db) {
                    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
                }),
                QStringLiteral("Setting the database's checkpoint at close"));
    // A file read as it stands keeps its journal mode: the mode is written in the file.
    if (sharing == FileSharing::asItStands)
        return queue;
    // Write-ahead logging, so that another program reading the file (a backup tool, a database
    // browser) never keeps a save from committing. Only once the file has proved readable, so a
    // damaged file is set aside as it was. A lock held past the wait fails the opening as a lock.
    const auto journal = queue->read([](SqlConnection &db) {
        return db.queryValue(QStringLiteral("PRAGMA journal_mode = WAL")).toString();
    });
    if (!journal.ok()) {
        queue->close();
        return fail(journal.error());
    }
    if (journal.value().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        logInfo(QStringLiteral("The database stays in journal mode ") + journal.value());
    return queue;
}

} // namespace quorlin::storage
