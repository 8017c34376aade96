#include "markdown/markdownhighlighter.h"

#include <gtest/gtest.h>

namespace quorlin::markdown {
namespace {

using Span = MarkdownHighlighter::Span;
using Style = MarkdownHighlighter::Style;
using Kind = MarkdownHighlighter::StyleKind;

struct StripCase {
    const char *text;
    const char *expected;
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
    ::testing::Values(StripCase{"## Title", "Title"},
                      StripCase{"####### seven", "####### seven"},
                      StripCase{"#tag", "#tag"},
                      StripCase{"> quoted", "quoted"},
                      StripCase{"  >  text", " text"},
                      StripCase{"- [ ] task", "task"},
                      StripCase{"* [x] done", "done"},
                      StripCase{"1) item", "item"},
                      StripCase{"1234. year", "1234. year"},
                      StripCase{"**bold** and `code`", "bold and code"},
                      StripCase{"`**not bold**`", "**not bold**"},
                      StripCase{"snake_case_name", "snake_case_name"},
                      StripCase{"2 * 3 * 4", "2 * 3 * 4"},
                      StripCase{"```js", ""},
                      StripCase{"~~old~~", "old"},
                      StripCase{"__strong__", "strong"},
                      StripCase{"_soft_", "soft"},
                      StripCase{"*기울임* 글자", "기울임 글자"},
                      StripCase{"# 회의 **요약**", "회의 요약"},
                      StripCase{"", ""}));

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

} // namespace
} // namespace quorlin::markdown
