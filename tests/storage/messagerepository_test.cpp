#include "chatfixture.h"

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

class MessageRepositoryTest : public quorlin::test::ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        storeConversation(QStringLiteral("c1"), QStringLiteral("대화"), 0);
    }

    qint64 messageRows()
    {
        return queue()
            .read([](SqlConnection &db) {
                return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM message")).toLongLong();
            })
            .value();
    }
};

TEST_F(MessageRepositoryTest, MessagesRoundTripInTimeOrder)
{
    Message answer = storeMessage(QStringLiteral("m2"), QStringLiteral("c1"), 2,
                                  MessageRole::assistant);
    answer.sourceIds = QStringLiteral("memo:A,wiki:B");
    ASSERT_TRUE(messages().save(answer).ok()); // update in place
    const Message question = storeMessage(QStringLiteral("m1"), QStringLiteral("c1"), 1);

    const auto list = messages().messages(QStringLiteral("c1"));
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(*list, (QList<Message>{question, answer}));
    EXPECT_EQ(list->first().sourceIds, std::nullopt);
    EXPECT_EQ(*messages().count(QStringLiteral("c1")), 2);
    EXPECT_EQ(messageRows(), 2);

    const auto row = queue().read([](SqlConnection &db) {
        return *db.queryOne(QStringLiteral("SELECT role FROM message WHERE id = 'm2'"));
    });
    EXPECT_EQ(row->value(QStringLiteral("role")).toString(), QStringLiteral("assistant"));
}

TEST_F(MessageRepositoryTest, MessageOfAMissingConversationIsRefusedAndNothingWritten)
{
    Message message;
    message.id = QStringLiteral("orphan");
    message.conversationId = QStringLiteral("no-such-conversation");
    message.content = QStringLiteral("?");
    message.createdAt = at(0);
    const auto result = messages().save(message);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().isConstraint());
    EXPECT_EQ(messageRows(), 0);
}

TEST_F(MessageRepositoryTest, UnknownRoleFailsTheReadThatMeetsIt)
{
    storeMessage(QStringLiteral("ok"), QStringLiteral("c1"), 0);
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO message (id, conversation_id, role, content, "
                                  "created_at) VALUES ('bad', 'c1', 'Assistant', 'x', ?)"),
                   {QStringLiteral("2026-05-01 10:05:00.000")});
    }).ok());

    const auto list = messages().messages(QStringLiteral("c1"));
    ASSERT_FALSE(list.ok());
    EXPECT_TRUE(list.error().message().contains(QStringLiteral("role")));
    EXPECT_FALSE(messages().recentMessages(QStringLiteral("c1"), 6).ok());
    EXPECT_EQ(*messages().count(QStringLiteral("c1")), 2);
}

TEST_F(MessageRepositoryTest, RecentMessagesAreTheNewestInChronologicalOrder)
{
    QStringList all;
    for (int i = 1; i <= 10; ++i) {
        all.append(QStringLiteral("m%1").arg(i));
        storeMessage(all.last(), QStringLiteral("c1"), i);
    }
    storeConversation(QStringLiteral("c2"), QStringLiteral("작은 대화"), 1);
    storeMessage(QStringLiteral("s1"), QStringLiteral("c2"), 1);
    storeMessage(QStringLiteral("s2"), QStringLiteral("c2"), 2);
    // Saved in the same millisecond: the insertion order decides.
    storeMessage(QStringLiteral("s3"), QStringLiteral("c2"), 3);
    storeMessage(QStringLiteral("s4"), QStringLiteral("c2"), 3);

    EXPECT_EQ(ids(*messages().recentMessages(QStringLiteral("c1"), 6)), all.mid(4));
    EXPECT_EQ(ids(*messages().recentMessages(QStringLiteral("c2"), 6)),
              (QStringList{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3"),
                           QStringLiteral("s4")}));
    EXPECT_EQ(ids(*messages().recentMessages(QStringLiteral("c2"), 1)),
              QStringList{QStringLiteral("s4")});
    EXPECT_TRUE(messages().recentMessages(QStringLiteral("c1"), 0)->isEmpty());
    EXPECT_EQ(ids(*messages().messages(QStringLiteral("c1"))), all);
}

TEST_F(MessageRepositoryTest, SourceIdsBecomeMemoReferences)
{
    Message message = storeMessage(QStringLiteral("m1"), QStringLiteral("c1"), 0);
    message.sourceIds = QStringLiteral("wiki:W");
    ASSERT_TRUE(messages().save(message).ok());

    ASSERT_TRUE(messages().updateSourceIds({}, QStringLiteral("m1")).ok());
    EXPECT_EQ(messages().messages(QStringLiteral("c1"))->first().sourceIds,
              QStringLiteral("wiki:W"));

    ASSERT_TRUE(
        messages().updateSourceIds({QStringLiteral("A-1"), QStringLiteral("B-2")}, QStringLiteral("m1"))
            .ok());
    EXPECT_EQ(messages().messages(QStringLiteral("c1"))->first().sourceIds,
              QStringLiteral("memo:A-1,memo:B-2"));

    EXPECT_TRUE(messages().updateSourceIds({QStringLiteral("C")}, QStringLiteral("absent")).ok());
    EXPECT_EQ(messageRows(), 1);
}

} // namespace
} // namespace quorlin::storage
