#include "markdown/markdownhighlighter.h"

#include "support/casenames.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace quorlin::markdown {
namespace {

using Span = MarkdownHighlighter::Span;
using Style = MarkdownHighlighter::Style;
using Kind = MarkdownHighlighter::StyleKind;

struct StripCase {
    const char *name;
    const char *text;
    const char *expected;
    friend void PrintTo(const StripCase &c, std::ostream *out) { *out << c.name; }
};

class StripMarkersTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripMarkersTest, RemovesOnlyMarkup)
{
    const StripCase &c = GetParam();
    EXPECT_EQ(MarkdownHighlighter::stripMarkers(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
        << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StripMarkersTest,
    ::testing::Values(StripCase{"HeadingMarker", "## Title", "Title"},
                      StripCase{"SevenHashesAreText", "####### seven", "####### seven"},
                      StripCase{"TagKept", "#tag", "#tag"},
                      StripCase{"QuoteMarker", "> quoted", "quoted"},
                      StripCase{"IndentedQuoteMarker", "  >  text", " text"},
                      StripCase{"OpenCheckbox", "- [ ] task", "task"},
                      StripCase{"DoneCheckbox", "* [x] done", "done"},
                      StripCase{"ParenNumber", "1) item", "item"},
                      StripCase{"FourDigitNumberIsText", "1234. year", "1234. year"},
                      StripCase{"BoldAndCode", "**bold** and `code`", "bold and code"},
                      StripCase{"MarkersInsideCode", "`**not bold**`", "**not bold**"},
                      StripCase{"SnakeCaseName", "snake_case_name", "snake_case_name"},
                      StripCase{"SpacedStars", "2 * 3 * 4", "2 * 3 * 4"},
                      StripCase{"FenceLine", "```js", ""},
                      StripCase{"Strikethrough", "~~old~~", "old"},
                      StripCase{"UnderscoreBold", "__strong__", "strong"},
                      StripCase{"UnderscoreItalic", "_soft_", "soft"},
                      StripCase{"HangulItalic", "*기울임* 글자", "기울임 글자"},
                      StripCase{"HangulHeadingWithBold", "# 회의 **요약**", "회의 요약"},
                      StripCase{"Empty", "", ""}),
    quorlin::test::CaseNames());

TEST(MarkdownHighlighterTest, FencedLinesAreCodeAndKeepTheirMarkup)
{
    const QString text = QStringLiteral("```\n**x**\n```\n**y**");
    EXPECT_EQ(MarkdownHighlighter::stripMarkers(text), QStringLiteral("\n**x**\n\ny"));

    const QList<Span> spans = MarkdownHighlighter::spans(text);
    ASSERT_GE(spans.size(), 3);
    EXPECT_EQ(spans[0], (Span{0, 3, Style::of(Kind::marker)}));
    EXPECT_EQ(spans[1], (Span{4, 5, Style::of(Kind::code)}));
    EXPECT_EQ(spans[2], (Span{10, 3, Style::of(Kind::marker)}));
}

TEST(MarkdownHighlighterTest, HeadingSpansCarryTheLevelAndUtf16Ranges)
{
    // "😀" is two UTF-16 units: the ranges are QString indices.
    const QString text = QStringLiteral("a\r\n### 😀 *b*");
    const QList<Span> spans = MarkdownHighlighter::spans(text);
    const QList<Span> expected = {
        {3, 4, Style::of(Kind::marker)},
        {7, 6, Style::heading(3)},
        {10, 1, Style::of(Kind::marker)},
        {11, 1, Style::of(Kind::italic)},
        {12, 1, Style::of(Kind::marker)},
    };
    EXPECT_EQ(spans, expected);
}

TEST(MarkdownHighlighterTest, EmptyHeadingTextAddsOnlyTheMarker)
{
    const QList<Span> spans = MarkdownHighlighter::spans(QStringLiteral("# "));
    ASSERT_EQ(spans.size(), 1);
    EXPECT_EQ(spans[0], (Span{0, 2, Style::of(Kind::marker)}));
}

TEST(MarkdownHighlighterTest, OverlappingEmphasisNeverReachesPastTheText)
{
    // Bold and italic matches overlap here; stripping must still give a sensible text.
    const QString text = QStringLiteral("***a*** __b_ _c__");
    const QString stripped = MarkdownHighlighter::stripMarkers(text);
    EXPECT_LE(stripped.size(), text.size());
    EXPECT_TRUE(stripped.contains(u'a'));
}

// The inline rules as the lazy regular expressions they once were (quadratic on a long line of
// unclosed openers), kept here as the reference the linear matcher must agree with.
QList<Span> referenceInlineSpans(const QString &text)
{
    const auto options = QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression code(QStringLiteral(R"((`)([^`]+)(`))"), options);
    static const std::pair<QRegularExpression, Kind> rules[] = {
        {QRegularExpression(QStringLiteral(R"((\*\*|__)(?=\S)(.+?)(?<=\S)(\1))"), options), Kind::bold},
        {QRegularExpression(QStringLiteral(R"((~~)(?=\S)(.+?)(?<=\S)(~~))"), options),
         Kind::strikethrough},
        {QRegularExpression(QStringLiteral(R"((?<!\*)(\*)(?![\s*])(.+?)(?<![\s*])(\*)(?!\*))"),
                            options),
         Kind::italic},
        {QRegularExpression(
             QStringLiteral(R"((?<![\w_])(_)(?![\s_])(.+?)(?<![\s_])(_)(?![\w_]))"), options),
         Kind::italic},
    };
    QList<Span> result;
    auto add = [&result](const QRegularExpressionMatch &match, int group, Style style) {
        if (match.capturedLength(group) > 0)
            result.append({match.capturedStart(group), match.capturedLength(group), style});
    };
    QList<Span> codeRanges;
    for (auto it = code.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        add(match, 1, Style::of(Kind::marker));
        add(match, 2, Style::of(Kind::code));
        add(match, 3, Style::of(Kind::marker));
        codeRanges.append({match.capturedStart(0), match.capturedLength(0), Style::of(Kind::code)});
    }
    for (const auto &[expression, kind] : rules) {
        for (auto it = expression.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            const qsizetype from = match.capturedStart(0);
            const qsizetype to = match.capturedEnd(0);
            if (std::any_of(codeRanges.cbegin(), codeRanges.cend(), [&](const Span &c) {
                    return from < c.end() && c.location < to;
                }))
                continue;
            add(match, 1, Style::of(Kind::marker));
            add(match, 2, Style::of(kind));
            add(match, 3, Style::of(Kind::marker));
        }
    }
    return result;
}

// Stripping as it was done before: every marker range removed from the end, one at a time.
QString referenceStrip(const QString &text)
{
    QList<Span> markers;
    for (const Span &span : MarkdownHighlighter::spans(text)) {
        if (span.style.kind == Kind::marker || span.style.kind == Kind::listMarker)
            markers.append(span);
    }
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Span &a, const Span &b) { return a.location > b.location; });
    QString result = text;
    for (const Span &span : markers) {
        if (span.end() <= result.size())
            result.remove(span.location, span.length);
    }
    return result;
}

