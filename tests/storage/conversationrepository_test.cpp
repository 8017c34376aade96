/*
 * Runs the conversation repository against a real migrated database and pins what callers may
 * count on: saving inserts or updates by id while update demands an existing row, lists run from
 * the latest updatedAt down, and title searches take wildcards literally. Tests store records
 * through the fixture at chosen minutes, act through the repository, then read back ids or
 * records. Messages come in where deleting and the overviews reach beyond the conversations
 * themselves.
 */
#include "chatfixture.h"

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

using ConversationRepositoryTest = quorlin::test::ChatStoreTest;

TEST_F(ConversationRepositoryTest, SaveInsertsThenUpdatesOneRow)
{
    // Two layers: the read itself succeeds, and the optional in it is empty. A missing id is not
    // an error.
    EXPECT_FALSE(conversations().fetch(QStringLiteral("c1"))->has_value());
    storeConversation(QStringLiteral("c1"), QStringLiteral("첫 제목"), 0);
    const Conversation second{QStringLiteral("c1"), QStringLiteral("둘째 제목"), at(0), at(5)};
    ASSERT_TRUE(conversations().save(second).ok());

    const auto all = conversations().all();
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->size(), 1);
    EXPECT_EQ(all->first(), second);
    EXPECT_EQ(conversations().fetch(QStringLiteral("c1"))->value(), second);
}

TEST_F(ConversationRepositoryTest, UpdateOfAMissingConversationFailsAndInsertsNothing)
{
    const Conversation gone{QStringLiteral("gone"), QStringLiteral("제목"), at(0), at(0)};
    const auto result = conversations().update(gone);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().isNotFound());
    EXPECT_TRUE(conversations().all()->isEmpty());

    // Save in the same case puts it back.
    ASSERT_TRUE(conversations().save(gone).ok());
    EXPECT_EQ(conversations().all()->size(), 1);
}

TEST_F(ConversationRepositoryTest, ListsFollowTheLastRecordedChange)
{
    storeConversation(QStringLiteral("old"), QStringLiteral("old"), 0);
    storeConversation(QStringLiteral("mid"), QStringLiteral("mid"), 1);
    storeConversation(QStringLiteral("new"), QStringLiteral("new"), 2);
    EXPECT_EQ(ids(*conversations().all()),
              (QStringList{QStringLiteral("new"), QStringLiteral("mid"), QStringLiteral("old")}));

    // A rename keeps updatedAt, and so the position.
    Conversation renamed = conversations().fetch(QStringLiteral("old"))->value();
    renamed.title = QStringLiteral("새 이름");
    ASSERT_TRUE(conversations().save(renamed).ok());
    EXPECT_EQ(ids(*conversations().all()).last(), QStringLiteral("old"));

    // A title recorded after an answer moves it to the top.
    renamed.updatedAt = at(9);
    ASSERT_TRUE(conversations().update(renamed).ok());
    EXPECT_EQ(ids(*conversations().all()).first(), QStringLiteral("old"));

    // updatedAt now stands at minute 9 for old, 2 for new and 1 for mid, so the first two are old
    // and new.
    EXPECT_EQ(ids(*conversations().recent(2)),
              (QStringList{QStringLiteral("old"), QStringLiteral("new")}));
    EXPECT_TRUE(conversations().recent(0)->isEmpty());
    EXPECT_TRUE(conversations().recent(-1)->isEmpty()); // not SQLite's "no limit"
}

TEST_F(ConversationRepositoryTest, TitleSearchMatchesWildcardsLiterally)
{
    const QStringList titles = {
        QStringLiteral("50% 할인"), QStringLiteral("50 items"),   QStringLiteral("a_b 메모"),
        QStringLiteral("axb 메모"), QStringLiteral("C:\\temp"),   QStringLiteral("Meeting Notes"),
        QStringLiteral("회의록"),   QStringLiteral("주간 회의"),  QStringLiteral("100%_\\ 끝"),
    };
    // The index is also the minute, so a higher index is newer and the expected lists run from the
    // end of titles towards its start.
    for (int i = 0; i < titles.size(); ++i)
        storeConversation(QStringLiteral("c%1").arg(i), titles[i], i);

    // Unescaped, a_b would also find the title with axb, 50% would also find "50 items", and %
    // alone would find all nine.
    const struct {
        const char *query;
        QStringList expected; // newest first
    } cases[] = {
        {"50%", {QStringLiteral("50% 할인")}},
        {"a_b", {QStringLiteral("a_b 메모")}},
        {"\\", {QStringLiteral("100%_\\ 끝"), QStringLiteral("C:\\temp")}},
        {"%_\\", {QStringLiteral("100%_\\ 끝")}},
        {"%", {QStringLiteral("100%_\\ 끝"), QStringLiteral("50% 할인")}},
        {"meeting", {QStringLiteral("Meeting Notes")}}, // ASCII letters in either case
        {"  회의\n", {QStringLiteral("주간 회의"), QStringLiteral("회의록")}},
        {"회의록", {QStringLiteral("회의록")}},
        {"없는 제목", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        // Ten is more than the nine titles, so the limit cannot hide a wrong match.
        const auto found = conversations().search(QString::fromUtf8(c.query), 10);
        ASSERT_TRUE(found.ok());
        QStringList foundTitles;
        for (const Conversation &conversation : *found)
            foundTitles.append(conversation.title);
        EXPECT_EQ(foundTitles, c.expected);
    }
    // Two titles contain the word, so the single result comes from the limit.
    EXPECT_EQ(conversations().search(QStringLiteral("메모"), 1)->size(), 1);
}

TEST_F(ConversationRepositoryTest, TitlePatternEscapesTheBackslashFirst)
{
    // Trimming leaves a\%_b. The backslash is doubled, then % and _ get one each, giving a\\\%\_b
    // between two % signs. With the backslash last, those just added would be doubled too and the
    // wildcards would be live again.
    EXPECT_EQ(ConversationRepository::titlePattern(QStringLiteral(" a\\%_b ")),
              QStringLiteral("%a\\\\\\%\\_b%"));
    // A blank query has no pattern at all; trimmed and wrapped it would become %% and match every
    // title. The ideographic space U+3000 counts as blank.
    EXPECT_EQ(ConversationRepository::titlePattern(QStringLiteral(" \t\n\u3000")), std::nullopt);
}

TEST_F(ConversationRepositoryTest, BlankSearchAndEmptyDeleteNeverReachTheDatabase)
{
    storeConversation(QStringLiteral("c1"), QStringLiteral("제목"), 0);
    queue().close(); // any database access would now fail

    const auto blank = conversations().search(QStringLiteral(" \n\t "), 10);
    ASSERT_TRUE(blank.ok());
    EXPECT_TRUE(blank->isEmpty());
    const auto none = conversations().remove({});
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, 0);

    // Proves that the closed queue matters: a search with text does fail on it, so the results
    // above came without it.
    EXPECT_FALSE(conversations().search(QStringLiteral("제목"), 10).ok());
}

