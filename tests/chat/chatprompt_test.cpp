#include "chat/chatprompt.h"

#include "platform/graphemes.h"
#include "storage/chatfixture.h"
#include "storage/sqlconnection.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace quorlin::chat {
namespace {

using search::ScoredNote;
using search::SearchResult;
using search::WikiSearchResult;
using storage::Message;
using storage::MessageRole;

const QString noMemorySentence =
    QStringLiteral("\n\nNo relevant memories found. Answer using your general knowledge.");
const QString aboutQuorlinSentence = QStringLiteral(
    "\n\nThis question is about Quorlin itself. Answer from the ABOUT QUORLIN guide. Do NOT "
    "output the 💡 marker line — you are not falling back to general knowledge.");

Message message(MessageRole role, const QString &content)
{
    Message m;
    m.role = role;
    m.content = content;
    return m;
}

QString repeated(qsizetype count, QChar c = u'가')
{
    return QString(count, c);
}

WikiSearchResult wikiResult(const QString &id, const QString &title,
                            std::optional<QString> summary = std::nullopt)
{
    WikiSearchResult result;
    result.wiki.id = id;
    result.wiki.title = title;
    result.wiki.summary = std::move(summary);
    result.score = 0.7f;
    return result;
}

SearchResult noteResult(const QString &id, const QString &content)
{
    SearchResult result;
    result.source.id = id;
    result.source.type = storage::SourceType::note;
    result.source.content = content;
    result.source.capturedAt = QDateTime(QDate(2026, 4, 30), QTime(9, 5));
    result.score = 0.6f;
    return result;
}

ScoredNote onePiece(const QString &text)
{
    return ScoredNote{{ScoredNote::Piece{0, text, 0.5f}}};
}

ChatAttachment imageAttachment()
{
    return ChatAttachment{QStringLiteral("IMG"), QStringLiteral("사진.png"), std::nullopt,
                          QStringLiteral("data:image/png;base64,AAAA")};
}

TEST(ChatPromptText, PersonaNamesLinuxAndCarriesBothMarkersExactly)
{
    const QString &persona = chatPersonaPrompt();
    EXPECT_TRUE(persona.startsWith(
        QStringLiteral("You are the assistant inside Quorlin (쿼린), a Linux app.")));
    EXPECT_FALSE(persona.contains(QStringLiteral("macOS")));
    EXPECT_TRUE(persona.contains(QStringLiteral("\"<<used: WIKI 1, MEMO 3>>\"")));
    EXPECT_TRUE(persona.contains(
        QStringLiteral("\"💡 기억에 관련 정보가 없어 일반 지식으로 답변합니다.\"")));
    // The rules in their order, the two inserted ones after rule 3.
    qsizetype at = persona.indexOf(QStringLiteral("\n\nRules:\n"));
    ASSERT_GT(at, 0);
    for (const char *rule : {"\n1. ", "\n2. ", "\n3. ", "\n3a. ", "\n3b. ", "\n4. ", "\n5. ", "\n6. "}) {
        const qsizetype next = persona.indexOf(QString::fromUtf8(rule), at);
        EXPECT_GT(next, at) << rule;
        at = next;
    }
    EXPECT_EQ(&persona, &chatPersonaPrompt()); // built once
}

TEST(ChatPromptText, DateLineHasKoreanWeekdayInLocalTime)
{
    const QDateTime friday(QDate(2026, 5, 1), QTime(23, 30));
    const QString line = chatDateLine(friday);
    EXPECT_TRUE(line.startsWith(QStringLiteral(
        "Today is 2026-05-01 (금요일) in the user's local time.\nEach memo carries the time it "
        "was captured. Resolve relative dates in the question — 오늘/어제/이번 주/지난달/최근 — "
        "against today's date, and treat a memo captured on that date as being about it.")))
        << line.toStdString();
    EXPECT_TRUE(chatDateLine(friday.addDays(2)).contains(QStringLiteral("(일요일)")));
}

TEST(ChatPromptHistory, TrimKeepsTheNewestAndStopsAtTheFirstOverflow)
{
    struct Case {
        const char *name;
        QList<qsizetype> lengths; // oldest first
        QList<qsizetype> kept;
    };
    const Case cases[] = {
        {"long newest alone", {10, 20000}, {20000}},
        {"older beyond budget", {10000, 7000, 5000}, {7000, 5000}},
        {"stops at first overflow", {5, 10000, 7000, 5000}, {7000, 5000}},
        {"exactly the budget", {4000, 7000, 5000}, {4000, 7000, 5000}},
        {"empty", {}, {}},
    };
    for (const Case &c : cases) {
        QList<Message> list;
        for (qsizetype length : c.lengths)
            list.append(message(MessageRole::user, repeated(length)));
        QList<qsizetype> kept;
        for (const Message &m : trimHistory(list, maxHistoryChars))
            kept.append(m.content.size());
        EXPECT_EQ(kept, c.kept) << c.name;
    }
    // Characters, not UTF-16 units: 8000 family emoji are 8000 characters.
    const QString family = QStringLiteral("👨‍👩‍👧");
    QString emoji;
    for (int i = 0; i < 8000; ++i)
        emoji += family;
    const QList<Message> list{message(MessageRole::user, emoji),
                              message(MessageRole::user, repeated(8000))};
    EXPECT_EQ(trimHistory(list, maxHistoryChars).size(), 2);
}

TEST(ChatPromptHistory, PreviousUserQuestionSkipsRepeatsAndAnswers)
{
    const QString question = QStringLiteral("그건 얼마였지?");
    const QList<Message> history{
        message(MessageRole::user, QStringLiteral("  계약 금액 알려줘 ")),
        message(MessageRole::assistant, QStringLiteral("300만 원입니다.")),
        message(MessageRole::user, question + QStringLiteral(" 정확히")),
        message(MessageRole::user, question),
    };
    EXPECT_EQ(previousUserQuestion(history, question), QStringLiteral("  계약 금액 알려줘 "));
    EXPECT_EQ(previousUserQuestion({message(MessageRole::user, question)}, question),
              std::nullopt);
    EXPECT_EQ(previousUserQuestion({}, question), std::nullopt);
}

TEST(ChatPromptSources, BudgetIsSharedAmongTheEntriesStillToWrite)
{
    // 3 wikis and 2 memos: the first entry may use 60000 / 5 = 12000 characters.
    const QString huge = repeated(100000, u'나');
    PassageMap wikiPassages{{QStringLiteral("w1"), onePiece(huge)},
                            {QStringLiteral("w2"), onePiece(huge)}};
    QList<WikiSearchResult> wikis{wikiResult(QStringLiteral("w1"), QStringLiteral("A")),
                                  wikiResult(QStringLiteral("w2"), QStringLiteral("B")),
                                  wikiResult(QStringLiteral("w3"), QStringLiteral("C"))};
    const QList<SearchResult> notes{noteResult(QStringLiteral("n1"), QStringLiteral("x")),
                                    noteResult(QStringLiteral("n2"), QStringLiteral("y"))};
    QString text = formatSources(wikis, notes, sourcesBudget, wikiPassages, {});
    QStringList entries = text.split(QStringLiteral("\n---\n"));
    ASSERT_EQ(entries.size(), 6); // five entries and the empty tail
    // "[WIKI 1] A\n" + the passage cut to 12000 - 11 characters.
    EXPECT_EQ(entries[0].size(), 12000);
    // 60000 - 12005 = 47995 left for four entries: 11998 each.
    EXPECT_EQ(entries[1].size(), 11998);
    EXPECT_TRUE(entries[2].startsWith(QStringLiteral("[WIKI 3] C\n")));
    EXPECT_TRUE(entries[3].startsWith(QStringLiteral("[MEMO 1] ")));
    EXPECT_TRUE(entries[4].startsWith(QStringLiteral("[MEMO 2] ")));

    // An entry of 500 characters leaves 59500 for the other four: 14875 each.
    const QString summary = repeated(500 - 5 - 11 - 9 - 1);
    wikis[0] = wikiResult(QStringLiteral("w0"), QStringLiteral("A"), summary);
    text = formatSources(wikis, notes, sourcesBudget, wikiPassages, {});
    entries = text.split(QStringLiteral("\n---\n"));
    EXPECT_EQ(entries[0].size() + 5, 500);
    EXPECT_EQ(entries[1].size(), 14875);
}

TEST(ChatPromptSources, SmallBudgetStopsEveryLaterEntry)
{
    const QList<WikiSearchResult> wikis{wikiResult(QStringLiteral("w1"), repeated(50))};
    const QList<SearchResult> notes{noteResult(QStringLiteral("n1"), QStringLiteral("x"))};
    const QString text = formatSources(wikis, notes, 20, {}, {});
    EXPECT_TRUE(text.startsWith(QStringLiteral("[WIKI 1] ")));
    EXPECT_FALSE(text.contains(QStringLiteral("[MEMO")));
    EXPECT_TRUE(formatSources(wikis, notes, 0, {}, {}).isEmpty());
}

TEST(ChatPromptSources, MemoEntryLayout)
{
    SearchResult plain = noteResult(QStringLiteral("n1"), QStringLiteral("본문"));
    SearchResult full = noteResult(QStringLiteral("n2"), QStringLiteral("내용"));
    full.source.application = QStringLiteral("Firefox");
    full.source.windowTitle = QStringLiteral("계약서");
    full.source.summary = QStringLiteral("요약");
    full.source.userNote = QStringLiteral("중요");
    SearchResult appOnly = noteResult(QStringLiteral("n3"), QStringLiteral("셋"));
    appOnly.source.application = QStringLiteral("Kate");
    appOnly.source.userNote = QString(); // empty: left out

    const QString text = formatSources({}, {plain, full, appOnly}, sourcesBudget, {}, {});
    EXPECT_EQ(text, QStringLiteral("[MEMO 1] 2026-04-30 09:05\n본문\n---\n"
                                   "[MEMO 2] (Firefox - 계약서) 2026-04-30 09:05\n"
                                   "Summary: 요약\n내용\n[User Note: 중요]\n---\n"
                                   "[MEMO 3] (Kate) 2026-04-30 09:05\n셋\n---\n"));
}

TEST(ChatPromptSources, MemoBodyUsesPassagesElseSummaryAndMainTextByType)
{
    storage::Source shot;
    shot.type = storage::SourceType::screenshot;
    shot.content = QStringLiteral("무시됨");
    shot.ocrText = QStringLiteral("0123456789");
    shot.summary = QStringLiteral("S");
    // "Summary: S\n" is 11 characters, so 15 leaves 4 of the OCR text.
    EXPECT_EQ(memoSourceBody(shot, std::nullopt, 15), QStringLiteral("Summary: S\n0123"));
    EXPECT_EQ(memoSourceBody(shot, std::nullopt, 5), QStringLiteral("Summary: S\n"));
    // Blank passages fall back; real ones are the body, untrimmed.
    EXPECT_EQ(memoSourceBody(shot, onePiece(QStringLiteral(" \n ")), 100),
              QStringLiteral("Summary: S\n0123456789"));
    EXPECT_EQ(memoSourceBody(shot, onePiece(QStringLiteral(" 구절 ")), 100),
              QStringLiteral(" 구절 "));

    storage::Source voice;
    voice.type = storage::SourceType::voice;
    voice.content = QStringLiteral("무시됨");
    EXPECT_EQ(memoSourceBody(voice, std::nullopt, 100), QString());
    voice.transcript = QStringLiteral("녹음");
    EXPECT_EQ(memoSourceBody(voice, std::nullopt, 100), QStringLiteral("녹음"));
}

TEST(ChatPromptUserText, BlocksFollowResultsGuideAndAttachments)
{
    const QString q = QStringLiteral("질문");
    const QList<SearchResult> notes{noteResult(QStringLiteral("n1"), QStringLiteral("x"))};
    const QString sources = QStringLiteral("[MEMO 1] ...\n---\n");
    const QString sourcesBlock =
        QStringLiteral("\n\nSources from user's knowledge (WIKI pages are synthesized topic "
                       "summaries; MEMOS are individual captured notes):\n")
        + sources;
    const QString besideNote = QStringLiteral(
        "\n\nIf this is a question about how to use a Quorlin feature, answer it from the ABOUT "
        "QUORLIN guide; the 💡 marker line is not needed for that. If it is actually about the "
        "user's saved content, answer from the sources as usual.");

    EXPECT_EQ(chatUserText(q, {}, {}, {}, {}, AppGuideDecision::none),
              QStringLiteral("Question: 질문") + noMemorySentence);
    EXPECT_EQ(chatUserText(q, {}, notes, sources, {}, AppGuideDecision::none),
              QStringLiteral("Question: 질문") + sourcesBlock);
    EXPECT_EQ(chatUserText(q, {}, notes, sources, {}, AppGuideDecision::besideSources),
              QStringLiteral("Question: 질문") + sourcesBlock + besideNote);
    EXPECT_EQ(chatUserText(q, {}, {}, {}, {}, AppGuideDecision::besideSources),
              QStringLiteral("Question: 질문") + aboutQuorlinSentence);
    EXPECT_EQ(chatUserText(q, {}, {}, {}, {}, AppGuideDecision::guideOnly),
              QStringLiteral("Question: 질문") + aboutQuorlinSentence);

    const QString attachedIntro = QStringLiteral(
        "\n\nThe user attached these file(s) to THIS question. They are the primary subject — "
        "answer about them first, and prefer them over the stored sources below when the two "
        "disagree.\n");
    EXPECT_EQ(chatUserText(q, {}, {}, {}, {imageAttachment()}, AppGuideDecision::none),
              QStringLiteral("Question: 질문") + attachedIntro + QStringLiteral("(그림으로 첨부됨)"));
    const ChatAttachment textFile{QStringLiteral("F"), QStringLiteral("a.txt"),
                                  QStringLiteral("본문"), std::nullopt};
    EXPECT_EQ(chatUserText(q, {}, notes, sources, {textFile}, AppGuideDecision::none),
              QStringLiteral("Question: 질문") + attachedIntro
                  + QStringLiteral("[붙인 파일] a.txt\n본문") + sourcesBlock);
}

class ChatMessagesTest : public test::ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        storeConversation(conversationId, QStringLiteral("대화"), 0);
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

