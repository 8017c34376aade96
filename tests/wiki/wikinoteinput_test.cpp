#include "wiki/wikinoteinput.h"

#include "platform/graphemes.h"
#include "support/scopedtimezone.h"

#include <gtest/gtest.h>

namespace quorlin::wiki {
namespace {

using platform::graphemeCount;

const QDateTime may4 = QDateTime(QDate(2026, 5, 4), QTime(9, 7)); // local time

WikiNoteInput memo(const QString &title, const std::optional<QString> &summary, const QString &body)
{
    return WikiNoteInput{title, summary, body, may4, std::nullopt};
}

// Two characters whose UTF-16 length is eight: a decomposed Hangul syllable (three jamo) and a
// ZWJ emoji sequence (two surrogate pairs around the joiner).
const QString twoWideCharacters = QString::fromUtf16(u"\u1112\u1161\u11AB") +
                                  QString::fromUtf16(u"\U0001F469\u200D\U0001F4BB");

// A body of exactly `count` characters, far longer in UTF-16 units.
QString wideBody(int count)
{
    QString body = twoWideCharacters.repeated(count / 2);
    if (count % 2)
        body += QString::fromUtf16(u"\u1112\u1161\u11AB");
    return body;
}

// A memo titled "T" with no summary whose formatted text has exactly `length` characters:
// "- T (2026-05-04)" is 16 and "\n  내용: " 7 more.
WikiNoteInput memoOfLength(int length, const QString &title = QStringLiteral("T"))
{
    const int head = 16 + int(title.size()) - 1 + 7;
    return memo(title, std::nullopt, wideBody(length - head));
}

TEST(WikiNoteInputTest, FormatsTitleSummaryAndBodyLines)
{
    struct Case {
        const char *name;
        WikiNoteInput input;
        QString expected;
    };
    const Case cases[] = {
        {"title only", memo(QStringLiteral("회의"), std::nullopt, QString()),
         QStringLiteral("- 회의 (2026-05-04)")},
        {"empty summary and body add nothing", memo(QStringLiteral("회의"), QString(), QString()),
         QStringLiteral("- 회의 (2026-05-04)")},
        {"summary and body untrimmed, line breaks kept",
         memo(QStringLiteral("회의"), QStringLiteral(" 3시 회의 "), QStringLiteral("첫 줄\n둘째 줄\n")),
         QStringLiteral("- 회의 (2026-05-04)\n  요약:  3시 회의 \n  내용: 첫 줄\n둘째 줄\n")},
        {"body without summary", memo(QStringLiteral("회의"), std::nullopt, QStringLiteral("본문")),
         QStringLiteral("- 회의 (2026-05-04)\n  내용: 본문")},
        {"a piece names its place",
         WikiNoteInput{QStringLiteral("회의"), std::nullopt, QStringLiteral("본문"), may4,
                       WikiNotePart{2, 13}},
         QStringLiteral("- 회의 (2026-05-04)\n  내용(2/13): 본문")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatWikiNoteInput(c.input), c.expected);
    }
}

TEST(WikiNoteInputTest, CaptureDateIsTheLocalDay)
{
    test::ScopedTimeZone seoul("Asia/Seoul");
    const QDateTime lateUtc(QDate(2026, 11, 19), QTime(23, 30), Qt::UTC);
    const WikiNoteInput input{QStringLiteral("출장"), std::nullopt, QString(), lateUtc, std::nullopt};
    EXPECT_EQ(formatWikiNoteInput(input), QStringLiteral("- 출장 (2026-11-20)"));
}

TEST(WikiNoteInputTest, LengthsAreCharactersNotUtf16Units)
{
    ASSERT_EQ(graphemeCount(twoWideCharacters), 2);
    ASSERT_EQ(twoWideCharacters.size(), 8);
    const WikiNoteInput fits = memoOfLength(12000);
    const WikiNoteInput over = memoOfLength(12001);
    ASSERT_EQ(graphemeCount(formatWikiNoteInput(fits)), 12000);
    ASSERT_EQ(graphemeCount(formatWikiNoteInput(over)), 12001);

    const auto whole = batchNoteInputs({fits}, wikiPassCharacters);
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(whole.first(), QList<WikiNoteInput>{fits});

    const auto split = batchNoteInputs({over}, wikiPassCharacters);
    ASSERT_EQ(split.size(), 2);
    QString joined;
    for (qsizetype i = 0; i < split.size(); ++i) {
        ASSERT_EQ(split.at(i).size(), 1);
        const WikiNoteInput &piece = split.at(i).first();
        EXPECT_EQ(piece.part, (WikiNotePart{int(i + 1), 2}));
        EXPECT_LE(graphemeCount(formatWikiNoteInput(piece)), wikiPassCharacters);
        joined += piece.body;
    }
    // A cut never falls inside a character, and nothing is lost.
    EXPECT_EQ(joined, over.body);
}

TEST(WikiNoteInputTest, SplittingOneMemo)
{
    const QString longTitle = QString(30, QChar(u'제'));
    struct Case {
        const char *name;
        WikiNoteInput input;
        int limit;
        QList<WikiNoteInput> expected;
    };
    WikiNoteInput headOnly = memo(longTitle, QStringLiteral("요약"), QString());
    WikiNoteInput blankBody = memo(QStringLiteral("T"), std::nullopt, QString(50, QChar(u' ')));
    WikiNoteInput piece1 = memo(QStringLiteral("T"), QStringLiteral("s"), QStringLiteral("aaaa"));
    piece1.part = WikiNotePart{1, 2};
    WikiNoteInput piece2 = memo(QStringLiteral("T"), QStringLiteral("s"), QStringLiteral("bbbb"));
    piece2.part = WikiNotePart{2, 2};
    WikiNoteInput stalePart = memo(QStringLiteral("T"), std::nullopt, QStringLiteral("  짧은 본문 \n"));
    stalePart.part = WikiNotePart{3, 4};

    // "- T (2026-05-04)\n  요약: s" is 24 characters: limit 42 leaves a budget of 4.
    const Case cases[] = {
        {"budget below one keeps title and summary only",
         memo(longTitle, QStringLiteral("요약"), QStringLiteral("본문")), 40, {headOnly}},
        {"blank body stays unsplit", blankBody, 40, {blankBody}},
        {"one piece replaces the body, trimmed, without part", stalePart, 40,
         {memo(QStringLiteral("T"), std::nullopt, QStringLiteral("짧은 본문"))}},
        {"pieces are numbered from one",
         memo(QStringLiteral("T"), QStringLiteral("s"), QStringLiteral("aaaa\n\nbbbb")), 42,
         {piece1, piece2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitNoteInput(c.input, c.limit), c.expected);
    }
}

TEST(WikiNoteInputTest, PackingMemosIntoPasses)
{
    const WikiNoteInput small = memoOfLength(100, QStringLiteral("S"));
    const WikiNoteInput five = memoOfLength(5000);
    const WikiNoteInput over = memoOfLength(12001, QStringLiteral("O"));
    const QList<WikiNoteInput> overPieces = splitNoteInput(over, wikiPassCharacters);
    ASSERT_EQ(overPieces.size(), 2);
    const WikiNoteInput longTitle = memo(QString(50, QChar(u'제')), std::nullopt, QStringLiteral("본문"));

    struct Case {
        const char *name;
        QList<WikiNoteInput> inputs;
        int limit;
        QList<QList<WikiNoteInput>> expected;
    };
    const Case cases[] = {
        {"no memos, no passes", {}, wikiPassCharacters, {}},
        {"three memos of 5000 give two passes", {five, five, five}, wikiPassCharacters,
         {{five, five}, {five}}},
        {"joined exactly at the limit stays one pass",
         {memoOfLength(5999), memoOfLength(5999)}, wikiPassCharacters,
         {{memoOfLength(5999), memoOfLength(5999)}}},
        {"one over the limit closes the pass",
         {memoOfLength(5999), memoOfLength(6000)}, wikiPassCharacters,
         {{memoOfLength(5999)}, {memoOfLength(6000)}}},
        {"a long memo's pieces are passes of their own, in order", {small, over, small},
         wikiPassCharacters, {{small}, {overPieces.at(0)}, {overPieces.at(1)}, {small}}},
        {"no budget gives one input with an empty body", {longTitle}, 40,
         {{memo(QString(50, QChar(u'제')), std::nullopt, QString())}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(batchNoteInputs(c.inputs, c.limit), c.expected);
    }
}

} // namespace
} // namespace quorlin::wiki