TEST_F(ConversationRepositoryTest, DeleteCountsConversationsAndTakesTheirMessages)
{
    storeConversation(QStringLiteral("c1"), QStringLiteral("하나"), 0);
    storeConversation(QStringLiteral("c2"), QStringLiteral("둘"), 1);
    storeMessage(QStringLiteral("m1"), QStringLiteral("c1"), 0);
    storeMessage(QStringLiteral("m2"), QStringLiteral("c1"), 1, MessageRole::assistant);
    storeMessage(QStringLiteral("m3"), QStringLiteral("c2"), 2);

    // An absent id and a repeated one add nothing: the count is of conversations removed, here 1,
    // and leaves out the two messages that go with c1.
    const auto deleted = conversations().remove({QStringLiteral("c1"), QStringLiteral("absent"),
                                                 QStringLiteral("c1")});
    ASSERT_TRUE(deleted.ok());
    EXPECT_EQ(*deleted, 1);
    EXPECT_EQ(ids(*conversations().all()), QStringList{QStringLiteral("c2")});
    EXPECT_EQ(*messages().count(QStringLiteral("c1")), 0);
    EXPECT_EQ(*messages().count(QStringLiteral("c2")), 1);

    // Quotes and the like in ids are data, not SQL.
    storeConversation(QStringLiteral("x'); DROP TABLE message; --"), QStringLiteral("x"), 3);
    EXPECT_EQ(*conversations().remove({QStringLiteral("x'); DROP TABLE message; --")}), 1);
    EXPECT_EQ(*messages().count(QStringLiteral("c2")), 1);
}

// The list's one read agrees with the per-conversation reads it replaces: the count, and the
// newest message as recentMessages(id, 1) finds it (equal times: the later inserted), or none.
TEST_F(ConversationRepositoryTest, OverviewsGiveEachConversationsCountAndNewestMessageInOneRead)
{
    storeConversation(QStringLiteral("quiet"), QStringLiteral("조용한"), 0);
    storeConversation(QStringLiteral("busy"), QStringLiteral("바쁜"), 2);
    storeConversation(QStringLiteral("odd"), QStringLiteral("이상한"), 1);
    storeMessage(QStringLiteral("b1"), QStringLiteral("busy"), 5);
    storeMessage(QStringLiteral("b2"), QStringLiteral("busy"), 7, MessageRole::assistant);
    storeMessage(QStringLiteral("b3"), QStringLiteral("busy"), 7); // same time, inserted later
    // Inserted last but with the earliest time, so a newest message picked by insertion order
    // alone would be wrong.
    storeMessage(QStringLiteral("b0"), QStringLiteral("busy"), 1);
    storeMessage(QStringLiteral("o1"), QStringLiteral("odd"), 3);
    storeMessage(QStringLiteral("o2"), QStringLiteral("odd"), 4);
    // Written as plain SQL because storeMessage takes a MessageRole, not free text.
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        db.execute(QStringLiteral("UPDATE message SET role = 'robot' WHERE id = 'o2'"));
    }).ok());

    const auto read = conversations().overviews();
    ASSERT_TRUE(read.ok());
    // Ordered by the conversations' own minutes 2, 1 and 0, which storing messages does not
    // change. For odd the unreadable o2 still counts, and the read gives no newest message instead
    // of falling back to o1.
    const struct {
        QString id;
        qint64 count;
        std::optional<QString> newest;
    } expected[] = {
        {QStringLiteral("busy"), 4, QStringLiteral("b3")},
        {QStringLiteral("odd"), 2, std::nullopt}, // its newest has a role no reader knows
        {QStringLiteral("quiet"), 0, std::nullopt},
    };
    // Fatal, since the loop indexes expected by the position in the list read.
    ASSERT_EQ(read->size(), std::size(expected));
    for (qsizetype i = 0; i < read->size(); ++i) {
        const ConversationOverview &overview = read->at(i);
        SCOPED_TRACE(expected[i].id.toStdString());
        EXPECT_EQ(overview.conversation, conversations().fetch(expected[i].id)->value());
        EXPECT_EQ(overview.messageCount, expected[i].count);
        EXPECT_EQ(overview.newest ? std::optional(overview.newest->id) : std::nullopt, expected[i].newest);
    }
    EXPECT_EQ(read->first().newest, messages().recentMessages(QStringLiteral("busy"), 1)->first());
}

} // namespace
} // namespace quorlin::storage