    ChatPromptInput input(const QString &question) const
    {
        ChatPromptInput in;
        in.question = question;
        in.conversationId = conversationId;
        in.now = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
        return in;
    }

    static QStringList roles(const QJsonArray &list)
    {
        QStringList result;
        for (const auto &entry : list)
            result.append(entry.toObject().value(QStringLiteral("role")).toString());
        return result;
    }
    static QString content(const QJsonArray &list, qsizetype i)
    {
        return list.at(i).toObject().value(QStringLiteral("content")).toString();
    }

    const QString conversationId = QStringLiteral("c1");
};

TEST_F(ChatMessagesTest, HistoryWithoutNoticesThenTheQuestion)
{
    store(1, MessageRole::user, QStringLiteral("첫 질문"));
    store(2, MessageRole::assistant, QStringLiteral("⚠️ 대화가 너무 길어졌어요."));
    store(3, MessageRole::assistant, QStringLiteral("첫 답"));
    store(4, MessageRole::user, QStringLiteral("둘째 질문"));

    const auto list = buildChatMessages(messages(), input(QStringLiteral("둘째 질문")));
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(roles(*list), (QStringList{"system", "system", "user", "assistant", "user", "user"}));
    EXPECT_EQ(content(*list, 0), chatPersonaPrompt());
    EXPECT_EQ(content(*list, 1), chatDateLine(input({}).now));
    EXPECT_EQ(content(*list, 2), QStringLiteral("첫 질문"));
    EXPECT_EQ(content(*list, 3), QStringLiteral("첫 답"));
    EXPECT_EQ(content(*list, 4), QStringLiteral("둘째 질문"));
    EXPECT_EQ(content(*list, 5), QStringLiteral("Question: 둘째 질문") + noMemorySentence);
}

