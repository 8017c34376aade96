/*
 * Gives each test a migrated database in a temporary place and repositories made on demand over
 * that one queue, so what one repository stores another reads back. The helpers save records at
 * chosen minutes, which lets a test set the order of lists by numbers alone, and ids() turns a
 * result into the plain list that such an order is compared with.
 */
#pragma once

#include "storage/conversationrepository.h"
#include "storage/databasequeue.h"
#include "storage/messagerepository.h"
#include "storage/sqlconnection.h"
#include "support/datarootfixture.h"
#include "support/testdatabase.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>

namespace quorlin::test {

// A migrated database with the conversation and message repositories over it, and builders of
// records at fixed times.
class ChatStoreTest : public DataRootFixture {
protected:
    // A fatal failure here makes GoogleTest skip the test's body, so queue() can dereference
    // m_queue without a check.
    void SetUp() override
    {
        DataRootFixture::SetUp();
        m_queue = openMigratedTestDatabase(tempPath());
        ASSERT_TRUE(m_queue);
    }

    storage::DatabaseQueue &queue() { return *m_queue; }
    storage::ConversationRepository conversations() { return storage::ConversationRepository(*m_queue); }
    storage::MessageRepository messages() { return storage::MessageRepository(*m_queue); }

    // Storage that kept whole seconds would lose the 125 milliseconds, and comparing records would
    // show it. at(5) is 10:05:00.125 UTC.
    static QDateTime at(int minute)
    {
        return QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0, 125), QTimeZone::utc())
            .addSecs(minute * 60);
    }

    // Both times get the same minute. EXPECT is used since ASSERT cannot stand in a function that
    // returns a value.
    storage::Conversation storeConversation(const QString &id, const QString &title, int minute)
    {
        const storage::Conversation conversation{id, title, at(minute), at(minute)};
        EXPECT_TRUE(conversations().save(conversation).ok());
        return conversation;
    }

    storage::Message storeMessage(const QString &id, const QString &conversationId, int minute,
                                  storage::MessageRole role = storage::MessageRole::user)
    {
        storage::Message message;
        message.id = id;
        message.conversationId = conversationId;
        message.role = role;
        message.content = QStringLiteral("내용 ") + id;
        message.createdAt = at(minute);
        EXPECT_TRUE(messages().save(message).ok());
        return message;
    }

    static QStringList ids(const QList<storage::Conversation> &list)
    {
        QStringList result;
        for (const auto &conversation : list)
            result.append(conversation.id);
        return result;
    }
    static QStringList ids(const QList<storage::Message> &list)
    {
        QStringList result;
        for (const auto &message : list)
            result.append(message.id);
        return result;
    }

private:
    std::unique_ptr<storage::DatabaseQueue> m_queue;
};

} // namespace quorlin::test
