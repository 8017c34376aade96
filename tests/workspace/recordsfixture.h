#pragma once

#include "routefixtures.h"
#include "storage/conversationrepository.h"
#include "storage/databasequeue.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "storage/wikirepository.h"
#include "support/datarootfixture.h"
#include "support/testdatabase.h"

#include <QDir>

#include <memory>

namespace quorlin::test {

// A migrated database with the memo, wiki and conversation repositories, and a notes folder of
// the test's own making.
class RecordsFixture : public DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        m_queue = openMigratedTestDatabase(tempPath());
        ASSERT_NE(m_queue, nullptr);
        m_sources = std::make_unique<storage::SourceRepository>(*m_queue, locations());
        m_wikis = std::make_unique<storage::WikiRepository>(*m_queue, locations());
        m_conversations = std::make_unique<storage::ConversationRepository>(*m_queue);
        m_notes = QDir(tempPath()).filePath(QStringLiteral("workspace-notes"));
        ASSERT_TRUE(QDir().mkpath(m_notes));
    }

    void store(const storage::Source &memo) const
    {
        ASSERT_TRUE(m_queue->write([&](storage::SqlConnection &db) { memo.save(db); }).ok());
    }

    void store(const storage::Wiki &page) const
    {
        ASSERT_TRUE(m_queue->write([&](storage::SqlConnection &db) { page.save(db); }).ok());
    }

    void execute(const QString &sql) const
    {
        ASSERT_TRUE(m_queue->write([&](storage::SqlConnection &db) { db.execute(sql, {}); }).ok());
    }

    // Memo "live" stays stored; memo "gone" was stored and then deleted.
    void storeLiveAndGoneMemos() const
    {
        for (const char *id : {"live", "gone"})
            store(memoRecord(id, QStringLiteral("회의 %1").arg(id)));
        execute(QStringLiteral("DELETE FROM source WHERE id = 'gone'"));
    }

    std::unique_ptr<storage::DatabaseQueue> m_queue;
    std::unique_ptr<storage::SourceRepository> m_sources;
    std::unique_ptr<storage::WikiRepository> m_wikis;
    std::unique_ptr<storage::ConversationRepository> m_conversations;
    QString m_notes;
};

} // namespace quorlin::test