TEST_F(ChatMessagesTest, OnlyTheNewest24AreRead)
{
    for (int minute = 1; minute <= 30; ++minute)
        store(minute, MessageRole::user, QStringLiteral("메시지 %1").arg(minute));
    const auto list = buildChatMessages(messages(), input(QStringLiteral("메시지 30")));
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->size(), 2 + 24 + 1);
    EXPECT_EQ(content(*list, 2), QStringLiteral("메시지 7"));
}

TEST_F(ChatMessagesTest, GuideTextIsTheThirdSystemMessage)
{
    store(1, MessageRole::user, QStringLiteral("넌 누구야?"));
    ChatPromptInput in = input(QStringLiteral("넌 누구야?"));
    in.guide = AppGuideDecision::guideOnly;
    in.guideText = QStringLiteral("ABOUT QUORLIN ...");
    const auto list = buildChatMessages(messages(), in);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(roles(*list), (QStringList{"system", "system", "system", "user", "user"}));
    EXPECT_EQ(content(*list, 2), QStringLiteral("ABOUT QUORLIN ..."));
    EXPECT_EQ(content(*list, 4), QStringLiteral("Question: 넌 누구야?") + aboutQuorlinSentence);
}

TEST_F(ChatMessagesTest, ImagesMakeTheLastMessageAContentPartList)
{
    ChatPromptInput in = input(QStringLiteral("이건 뭐야?"));
    ChatAttachment second = imageAttachment();
    second.imageDataURL = QStringLiteral("data:image/png;base64,BBBB");
    in.attachments = {imageAttachment(), second};
    const auto list = buildChatMessages(messages(), in);
    ASSERT_TRUE(list.ok());
    const QJsonObject last = list->last().toObject();
    EXPECT_EQ(last.value(QStringLiteral("role")).toString(), QStringLiteral("user"));
    const QJsonArray parts = last.value(QStringLiteral("content")).toArray();
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("text"));
    const QString text = parts[0].toObject().value(QStringLiteral("text")).toString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("(그림으로 첨부됨)")));
    EXPECT_FALSE(text.contains(QStringLiteral("No relevant memories")));
    EXPECT_EQ(parts[1].toObject(),
              (QJsonObject{{"type", "image_url"},
                           {"image_url", QJsonObject{{"url", "data:image/png;base64,AAAA"}}}}));
    EXPECT_EQ(parts[2].toObject().value(QStringLiteral("image_url")).toObject().value("url"),
              QStringLiteral("data:image/png;base64,BBBB"));
}

TEST_F(ChatMessagesTest, HistoryReadFailureIsTheError)
{
    store(1, MessageRole::user, QStringLiteral("질문"));
    ASSERT_TRUE(queue().write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("INSERT INTO message (id, conversation_id, role, content, "
                                  "created_at) VALUES ('bad', 'c1', 'system', 'x', ?)"),
                   {QStringLiteral("2026-05-01 10:05:00.000")});
    }).ok());
    const auto list = buildChatMessages(messages(), input(QStringLiteral("질문")));
    ASSERT_FALSE(list.ok());
    EXPECT_TRUE(list.error().message().contains(QStringLiteral("role")));
}

} // namespace
} // namespace quorlin::chat
