/*
 * Pins down how Korean and English text becomes search terms: the sorted list, the list in text
 * order, the stop-word check and the match of a term against a text. Term lists are compared
 * whole, so a missing, extra or misplaced term fails a case. The functions are called directly and
 * share no fixture, so the tests can run in any order.
 */
#include "search/queryterms.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quorlin::search {
namespace {

// Splits Hangul syllables into their jamo, so a case can show that composed and decomposed input
// give the same terms.
QString nfd(const QString &text)
{
    return text.normalized(QString::NormalizationForm_D);
}

TEST(QueryTermsTest, WordsBecomeTerms)
{
    struct Case {
        const char *name;
        QString text;
        QStringList expected;
    };
    // An ending is cut only while two characters remain: 책은 stays whole because 책 alone is too
    // short. In the last case U+FF5A sorts first by code point, although the surrogates of U+20000
    // start with the smaller unit D840.
    const Case cases[] = {
        {"one particle cut", QStringLiteral("회의록은"), {QStringLiteral("회의록")}},
        {"particle kept when one character would remain", QStringLiteral("사과"), {QStringLiteral("사과")}},
        {"next particle tried after a too-short cut", QStringLiteral("책은"), {QStringLiteral("책은")}},
        {"longest listed ending first", QStringLiteral("회의입니다"), {QStringLiteral("회의")}},
        {"at most one particle", QStringLiteral("서울에서는"), {QStringLiteral("서울에서")}},
        {"stop word through its prefix", QStringLiteral("메모장"), {}},
        {"only stop words, particles and single letters",
         QStringLiteral("무엇을 정리해줘? a 가 ..."), {}},
        {"English before a particle, lower-cased and sorted",
         QStringLiteral("Report와 Budget와"), {QStringLiteral("budget"), QStringLiteral("report")}},
        {"duplicates once", QStringLiteral("Alpha alpha ALPHA의"), {QStringLiteral("alpha")}},
        {"digits are word characters", QStringLiteral("2024년 Q3"), {QStringLiteral("2024년"), QStringLiteral("q3")}},
        {"decomposed Hangul reads as composed", nfd(QStringLiteral("회의록은 계약")),
         {QStringLiteral("계약"), QStringLiteral("회의록")}},
        {"emoji separate words", QStringLiteral("회의😀계약👍🏽"), {QStringLiteral("계약"), QStringLiteral("회의")}},
        {"combining mark composes with its letter", QStringLiteral("cafe\u0301 menu"),
         {QStringLiteral("caf\u00e9"), QStringLiteral("menu")}},
        {"combining mark without composition stays in the word", QStringLiteral("a\u20e3b"),
         {QStringLiteral("a\u20e3b")}},
        {"query syntax is only separators", QStringLiteral("\"*NEAR(';--%_ \" col:x ^y"),
         {QStringLiteral("col"), QStringLiteral("near")}},
        {"code-point order, not UTF-16 order", QStringLiteral("\U00020000\U00020001 \uff5a\uff5a"),
         {QStringLiteral("\uff5a\uff5a"), QStringLiteral("\U00020000\U00020001")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(queryTerms(c.text), c.expected);
    }
}

TEST(QueryTermsTest, TextOrderKeepsFirstOccurrences)
{
    EXPECT_EQ(queryTermsInTextOrder(QStringLiteral("Report와 회의록을 budget, report")),
              (QStringList{QStringLiteral("report"), QStringLiteral("회의록"), QStringLiteral("budget")}));
}

TEST(QueryTermsTest, StopWordsIncludeTheirLongerForms)
{
    struct Case {
        const char *term;
        bool stop;
    };
    // Only the start of a word counts: 메모장 begins with 메모 and stops, 모메모 merely contains it and
    // does not.
    const Case cases[] = {
        {"메모", true},   {"메모장", true}, {"정리해줘", true}, {"기록물들", true},
        {"그동안", true}, {"내일", false},  {"회의록", false},  {"메", false},
        {"모메모", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isStopWord(QString::fromUtf8(c.term)), c.stop) << c.term;
}

TEST(QueryTermsTest, TermMatchesWholeOrByPrefixDownToTwoCharacters)
{
    struct Case {
        const char *term;
        const char *text;
        bool matches;
    };
    // 회의록 is found through 회의 and abcde through ab, but never through one character. Case counts,
    // so terms lower-cased by queryTerms need a text lower-cased as well.
    const Case cases[] = {
        {"회의록", "어제 회의 내용", true},  {"계약서류", "계약만", true},
        {"abcde", "xxabcyy", true},         {"abcde", "xxabyy", true},
        {"회의", "회 의", false},           {"ab", "a b", false},
        {"budget", "Budget", false},        {"회의록", "회", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(termMatches(QString::fromUtf8(c.term), QString::fromUtf8(c.text)), c.matches)
            << c.term << " in " << c.text;
}

TEST(QueryTermsTest, LongInputGivesTermsWithoutFailing)
{
    QString text;
    // The loop ends by length, after 852 words; their numbers keep them distinct, so removing
    // duplicates leaves well over 500.
    for (int i = 0; text.size() < 5000; ++i)
        text += QStringLiteral("단어%1 ").arg(i);
    const QStringList terms = queryTerms(text);
    EXPECT_GT(terms.size(), 500);
    EXPECT_EQ(queryTerms(QString(5000, QLatin1Char('x'))), QStringList{QString(5000, QLatin1Char('x'))});
}

} // namespace
} // namespace quorlin::search
