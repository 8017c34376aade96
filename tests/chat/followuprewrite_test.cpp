#include "chat/followuprewrite.h"

#include "services/chatcompletions.h"
#include "storage/chatfixture.h"
#include "storage/sqlconnection.h"
#include "support/fakeopenaiserver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorlin::chat {
namespace {

using storage::Message;
using storage::MessageRole;
using test::FakeOpenAIServer;
using test::ScriptedReply;

TEST(CleanRewrittenQuery, RepliesAndTheirQueries)
{
    const QString question = QStringLiteral("그건 얼마였지?");
    struct Case {
        const char *name;
        QString reply;
        QString query;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("  제주 숙소 예약 금액 \n"), QStringLiteral("제주 숙소 예약 금액")},
        {"search label", QStringLiteral("Search query:  제주 숙소 \t\n설명"), QStringLiteral("제주 숙소")},
        {"both labels", QStringLiteral("Query: Search query: 제주 숙소"), QStringLiteral("제주 숙소")},
        {"Korean label", QStringLiteral("검색어: \"제주 숙소\""), QStringLiteral("제주 숙소")},
        {"label case matters", QStringLiteral("query: 제주"), QStringLiteral("query: 제주")},
        {"curly quotes", QStringLiteral("“제주 숙소”"), QStringLiteral("제주 숙소")},
        {"mixed quotes", QStringLiteral("`'‘제주’'`"), QStringLiteral("제주")},
        {"two lines", QStringLiteral("첫 줄\r\n둘째 줄"), QStringLiteral("첫 줄")},
        {"line separator", QStringLiteral("첫 줄\u2028둘째"), QStringLiteral("첫 줄")},
        {"empty", QString(), question},
        {"bare label", QStringLiteral("Search query:"), question},
        {"only quotes", QStringLiteral("\"\"“”"), question},
        {"200 characters", QString(200, u'가'), QString(200, u'가')},
        {"201 characters", QString(201, u'가'), question},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cleanRewrittenQuery(c.reply, question), c.query) << c.name;
}

