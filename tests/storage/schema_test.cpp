// The schema a new database ends with, checked against the documented table layout column by
// column, rather than against the statements that build it.

#include "storage/databasemigrator.h"
#include "storage/sourcerepository.h"
#include "support/testdatabase.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

struct Column {
    const char *name;
    // Compared as text with the declared type. SQLite keeps names such as DATETIME and BOOLEAN as
    // they were written, so a synonym would not match.
    const char *type;
    // True only where NOT NULL is declared. The key fts_rowid of source_keyword_row is declared
    // without it and so stays false.
    bool notNull;
    // SQL text rather than a value: a string default carries its own quotes, as in "'pending'",
    // and a number is written "0".
    const char *defaultValue; // as declared; nullptr for none
    // Counts from 1. In note_wiki_link, source_id is 1 and wiki_id is 2, so the order within a
    // composite key is checked as well.
    int primaryKey;           // position in the primary key, 0 when not part of it
};

// The columns stand in table order, which the test relies on. The references may stand in any
// order, since the test sorts them before comparing.
struct Table {
    const char *name;
    std::vector<Column> columns;
    std::vector<std::pair<const char *, const char *>> references; // column → referenced table
};

// The order of the tables is free, but the columns of each must follow the database's own order.
// SQLite puts a column added by ALTER TABLE at the end, so a new one normally belongs last in its
// list. The two full-text tables are left out, because their names are added in the table-name
// test and their columns are no ordinary declarations.
const std::vector<Table> &expectedTables()
{
    // Built on the first call and shared by the tests after that, so callers must copy whatever
    // they want to reorder.
    static const std::vector<Table> tables = {
        {"source",
         {{"id", "TEXT", true, nullptr, 1},
          {"type", "TEXT", true, nullptr, 0},
          {"content", "TEXT", false, nullptr, 0},
          {"screenshot_path", "TEXT", false, nullptr, 0},
          {"file_path", "TEXT", false, nullptr, 0},
          {"audio_path", "TEXT", false, nullptr, 0},
          {"ocr_text", "TEXT", false, nullptr, 0},
          {"transcript", "TEXT", false, nullptr, 0},
          {"user_note", "TEXT", false, nullptr, 0},
          {"application", "TEXT", false, nullptr, 0},
          {"window_title", "TEXT", false, nullptr, 0},
          {"url", "TEXT", false, nullptr, 0},
          {"captured_at", "DATETIME", true, nullptr, 0},
          {"created_at", "DATETIME", true, "CURRENT_TIMESTAMP", 0},
          // The state's old columns, renamed and unused: the state is in source_state.
          {"retired_processing_status", "TEXT", true, "'pending'", 0},
          {"summary", "TEXT", false, nullptr, 0},
          {"topics", "TEXT", false, nullptr, 0},
          {"retired_processing_attempts", "INTEGER", true, "0", 0},
          {"markdown_path", "TEXT", false, nullptr, 0},
          {"retired_markdown_status", "TEXT", true, "'pending'", 0},
          {"markdown_updated_at", "DATETIME", false, nullptr, 0},
          {"title", "TEXT", false, nullptr, 0},
          {"markdown_edited", "BOOLEAN", true, "0", 0},
          {"markdown_reason", "TEXT", true, "'generation'", 0},
          {"markdown_version", "INTEGER", true, "0", 0},
          {"retired_markdown_error", "TEXT", false, nullptr, 0},
          {"retired_markdown_progress_done", "INTEGER", false, nullptr, 0},
          {"retired_markdown_progress_total", "INTEGER", false, nullptr, 0},
          {"folder", "TEXT", false, nullptr, 0},
          {"title_edited", "BOOLEAN", true, "0", 0}},
         {}},
        {"embedding",
         {{"id", "TEXT", true, nullptr, 1},
          {"source_id", "TEXT", true, nullptr, 0},
          {"vector", "BLOB", true, nullptr, 0},
          {"embedding_model", "TEXT", true, nullptr, 0},
          {"embedding_version", "TEXT", true, nullptr, 0},
          {"dimensions", "INTEGER", true, nullptr, 0},
          {"created_at", "DATETIME", true, nullptr, 0},
          {"chunk_index", "INTEGER", true, "0", 0}},
         {{"source_id", "source"}}},
        {"conversation",
         {{"id", "TEXT", true, nullptr, 1},
          {"title", "TEXT", true, nullptr, 0},
          {"created_at", "DATETIME", true, nullptr, 0},
          {"updated_at", "DATETIME", true, nullptr, 0}},
         {}},
        {"message",
         {{"id", "TEXT", true, nullptr, 1},
          {"conversation_id", "TEXT", true, nullptr, 0},
          {"role", "TEXT", true, nullptr, 0},
          {"content", "TEXT", true, nullptr, 0},
          {"source_ids", "TEXT", false, nullptr, 0},
          {"created_at", "DATETIME", true, nullptr, 0}},
         {{"conversation_id", "conversation"}}},
        {"wiki",
         {{"id", "TEXT", true, nullptr, 1},
          {"title", "TEXT", true, nullptr, 0},
          {"topic_slug", "TEXT", true, nullptr, 0},
          {"summary", "TEXT", false, nullptr, 0},
          {"markdown_path", "TEXT", false, nullptr, 0},
          {"markdown_status", "TEXT", true, "'pending'", 0},
          {"markdown_updated_at", "DATETIME", false, nullptr, 0},
          {"markdown_edited", "BOOLEAN", true, "0", 0},
          {"member_count", "INTEGER", true, "0", 0},
          {"created_at", "DATETIME", true, "CURRENT_TIMESTAMP", 0},
          {"updated_at", "DATETIME", true, "CURRENT_TIMESTAMP", 0},
          {"markdown_reason", "TEXT", true, "'resynthesis'", 0},
          {"markdown_version", "INTEGER", true, "0", 0},
          {"markdown_error", "TEXT", false, nullptr, 0},
          {"folder", "TEXT", false, nullptr, 0}},
         {}},
        {"note_wiki_link",
         {{"source_id", "TEXT", true, nullptr, 1},
          {"wiki_id", "TEXT", true, nullptr, 2},
          {"added_at", "DATETIME", true, nullptr, 0},
          {"match_score", "DOUBLE", false, nullptr, 0}},
         {{"source_id", "source"}, {"wiki_id", "wiki"}}},
        {"wiki_wiki_link",
         {{"from_wiki_id", "TEXT", true, nullptr, 1},
          {"to_wiki_id", "TEXT", true, nullptr, 2},
          {"weight", "DOUBLE", false, nullptr, 0},
          {"kind", "TEXT", true, "'explicit'", 0}},
         {{"from_wiki_id", "wiki"}, {"to_wiki_id", "wiki"}}},
        {"wiki_revision",
         {{"id", "TEXT", true, nullptr, 1},
          {"wiki_id", "TEXT", true, nullptr, 0},
          {"snapshot_path", "TEXT", true, nullptr, 0},
          {"summary", "TEXT", false, nullptr, 0},
          {"reason", "TEXT", true, nullptr, 0},
          {"added_source_ids", "TEXT", false, nullptr, 0},
          {"created_at", "DATETIME", true, nullptr, 0},
          {"version", "INTEGER", true, "0", 0}},
         {{"wiki_id", "wiki"}}},
        {"wiki_embedding",
         {{"id", "TEXT", true, nullptr, 1},
          {"wiki_id", "TEXT", true, nullptr, 0},
          {"vector", "BLOB", true, nullptr, 0},
          {"embedding_model", "TEXT", true, nullptr, 0},
          {"embedding_version", "TEXT", true, nullptr, 0},
          {"dimensions", "INTEGER", true, nullptr, 0},
          {"created_at", "DATETIME", true, nullptr, 0},
          {"chunk_index", "INTEGER", true, "0", 0}},
         {{"wiki_id", "wiki"}}},
        {"source_revision",
         {{"id", "TEXT", true, nullptr, 1},
          {"source_id", "TEXT", true, nullptr, 0},
          {"snapshot_path", "TEXT", true, nullptr, 0},
          {"reason", "TEXT", true, nullptr, 0},
          {"title", "TEXT", false, nullptr, 0},
          {"created_at", "DATETIME", true, nullptr, 0},
          {"version", "INTEGER", true, "0", 0}},
         {{"source_id", "source"}}},
        {"source_keyword_row",
         {{"fts_rowid", "INTEGER", false, nullptr, 1},
          {"source_id", "TEXT", false, nullptr, 0}},
         {}},
        {"source_state",
         {{"source_id", "TEXT", true, nullptr, 1},
          {"processing_status", "TEXT", true, "'pending'", 0},
          {"processing_attempts", "INTEGER", true, "0", 0},
          {"markdown_status", "TEXT", true, "'pending'", 0},
          {"markdown_error", "TEXT", false, nullptr, 0},
          {"markdown_progress_done", "INTEGER", false, nullptr, 0},
          {"markdown_progress_total", "INTEGER", false, nullptr, 0}},
         {{"source_id", "source"}}},
    };
    return tables;
}