// Short texts made of the pieces the rules look at: delimiters, white space of every kind the
// patterns know (U+180E among them), line breaks, letters and numbers in and beyond the BMP,
// a combining mark and punctuation.
TEST(MarkdownHighlighterTest, InlineRulesAgreeWithTheirRegularExpressions)
{
    QStringList pieces = {
        "*", "**", "_", "__", "~", "~~", "`", " ", " ", "a", "b", "1", "\t", "\n", "\r",
        "\u00A0", "\u180E", "\u3000", "\u0085", "\u2028", "한", "😀", "\U0001D400", "\u0301",
        ".", "#", ">", "-", "[x]",
    };
    const QStringList fixed = {
        "*a *a *a", "**a **b**", "***a***", "__b_ _c__", "_a_b_", "a_b_ c", "*😀*", "_😀_",
        "_\U0001D400_x", "x_\U0001D400_", "*a\nb*", "*a\rb*", "~~ a~~ ~~b~~", "`*a*` *b*",
        "*a `b* c`", "\u180E*a*", "*\u180Ea*", "_a\u0301_", "_\u0301a_",
    };
    // Text that is not valid UTF-16 matches no rule.
    pieces.append(QString(QChar(0xD800)));
    std::mt19937 random(19);
    QStringList texts = fixed;
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int length = 1 + int(random() % 14);
        for (int j = 0; j < length; ++j)
            text += pieces[random() % pieces.size()];
        texts.append(text);
    }
    for (const QString &text : texts) {
        ASSERT_EQ(MarkdownHighlighter::inlineSpans(text, 0, text.size()), referenceInlineSpans(text))
            << text.toStdString();
        ASSERT_EQ(MarkdownHighlighter::stripMarkers(text), referenceStrip(text)) << text.toStdString();
    }
}

TEST(MarkdownHighlighterTest, LongLinesOfUnclosedOpenersKeepTheirText)
{
    // Each of these once made every opener rescan the rest of the line.
    for (const char *unit : {"*a ", "**a ", "_a ", "~~a ", "`a` *b "}) {
        const QString line = QString::fromUtf8(unit).repeated(20000);
        EXPECT_EQ(MarkdownHighlighter::stripMarkers(line), QString(line).remove(u'`')) << unit;
    }
}

} // namespace
} // namespace quorlin::markdown