TEST(FollowUpQuery, CueWordsAndQuestionsWithoutTerms)
{
    struct Case {
        const char *question;
        bool followUp;
    };
    const Case cases[] = {
        {"그건 얼마였지?", true},    {"그 메모 다시 보여줘", true}, {"what he said", true},
        {"What He SAID", false},     {"제주 숙소 예약 금액", false}, {"그리고?", false},
        {"어디 알려줘?", true}, {"뭐?", true},             {"", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isFollowUpQuestion(QString::fromUtf8(c.question)), c.followUp) << c.question;

    const QString followUp = QStringLiteral("그건 얼마였지?");
    EXPECT_EQ(composeFollowUpQuery(followUp, QStringLiteral("  제주 숙소 예약\n")),
              QStringLiteral("제주 숙소 예약 그건 얼마였지?"));
    EXPECT_EQ(composeFollowUpQuery(followUp, QStringLiteral(" \n")), followUp);
    EXPECT_EQ(composeFollowUpQuery(followUp, std::nullopt), followUp);
    EXPECT_EQ(composeFollowUpQuery(QStringLiteral("제주 숙소 예약 금액"), QStringLiteral("이전")),
              QStringLiteral("제주 숙소 예약 금액"));
}

TEST(CleanTitle, Replies)
{
    EXPECT_EQ(cleanTitle(QStringLiteral("\"제주 여행 계획\"\n설명입니다")),
              QStringLiteral("제주 여행 계획"));
    EXPECT_EQ(cleanTitle(QStringLiteral("\n\n  계약 \"검토\"  \n")), QStringLiteral("계약 검토"));
    const QString sixty = QString(39, u'a') + QStringLiteral(" ") + QString(20, u'b');
    EXPECT_EQ(cleanTitle(sixty), QString(39, u'a'));
    EXPECT_EQ(cleanTitle(QStringLiteral("\"\"")), std::nullopt);
    EXPECT_EQ(cleanTitle(QStringLiteral(" \n ")), std::nullopt);
    // Control characters are dropped, the white-space ones leaving a space.
    EXPECT_EQ(cleanTitle(QStringLiteral("\x1b[1m제주\x07\t여행\x7f\r\n설명")), QStringLiteral("[1m제주 여행"));
    EXPECT_EQ(cleanTitle(QStringLiteral("\"\x07\x1b\"")), std::nullopt);
}

class FollowUpRequestTest : public test::ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        qunsetenv("QUORLIN_CHAT_EFFORT");
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(reports.isValid());
        storeConversation(conversationId, QStringLiteral("대화"), 0);
    }

    services::ChatCompletionsClient client() const
    {
        services::AIRoute route;
        route.endpoint = server.chatCompletionsUrl();
        route.authorize = services::AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"));
        return services::ChatCompletionsClient(route, reports.path());
    }

    void store(int minute, MessageRole role, const QString &content)
    {
        Message m;
        m.id = QStringLiteral("m%1").arg(minute);
        m.conversationId = conversationId;
        m.role = role;
        m.content = content;
        m.createdAt = at(minute);
        ASSERT_TRUE(messages().save(m).ok());
    }

    QJsonObject lastBody() const
    {
        return QJsonDocument::fromJson(server.chatRequests().last().body).object();
    }
    QString sentContent(int index) const
    {
        return lastBody()
            .value(QStringLiteral("messages"))
            .toArray()
            .at(index)
            .toObject()
            .value(QStringLiteral("content"))
            .toString();
    }
    QString usageLog() const
    {
        QFile file(QDir(reports.path()).filePath(QStringLiteral("usage.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    FakeOpenAIServer server;
    QTemporaryDir reports;
    const QString conversationId = QStringLiteral("c1");
};

TEST_F(FollowUpRequestTest, FirstQuestionSendsNothing)
{
    const QString question = QStringLiteral("제주 숙소 어디였지?");
    store(1, MessageRole::user, question);
    EXPECT_EQ(rewriteFollowUp(client(), messages(), question, conversationId), std::nullopt);
    EXPECT_TRUE(server.chatRequests().isEmpty());
}

TEST_F(FollowUpRequestTest, RewriteSendsTheHistoryAndCleansTheReply)
{
    store(1, MessageRole::user, QStringLiteral("오래된 질문")); // beyond the newest 6
    store(2, MessageRole::user, QStringLiteral("제주 숙소 예약했어?"));
    store(3, MessageRole::assistant, QString(1000, u'답'));
    store(4, MessageRole::user, QStringLiteral("가격은?"));
    store(5, MessageRole::assistant, QStringLiteral("30만 원이에요."));
    store(6, MessageRole::user, QStringLiteral("체크인은?"));
    const QString question = QStringLiteral("그건 언제야?");
    store(7, MessageRole::user, question);

    server.enqueueChat(ScriptedReply::json(
        200, FakeOpenAIServer::completion(QStringLiteral("Search query: \"제주 숙소 체크인\"\n끝"))));
    EXPECT_EQ(rewriteFollowUp(client(), messages(), question, conversationId),
              QStringLiteral("제주 숙소 체크인"));

    const QJsonObject body = lastBody();
    EXPECT_EQ(body.value(QStringLiteral("reasoning_effort")).toString(), QStringLiteral("low"));
    EXPECT_EQ(body.value(QStringLiteral("messages")).toArray().size(), 2);
    EXPECT_EQ(sentContent(0),
              QStringLiteral(
                  "Rewrite the user's follow-up question into a standalone search query for a "
                  "personal-notes search engine.\n\n"
                  "- Resolve every pronoun and reference against the conversation "
                  "(그거/그건/거기/  저번에/아까 그… → the actual subject).\n"
                  "- Keep the user's own wording and language. Do NOT translate.\n"
                  "- Keep it short: the words that should appear in the matching note.\n"
                  "- Output the query ONLY. No quotes, no explanation, no label, one line.\n"
                  "- If the question already stands alone, output it unchanged."));
    EXPECT_EQ(sentContent(1), QStringLiteral("Conversation so far:\n"
                                             "User: 제주 숙소 예약했어?\n"
                                             "Assistant: ")
                                  + QString(600, u'답')
                                  + QStringLiteral("\nUser: 가격은?\n"
                                                   "Assistant: 30만 원이에요.\n"
                                                   "User: 체크인은?\n\n"
                                                   "Follow-up question: 그건 언제야?"));
    EXPECT_TRUE(usageLog().contains(QStringLiteral("chat.rewrite")));
}

TEST_F(FollowUpRequestTest, FailuresGiveNoRewriteAndTheQuestionStands)
{
    store(1, MessageRole::user, QStringLiteral("제주 숙소 예약했어?"));
    const QString question = QStringLiteral("그건 얼마였지?");
    store(2, MessageRole::user, question);

    server.enqueueChat(FakeOpenAIServer::jsonError(429, QStringLiteral("Rate limit"),
                                                   QStringLiteral("rate_limit_exceeded")));
    EXPECT_EQ(rewriteFollowUp(client(), messages(), question, conversationId), std::nullopt);
    // The pipeline then builds the query from the previous question.
    EXPECT_EQ(composeFollowUpQuery(question, QStringLiteral(" 제주 숙소 예약했어? ")),
              QStringLiteral("제주 숙소 예약했어? 그건 얼마였지?"));

    server.enqueueChat(ScriptedReply::json(200, "not json"));
    EXPECT_EQ(rewriteFollowUp(client(), messages(), question, conversationId), std::nullopt);
    server.enqueueChat(
        ScriptedReply::json(200, FakeOpenAIServer::completion(QStringLiteral("Query:"))));
    EXPECT_EQ(rewriteFollowUp(client(), messages(), question, conversationId), question);
}

TEST_F(FollowUpRequestTest, PreviousQuestionComesFromTheNewestSixMessages)
{
    const QString question = QStringLiteral("그건 얼마였지?");
    store(1, MessageRole::user, QStringLiteral("너무 오래된 질문"));
    store(2, MessageRole::assistant, QStringLiteral("답 1"));
    store(3, MessageRole::assistant, QStringLiteral("답 2"));
    store(4, MessageRole::assistant, QStringLiteral("답 3"));
    store(5, MessageRole::assistant, QStringLiteral("답 4"));
    store(6, MessageRole::assistant, QStringLiteral("답 5"));
    store(7, MessageRole::user, question);
    EXPECT_EQ(previousQuestionInConversation(messages(), conversationId, question), std::nullopt);
    store(8, MessageRole::user, QStringLiteral("제주 숙소"));
    store(9, MessageRole::user, question);
    EXPECT_EQ(previousQuestionInConversation(messages(), conversationId, question),
              QStringLiteral("제주 숙소"));
}

TEST_F(FollowUpRequestTest, UnreadableHistorySendsNothing)
{
    store(1, MessageRole::user, QStringLiteral("이전 질문"));
    ASSERT_TRUE(queue().write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO message (id, conversation_id, role, content, "
                                  "created_at) VALUES ('bad', 'c1', 'robot', 'x', ?)"),
                   {QStringLiteral("2026-05-01 10:05:00.000")});
    }).ok());
    EXPECT_EQ(rewriteFollowUp(client(), messages(), QStringLiteral("그건?"), conversationId),
              std::nullopt);
    EXPECT_TRUE(server.chatRequests().isEmpty());
    EXPECT_EQ(previousQuestionInConversation(messages(), conversationId, QStringLiteral("그건?")),
              std::nullopt);
}