// index name → (table, indexed columns)
const std::map<QString, std::pair<QString, QStringList>> &expectedIndexes()
{
    // The column lists are ordered, because an index on (captured_at, id) serves other lookups
    // than one on (id, captured_at). Indexes that SQLite makes by itself for keys do not belong
    // here; the test filters them out.
    static const std::map<QString, std::pair<QString, QStringList>> indexes = {
        {"idx_embedding_source", {"embedding", {"source_id"}}},
        {"idx_embedding_version", {"embedding", {"embedding_model", "embedding_version"}}},
        {"idx_message_conversation", {"message", {"conversation_id"}}},
        {"idx_wiki_slug", {"wiki", {"topic_slug"}}},
        {"idx_note_wiki_wiki", {"note_wiki_link", {"wiki_id"}}},
        {"idx_wiki_revision_wiki", {"wiki_revision", {"wiki_id"}}},
        {"idx_wiki_embedding_wiki", {"wiki_embedding", {"wiki_id"}}},
        {"idx_wiki_embedding_version", {"wiki_embedding", {"embedding_model", "embedding_version"}}},
        {"idx_source_revision_source", {"source_revision", {"source_id"}}},
        {"idx_source_keyword_row_source", {"source_keyword_row", {"source_id"}}},
        {"idx_source_captured", {"source", {"captured_at", "id"}}},
        {"idx_source_state_status", {"source_state", {"processing_status"}}},
        {"idx_source_folder", {"source", {"folder"}}},
        {"idx_source_unfiled", {"source", {"captured_at", "id", "type"}}},
        {"idx_source_head", {"source", {"id", "type", "title", "title_edited", "folder", "captured_at",
                                        "created_at", "screenshot_path", "file_path", "audio_path",
                                        "application", "window_title", "url", "summary", "topics",
                                        "markdown_path", "markdown_updated_at", "markdown_edited",
                                        "markdown_reason", "markdown_version"}}},
    };
    return indexes;
}

