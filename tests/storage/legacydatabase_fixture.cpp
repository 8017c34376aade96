#include "legacydatabase.h"

#include "storage/sqlconnection.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quorlin::storage::test {

namespace {

// Each step of the schema history as it was shipped: identifier, then its statements. Data
// rewrites are left out: the databases are built empty and filled afterwards.
const std::vector<std::pair<QString, QString>> &history()
{
    static const std::vector<std::pair<QString, QString>> steps = {
        {"v1-source",
         "CREATE TABLE source (id TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, content TEXT, "
         "screenshot_path TEXT, file_path TEXT, audio_path TEXT, ocr_text TEXT, transcript TEXT, "
         "user_note TEXT, application TEXT, window_title TEXT, url TEXT, "
         "captured_at DATETIME NOT NULL, created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP, "
         "processing_status TEXT NOT NULL DEFAULT 'pending')"},
        {"v2-processing",
         "ALTER TABLE source ADD COLUMN summary TEXT; ALTER TABLE source ADD COLUMN topics TEXT; "
         "ALTER TABLE source ADD COLUMN processing_attempts INTEGER NOT NULL DEFAULT 0"},
        {"v3-embedding",
         "CREATE TABLE embedding (id TEXT PRIMARY KEY NOT NULL, source_id TEXT NOT NULL "
         "REFERENCES source(id) ON DELETE CASCADE, vector BLOB NOT NULL, embedding_model TEXT "
         "NOT NULL, embedding_version TEXT NOT NULL, dimensions INTEGER NOT NULL, created_at "
         "DATETIME NOT NULL); CREATE INDEX idx_embedding_source ON embedding(source_id); "
         "CREATE INDEX idx_embedding_version ON embedding(embedding_model, embedding_version)"},
        {"v4-chat",
         "CREATE TABLE conversation (id TEXT PRIMARY KEY NOT NULL, title TEXT NOT NULL, "
         "created_at DATETIME NOT NULL, updated_at DATETIME NOT NULL); CREATE TABLE message (id "
         "TEXT PRIMARY KEY NOT NULL, conversation_id TEXT NOT NULL REFERENCES conversation(id) ON "
         "DELETE CASCADE, role TEXT NOT NULL, content TEXT NOT NULL, source_ids TEXT, created_at "
         "DATETIME NOT NULL); CREATE INDEX idx_message_conversation ON message(conversation_id)"},
        {"v5-markdown",
         "ALTER TABLE source ADD COLUMN markdown_path TEXT; ALTER TABLE source ADD COLUMN "
         "markdown_status TEXT NOT NULL DEFAULT 'pending'; ALTER TABLE source ADD COLUMN "
         "markdown_updated_at DATETIME"},
        {"v6-title", "ALTER TABLE source ADD COLUMN title TEXT"},
        {"v7-markdown-edited",
         "ALTER TABLE source ADD COLUMN markdown_edited BOOLEAN NOT NULL DEFAULT 0"},
        {"v8-wiki",
         "CREATE TABLE wiki (id TEXT PRIMARY KEY NOT NULL, title TEXT NOT NULL, topic_slug TEXT "
         "NOT NULL, summary TEXT, markdown_path TEXT, markdown_status TEXT NOT NULL DEFAULT "
         "'pending', markdown_updated_at DATETIME, markdown_edited BOOLEAN NOT NULL DEFAULT 0, "
         "member_count INTEGER NOT NULL DEFAULT 0, created_at DATETIME NOT NULL DEFAULT "
         "CURRENT_TIMESTAMP, updated_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP); "
         "CREATE INDEX idx_wiki_slug ON wiki(topic_slug); "
         "CREATE TABLE note_wiki_link (source_id TEXT NOT NULL REFERENCES source(id) ON DELETE "
         "CASCADE, wiki_id TEXT NOT NULL REFERENCES wiki(id) ON DELETE CASCADE, added_at DATETIME "
         "NOT NULL, match_score DOUBLE, PRIMARY KEY (source_id, wiki_id)); "
         "CREATE INDEX idx_note_wiki_wiki ON note_wiki_link(wiki_id); "
         "CREATE TABLE wiki_wiki_link (from_wiki_id TEXT NOT NULL REFERENCES wiki(id) ON DELETE "
         "CASCADE, to_wiki_id TEXT NOT NULL REFERENCES wiki(id) ON DELETE CASCADE, weight DOUBLE, "
         "PRIMARY KEY (from_wiki_id, to_wiki_id)); "
         "CREATE TABLE wiki_revision (id TEXT PRIMARY KEY NOT NULL, wiki_id TEXT NOT NULL "
         "REFERENCES wiki(id) ON DELETE CASCADE, snapshot_path TEXT NOT NULL, summary TEXT, reason "
         "TEXT NOT NULL, added_source_ids TEXT, created_at DATETIME NOT NULL); "
         "CREATE INDEX idx_wiki_revision_wiki ON wiki_revision(wiki_id); "
         "CREATE TABLE wiki_embedding (id TEXT PRIMARY KEY NOT NULL, wiki_id TEXT NOT NULL "
         "REFERENCES wiki(id) ON DELETE CASCADE, vector BLOB NOT NULL, embedding_model TEXT NOT "
         "NULL, embedding_version TEXT NOT NULL, dimensions INTEGER NOT NULL, created_at DATETIME "
         "NOT NULL); CREATE INDEX idx_wiki_embedding_wiki ON wiki_embedding(wiki_id); "
         "CREATE INDEX idx_wiki_embedding_version ON wiki_embedding(embedding_model, "
         "embedding_version)"},
        {"v9-wiki-link-kind",
         "ALTER TABLE wiki_wiki_link ADD COLUMN kind TEXT NOT NULL DEFAULT 'explicit'"},
        {"v10-embedding-chunk",
         "ALTER TABLE embedding ADD COLUMN chunk_index INTEGER NOT NULL DEFAULT 0"},
        {"v11-source-revision",
         "CREATE TABLE source_revision (id TEXT PRIMARY KEY NOT NULL, source_id TEXT NOT NULL "
         "REFERENCES source(id) ON DELETE CASCADE, snapshot_path TEXT NOT NULL, reason TEXT NOT "
         "NULL, title TEXT, created_at DATETIME NOT NULL); "
         "CREATE INDEX idx_source_revision_source ON source_revision(source_id)"},
        {"v12-markdown-reason",
         "ALTER TABLE source ADD COLUMN markdown_reason TEXT NOT NULL DEFAULT 'generation'"},
        {"v13-wiki-markdown-reason",
         "ALTER TABLE wiki ADD COLUMN markdown_reason TEXT NOT NULL DEFAULT 'resynthesis'"},
        {"v14-version-number",
         "ALTER TABLE source ADD COLUMN markdown_version INTEGER NOT NULL DEFAULT 0; "
         "ALTER TABLE source_revision ADD COLUMN version INTEGER NOT NULL DEFAULT 0; "
         "ALTER TABLE wiki ADD COLUMN markdown_version INTEGER NOT NULL DEFAULT 0; "
         "ALTER TABLE wiki_revision ADD COLUMN version INTEGER NOT NULL DEFAULT 0"},
        {"v15-wiki-embedding-chunk",
         "ALTER TABLE wiki_embedding ADD COLUMN chunk_index INTEGER NOT NULL DEFAULT 0"},
        {"v16-markdown-error", "ALTER TABLE source ADD COLUMN markdown_error TEXT"},
        {"v17-markdown-progress",
         "ALTER TABLE source ADD COLUMN markdown_progress_done INTEGER; "
         "ALTER TABLE source ADD COLUMN markdown_progress_total INTEGER"},
        {"v18-wiki-markdown-error", "ALTER TABLE wiki ADD COLUMN markdown_error TEXT"},
        {"v19-typed-folders", ""},
        {"v20-wiki-folder", "ALTER TABLE wiki ADD COLUMN folder TEXT"},
        {"v21-source-fts",
         "CREATE VIRTUAL TABLE source_fts USING fts5(source_id UNINDEXED, text, "
         "tokenize = 'trigram')"},
        {"v22-source-folder", "ALTER TABLE source ADD COLUMN folder TEXT"},
        {"v23-source-title-edited",
         "ALTER TABLE source ADD COLUMN title_edited BOOLEAN NOT NULL DEFAULT 0"},
    };
    return steps;
}

} // namespace

bool runOnFile(const QString &path, const QString &statements)
{
    auto connection = SqlConnection::open(path);
    if (!connection.ok()) {
        ADD_FAILURE() << connection.error().message().toStdString();
        return false;
    }
    try {
        connection.value()->executeScript(statements);
    } catch (const DatabaseError &error) {
        ADD_FAILURE() << error.message().toStdString() << " in " << statements.toStdString();
        return false;
    }
    return true;
}

bool buildLegacyDatabase(const QString &path, const QString &lastApplied)
{
    QString script = QStringLiteral(
        "CREATE TABLE schema_migrations (identifier TEXT NOT NULL PRIMARY KEY);");
    for (const auto &[identifier, statements] : history()) {
        script += statements + QStringLiteral(";\nINSERT INTO schema_migrations VALUES ('")
                  + identifier + QStringLiteral("');\n");
        if (identifier == lastApplied)
            return runOnFile(path, script);
    }
    ADD_FAILURE() << "no such step " << lastApplied.toStdString();
    return false;
}

} // namespace quorlin::storage::test
