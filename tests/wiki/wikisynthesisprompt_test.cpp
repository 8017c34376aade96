/*
 * Pins the text exchanged with the language model when a wiki page is written from memos. One test
 * compares the user message character by character, one checks the system prompt for required
 * phrases and rule order and then the message array, and one decodes replies, including some that
 * are not the requested JSON. Each reply tried must yield a page, whatever its form.
 */
#include "wiki/wikisynthesisprompt.h"
#include "wiki/wikisynthesisreply.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace quorlin::wiki {
namespace {

// Built in local time, so the day printed as 2026-05-04 does not depend on the machine's zone. The
// time of day does not appear in the message.
const QDateTime may4 = QDateTime(QDate(2026, 5, 4), QTime(9, 7)); // local time

WikiNoteInput memo(const QString &title, const QString &body)
{
    return WikiNoteInput{title, std::nullopt, body, may4, std::nullopt};
}

const QString noPage =
    QStringLiteral("[기존 위키 페이지]\n(아직 없음 — 아래 메모들로 이 페이지를 처음 만듭니다)");

TEST(WikiSynthesisMessageTest, BlocksOfOnePass)
{
    // The second memo has no body, so its entry is the title line alone, without a 내용 line.
    const QList<WikiNoteInput> two{memo(QStringLiteral("항공권"), QStringLiteral("11월 20일 출발")),
                                   memo(QStringLiteral("숙소"), QString())};
    const QString memoLines =
        QStringLiteral("- 항공권 (2026-05-04)\n  내용: 11월 20일 출발\n\n- 숙소 (2026-05-04)");
    struct Case {
        const char *name;
        std::optional<QString> page;
        QList<WikiNoteInput> memos;
        int pass;
        int passes;
        QString expected;
    };
    // The comparison is exact, padding included: the title keeps its spaces, and the page keeps
    // its own final line break before the two that separate the blocks, hence three in a row. A
    // page of only white space, the wide space included, is treated as missing. The counter 3번 중
    // 2번째 means pass 2 of 3 and is absent when there is one pass.
    const Case cases[] = {
        {"existing page sent untrimmed, one pass without counter", QStringLiteral("  # 여행\n\n본문\n"),
         two, 1, 1,
         QStringLiteral("[위키 제목]\n 여행 \n\n[기존 위키 페이지]\n  # 여행\n\n본문\n\n\n"
                        "[새로 추가된 메모 2개]\n") + memoLines},
        {"no page", std::nullopt, two, 1, 1,
         QStringLiteral("[위키 제목]\n 여행 \n\n") + noPage + QStringLiteral("\n\n[새로 추가된 메모 2개]\n") +
             memoLines},
        {"blank page counts as none", QStringLiteral(" \n\t\u3000"), two, 1, 1,
         QStringLiteral("[위키 제목]\n 여행 \n\n") + noPage + QStringLiteral("\n\n[새로 추가된 메모 2개]\n") +
             memoLines},
        {"pass counter with several passes", std::nullopt, {two.first()}, 2, 3,
         QStringLiteral("[위키 제목]\n 여행 \n\n") + noPage +
             QStringLiteral("\n\n[새로 추가된 메모 1개 — 3번 중 2번째]\n- 항공권 (2026-05-04)\n  내용: 11월 20일 출발")},
        {"no memos leave the header and a line break", std::nullopt, {}, 1, 1,
         QStringLiteral("[위키 제목]\n 여행 \n\n") + noPage + QStringLiteral("\n\n[새로 추가된 메모 0개]\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildWikiSynthesisMessage(QStringLiteral(" 여행 "), c.page, c.memos, c.pass, c.passes),
                  c.expected);
    }
}

TEST(WikiSynthesisMessageTest, SystemPromptCarriesRoleKeysRulesAndMarkers)
{
    const QString &prompt = wikiSynthesisSystemPrompt();
    const QStringList required{
        QStringLiteral("CURRENT"), QStringLiteral("NEW"), QStringLiteral("JSON"),
        QStringLiteral("\"markdown\""), QStringLiteral("\"summary\""), QStringLiteral("\"related_topics\""),
        QStringLiteral("⚠️ 상충"), QStringLiteral("내용(n/total)"),
        QStringLiteral("11월 20일 (10월 30일에서 변경)"), QStringLiteral("- [x]"),
        QStringLiteral("## 핵심 포인트"), QStringLiteral("## 구성 메모"), QStringLiteral("8,000"),
    };
    for (const QString &text : required)
        EXPECT_TRUE(prompt.contains(text)) << text.toStdString();
    // The rules in their order, (5a) between (5) and (6).
    qsizetype at = 0;
    // Each search starts at the previous hit, so a rule out of place is not found. The closing
    // bracket keeps (1) from matching (10) and (5) from matching (5a).
    for (const char *rule : {"(1)", "(2)", "(3)", "(4)", "(5)", "(5a)", "(6)", "(7)", "(8)", "(9)", "(10)"}) {
        const qsizetype found = prompt.indexOf(QLatin1String(rule), at);
        EXPECT_GT(found, at) << rule;
        // A missing rule gives -1; keeping the old position lets the remaining rules still be
        // checked from there.
        at = std::max(found, at);
    }

    const QJsonArray messages = wikiSynthesisMessages(QStringLiteral("사용자"));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(0).toObject(),
              (QJsonObject{{"role", "system"}, {"content", prompt}}));
    EXPECT_EQ(messages.at(1).toObject(), (QJsonObject{{"role", "user"}, {"content", "사용자"}}));
}

TEST(WikiSynthesisReplyTest, DecodesJsonAndFallsBackToThePage)
{
    struct Case {
        const char *name;
        QString reply;
        WikiSynthesisReply expected;
    };
    const QStringList noTopics;
    // There are three outcomes. An object whose markdown is a non-blank string gives trimmed
    // fields, any other non-blank reply becomes the page as a whole, trimmed, and a blank reply
    // gives a heading made from the title. Blank topics are dropped, but an entry that is not a
    // string discards the whole list, so ["a",3] gives none. When markdown is blank the summary is
    // ignored too: "s" stays only inside the page text.
    const Case cases[] = {
        {"whole reply, padded",
         QStringLiteral("\n {\"markdown\":\"# 여행\\n\\n본문\",\"summary\":\" 요약. \","
                        "\"related_topics\":[\" 항공 \",\"\",\"숙소\"]} \n"),
         {QStringLiteral("# 여행\n\n본문"), QStringLiteral("요약."), {QStringLiteral("항공"), QStringLiteral("숙소")}}},
        {"padded heading, blank summary, mixed topics",
         QStringLiteral(R"({"markdown":"  # 여행  ","summary":" ","related_topics":["a",3]})"),
         {QStringLiteral("# 여행"), std::nullopt, noTopics}},
        {"summary and topics of the wrong types",
         QStringLiteral(R"({"markdown":"# 여행","summary":5,"related_topics":"a"})"),
         {QStringLiteral("# 여행"), std::nullopt, noTopics}},
        {"plain Markdown is the page", QStringLiteral("  # 여행\n\n- 항목\n"),
         {QStringLiteral("# 여행\n\n- 항목"), std::nullopt, noTopics}},
        {"empty reply", QStringLiteral(" \n "), {QStringLiteral("# 여행 계획"), std::nullopt, noTopics}},
        {"a JSON array is the page", QStringLiteral(R"([{"markdown":"# a"}])"),
         {QStringLiteral(R"([{"markdown":"# a"}])"), std::nullopt, noTopics}},
        {"blank markdown gives the whole trimmed reply",
         QStringLiteral(" {\"markdown\":\" \",\"summary\":\"s\"} "),
         {QStringLiteral("{\"markdown\":\" \",\"summary\":\"s\"}"), std::nullopt, noTopics}},
        {"markdown not a string", QStringLiteral(R"({"markdown":["# a"]})"),
         {QStringLiteral(R"({"markdown":["# a"]})"), std::nullopt, noTopics}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeSynthesisReply(c.reply, QStringLiteral("여행 계획")), c.expected);
    }
}

} // namespace
} // namespace quorlin::wiki