// GoogleTest builds a new fixture object for each test, so rows inserted or deleted by one test
// are not seen by another.
class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is checked before its path is used. A failed ASSERT in SetUp also keeps the
        // test body from running, so the tests can use m_queue without a null check.
        ASSERT_TRUE(m_dir.isValid());
        m_queue = test::openMigratedTestDatabase(m_dir.path());
        ASSERT_NE(m_queue, nullptr);
    }

    // Runs one read and returns its rows as maps from column name to value. A failed read is
    // recorded as a test failure along with its SQL and then gives an empty list. A test that
    // expects no rows therefore cannot pass on a broken statement, and the caller goes on with
    // zero rows.
    QList<QVariantMap> query(const QString &sql, const QVariantList &args = {})
    {
        auto rows = m_queue->read([&](SqlConnection &db) { return db.queryAll(sql, args); });
        EXPECT_TRUE(rows.ok()) << sql.toStdString();
        return rows.ok() ? rows.value() : QList<QVariantMap>{};
    }

    // Declared before the queue because members are destroyed in reverse order: the queue goes
    // first, and only then is the folder with the database file removed.
    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseQueue> m_queue;
};

// The names are compared as whole sorted lists, so an extra table fails the test just as a missing
// one does.
TEST_F(SchemaTest, HasExactlyTheTwelveTablesAndTheTwoFullTextTables)
{
    QStringList names;
    // Leaves out SQLite's own tables, the migrator's bookkeeping table and the shadow tables
    // behind the full-text ones. In LIKE an underscore stands for exactly one character, so
    // 'source_fts_%' needs at least one more after source_fts: source_fts_data is dropped while
    // source_fts itself stays in the list.
    for (const QVariantMap &row : query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
             "AND name NOT LIKE 'source_fts_%' AND name NOT LIKE 'source_bigram_%' AND name != ? "
             "ORDER BY name"),
             {DatabaseMigrator::bookkeepingTable}))
        names.append(row.value(QStringLiteral("name")).toString());
    QStringList expected{QStringLiteral("source_fts"), QStringLiteral("source_bigram")};
    for (const Table &table : expectedTables())
        expected.append(QString::fromLatin1(table.name));
    // Gives the order that ORDER BY name gives. Both compare by character code, and these names
    // are plain lower-case ASCII with underscores.
    expected.sort();
    EXPECT_EQ(names, expected);
    // No views; the only triggers keep each memo's state row beside it.
    QStringList triggers;
    // The type leads each text, so a view would show up in the failure message as a view. Sorting
    // by name puts source_state_added before source_state_removed.
    for (const QVariantMap &row : query(QStringLiteral(
             "SELECT type || ' ' || name || ' ON ' || tbl_name AS what FROM sqlite_master "
             "WHERE type IN ('trigger', 'view') ORDER BY name")))
        triggers.append(row.value(QStringLiteral("what")).toString());
    EXPECT_EQ(triggers, (QStringList{QStringLiteral("trigger source_state_added ON source"),
                                     QStringLiteral("trigger source_state_removed ON source")}));
}