TEST_F(FollowUpRequestTest, TitleRequestAndItsFailure)
{
    server.enqueueChat(ScriptedReply::json(
        200, FakeOpenAIServer::completion(QStringLiteral("\"제주 여행\"\n다른 줄"))));
    EXPECT_EQ(generateTitle(client(), QStringLiteral("제주 숙소 어디였지?")),
              QStringLiteral("제주 여행"));
    EXPECT_EQ(sentContent(1), QStringLiteral("User question: 제주 숙소 어디였지?\n\nWrite a 2-4 "
                                             "word title."));
    EXPECT_TRUE(sentContent(0).startsWith(
        QStringLiteral("You generate a very short conversation title (2-4 words)")));
    EXPECT_EQ(lastBody().value(QStringLiteral("reasoning_effort")).toString(),
              services::chatReasoningEffort());

    server.enqueueChat(FakeOpenAIServer::htmlError(502));
    EXPECT_EQ(generateTitle(client(), QStringLiteral("질문")), std::nullopt);
    server.enqueueChat(ScriptedReply::json(200, FakeOpenAIServer::completion(QStringLiteral("\"\""))));
    EXPECT_EQ(generateTitle(client(), QStringLiteral("질문")), std::nullopt);
}

} // namespace
} // namespace quorlin::chat