TEST_F(SchemaTest, EveryTableHasItsColumnsInOrder)
{
    for (const Table &table : expectedTables()) {
        SCOPED_TRACE(table.name);
        const auto rows = query(QStringLiteral("SELECT * FROM pragma_table_info(?) ORDER BY cid"),
                                {QString::fromLatin1(table.name)});
        // Must be an ASSERT: the loop below indexes rows by the expected count and would run past
        // the end of a shorter list. It ends the whole test, so the tables after a mismatch are
        // not looked at.
        ASSERT_EQ(rows.size(), qsizetype(table.columns.size()));
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const Column &want = table.columns[i];
            const QVariantMap &row = rows[qsizetype(i)];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(row.value(QStringLiteral("name")).toString(), QString::fromLatin1(want.name));
            EXPECT_EQ(row.value(QStringLiteral("type")).toString(), QString::fromLatin1(want.type));
            EXPECT_EQ(row.value(QStringLiteral("notnull")).toInt(), want.notNull ? 1 : 0);
            // SQLite hands back the default as the text of its expression, so 'pending' arrives
            // with its quotes. A column without a default gives NULL, which is why the two cases
            // are checked differently.
            const QVariant dflt = row.value(QStringLiteral("dflt_value"));
            if (want.defaultValue)
                EXPECT_EQ(dflt.toString(), QString::fromLatin1(want.defaultValue));
            else
                EXPECT_TRUE(dflt.isNull()) << dflt.toString().toStdString();
            EXPECT_EQ(row.value(QStringLiteral("pk")).toInt(), want.primaryKey);
        }
    }
}

TEST_F(SchemaTest, ReferencesCascadeOnDeleteOnly)
{
    for (const Table &table : expectedTables()) {
        SCOPED_TRACE(table.name);
        const auto rows = query(QStringLiteral("SELECT * FROM pragma_foreign_key_list(?) ORDER BY \"from\""),
                                {QString::fromLatin1(table.name)});
        // A copy, because expectedTables() returns a shared constant that cannot be sorted in
        // place.
        auto expected = table.references;
        // Compares the characters, as SQLite's default collation does. The pair's own ordering
        // would compare pointer addresses. For wiki_wiki_link this puts from_wiki_id before
        // to_wiki_id on both sides.
        std::sort(expected.begin(), expected.end(),
                  [](const auto &a, const auto &b) { return std::strcmp(a.first, b.first) < 0; });
        ASSERT_EQ(rows.size(), qsizetype(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            const QVariantMap &row = rows[qsizetype(i)];
            EXPECT_EQ(row.value(QStringLiteral("from")).toString(), QString::fromLatin1(expected[i].first));
            EXPECT_EQ(row.value(QStringLiteral("table")).toString(), QString::fromLatin1(expected[i].second));
            EXPECT_EQ(row.value(QStringLiteral("to")).toString(), QStringLiteral("id"));
            EXPECT_EQ(row.value(QStringLiteral("on_delete")).toString(), QStringLiteral("CASCADE"));
            // NO ACTION is also what SQLite reports when a reference has no ON UPDATE clause.
            // Changing an id that other rows still refer to is then refused instead of being
            // carried over to them.
            EXPECT_EQ(row.value(QStringLiteral("on_update")).toString(), QStringLiteral("NO ACTION"));
        }
    }
    const auto deferred = query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE '%DEFERRABLE%'"));
    EXPECT_TRUE(deferred.isEmpty());
}

TEST_F(SchemaTest, HasExactlyItsIndexes)
{
    // Indexes SQLite creates for PRIMARY KEY and UNIQUE constraints have no SQL text, so this
    // condition leaves just those made by a CREATE INDEX statement.
    const auto rows = query(QStringLiteral(
        "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
    std::map<QString, std::pair<QString, QStringList>> actual;
    for (const QVariantMap &row : rows) {
        const QString name = row.value(QStringLiteral("name")).toString();
        QStringList columns;
        // seqno is the column's place within the index, so the list built here can be compared
        // with the expected one in order.
        for (const QVariantMap &column :
             query(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {name}))
            columns.append(column.value(QStringLiteral("name")).toString());
        actual[name] = {row.value(QStringLiteral("tbl_name")).toString(), columns};
    }
    // Names, tables and column order are all compared in one step, and a surplus index fails as
    // well.
    EXPECT_EQ(actual, expectedIndexes());
    // The list reads take every column they name from the head index: one it lacked would be read
    // from the row, behind the body.
    QStringList headColumns = SourceRepository::headColumns();
    // Should the index be missing, operator[] yields an empty list and the comparison below fails
    // instead of crashing. It would also insert that empty entry, which does no harm because the
    // full comparison is already done.
    QStringList indexed = actual[QStringLiteral("idx_source_head")].second;
    // Both lists are sorted because only the set of columns matters for this check; their order in
    // the index was compared above. Equality works both ways, so a column the list reads do not
    // name may not be in the index either.
    headColumns.sort();
    indexed.sort();
    EXPECT_EQ(indexed, headColumns);
    for (const auto &[name, target] : expectedIndexes()) {
        const auto list = query(QStringLiteral("SELECT * FROM pragma_index_list(?) WHERE name = ?"),
                                {target.first, name});
        ASSERT_EQ(list.size(), 1) << name.toStdString();
        // None of these indexes enforces uniqueness. idx_wiki_slug, for one, does not by itself
        // stop two pages from having the same topic_slug.
        EXPECT_EQ(list[0].value(QStringLiteral("unique")).toInt(), 0);
        // Only the sidebar's memos in no folder are indexed apart.
        EXPECT_EQ(list[0].value(QStringLiteral("partial")).toInt(), name == "idx_source_unfiled" ? 1 : 0);
    }
}

TEST_F(SchemaTest, FullTextTableUsesTrigramsOverTheText)
{
    const auto columns = query(QStringLiteral("SELECT name FROM pragma_table_info('source_fts') ORDER BY cid"));
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns[0].value(QStringLiteral("name")).toString(), QStringLiteral("source_id"));
    EXPECT_EQ(columns[1].value(QStringLiteral("name")).toString(), QStringLiteral("text"));

    // Writes straight into the full-text table. No source row with the id s1 is needed, since a
    // virtual table has no foreign keys.
    ASSERT_TRUE(m_queue->write([](SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO source_fts (source_id, text) VALUES (?, ?)"),
                   {QStringLiteral("s1"), QStringLiteral("오늘의 회의록 정리")});
    }).ok());
    // A trigram tokenizer finds any three-character run inside a word; the id is not searchable.
    EXPECT_EQ(query(QStringLiteral("SELECT source_id FROM source_fts WHERE source_fts MATCH ?"),
                    {QStringLiteral("\"회의록\"")}).size(), 1);
    // The phrase has four characters, the space included, and so two trigrams: "의록 " and "록 정". It
    // matches across the gap between two words, which a tokenizer that splits at spaces could not
    // do. The inner double quotes keep it one phrase; without them the space would part it into
    // two terms, both shorter than three characters.
    EXPECT_EQ(query(QStringLiteral("SELECT source_id FROM source_fts WHERE source_fts MATCH ?"),
                    {QStringLiteral("\"의록 정\"")}).size(), 1);
    EXPECT_TRUE(query(QStringLiteral("SELECT source_id FROM source_fts WHERE source_fts MATCH ?"),
                      {QStringLiteral("source_id : s1")}).isEmpty());
}

TEST_F(SchemaTest, DeletingASourceOrPageCascades)
{
    // Parents are inserted before the rows that refer to them, because references are checked at
    // once. The rows hang on s1, on w1 or on both. In wiki_wiki_link, w1 is the target and w2
    // stays, so the row can only go through to_wiki_id. No source_state row is written here: the
    // source_state_added trigger is what provides it.
    ASSERT_TRUE(m_queue->write([](SqlConnection &db) {
        db.executeScript(QStringLiteral(
            "INSERT INTO source (id, type, captured_at) VALUES ('s1', 'note', '2025-01-01 00:00:00.000');"
            "INSERT INTO wiki (id, title, topic_slug) VALUES ('w1', 'A', 'a'), ('w2', 'B', 'b');"
            "INSERT INTO embedding (id, source_id, vector, embedding_model, embedding_version, "
            "  dimensions, created_at) VALUES ('e1', 's1', x'00000000', 'm', '1', 1, '2025');"
            "INSERT INTO source_revision (id, source_id, snapshot_path, reason, created_at) "
            "  VALUES ('r1', 's1', 'p', 'edit', '2025');"
            "INSERT INTO note_wiki_link (source_id, wiki_id, added_at) VALUES ('s1', 'w1', '2025');"
            "INSERT INTO wiki_wiki_link (from_wiki_id, to_wiki_id) VALUES ('w2', 'w1');"
            "INSERT INTO wiki_revision (id, wiki_id, snapshot_path, reason, created_at) "
            "  VALUES ('wr1', 'w1', 'p', 'edit', '2025');"));
    }).ok());
    // Deletes just the two parents, in a later write than the inserts. Whatever else disappears
    // has to go through the schema's own rules.
    ASSERT_TRUE(m_queue->write([](SqlConnection &db) {
        db.execute(QStringLiteral("DELETE FROM source WHERE id = 's1'"));
        db.execute(QStringLiteral("DELETE FROM wiki WHERE id = 'w1'"));
    }).ok());
    // Each row put in these tables belonged to a deleted parent, so the tables must end up empty.
    // The surviving page w2 is in wiki, which is not listed.
    for (const char *table : {"embedding", "source_revision", "note_wiki_link", "wiki_wiki_link",
                              "wiki_revision", "source_state"}) {
        // A table name cannot be bound as a parameter, so it is put into the SQL text; the names
        // come from the fixed list above.
        EXPECT_EQ(query(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table))).size(), 0)
            << table;
    }
    // A reference to a missing row is refused, so foreign keys are enforced on this connection.
    const auto orphan = m_queue->write([](SqlConnection &db) {
        // SQLite ignores foreign keys unless they are switched on for the connection, and the
        // cascades above depend on the same setting.
        db.execute(QStringLiteral("INSERT INTO source_revision (id, source_id, snapshot_path, "
                                  "reason, created_at) VALUES ('r2', 'missing', 'p', 'edit', '2025')"));
    });
    // Stops here if the insert went through, because error() is only meaningful for a failed
    // result.
    ASSERT_FALSE(orphan.ok());
    EXPECT_TRUE(orphan.error().isConstraint());
}

TEST_F(SchemaTest, RecordsAllMigrationsInOrderAndReopeningAppliesNothing)
{
    // The order in which migrations are applied, so a new one goes at the end. The number is part
    // of the identifier and keeps v22-source-folder and v27-source-folder apart.
    const QStringList expected = {
        "v1-source", "v2-processing", "v3-embedding", "v4-chat", "v5-markdown", "v6-title",
        "v7-markdown-edited", "v8-wiki", "v9-wiki-link-kind", "v10-embedding-chunk",
        "v11-source-revision", "v12-markdown-reason", "v13-wiki-markdown-reason",
        "v14-version-number", "v15-wiki-embedding-chunk", "v16-markdown-error",
        "v17-markdown-progress", "v18-wiki-markdown-error", "v19-typed-folders",
        "v20-wiki-folder", "v21-source-fts", "v22-source-folder", "v23-source-title-edited",
        "v24-source-bigram", "v25-source-bigram-fill", "v26-source-order",
        "v27-source-folder", "v28-source-unfiled", "v29-source-state", "v30-source-unfiled-type",
        "v31-source-head"};
    // A failed read becomes an empty list, which cannot equal the expected one, so the test fails
    // without a separate check.
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(*m_queue).valueOr({}), expected);

    // Joins the SQL of every schema object into one text, so any table, index or trigger that is
    // added, dropped or altered changes it. Entries without SQL, such as automatic indexes, are
    // skipped by group_concat.
    const QString schemaSql = QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master");
    // The result has one row with one column, so first() fetches the value without spelling out
    // the column's generated name.
    const QString before = query(schemaSql).value(0).first().toString();
    // Closed before the second opening, so that the new queue works from what is stored in the
    // folder while the old one no longer holds the file.
    m_queue->close();
    auto again = test::openMigratedTestDatabase(m_dir.path());
    ASSERT_NE(again, nullptr);
    // Replaces the fixture's queue, because query() reads through m_queue and the checks below
    // must see the reopened database.
    m_queue = std::move(again);
    // A migration recorded a second time would make this list longer; one that ran again and
    // altered the schema would show in the comparison after it.
    EXPECT_EQ(DatabaseMigrator::appliedIdentifiers(*m_queue).valueOr({}), expected);
    EXPECT_EQ(query(schemaSql).value(0).first().toString(), before);
}

} // namespace
} // namespace quorlin::storage
