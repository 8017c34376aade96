/*
 * Checks how RichMemoDocument reads, from the smallest part to the whole: block tokens, a single
 * line, inline content, then complete documents. The sections follow the shape of the result: a
 * line has a block and a content, content becomes styled runs, and a document becomes one
 * paragraph per line. The tables hold UTF-8 literals that the parameterised tests turn into
 * QString, while expected paragraphs come from the builders in richmemofixtures.h. Comparisons are
 * exact, so a run split at another place fails even when the text is right.
 */
#include "markdown/richmemodocument.h"
#include "richmemofixtures.h"
#include "support/casenames.h"

#include <gtest/gtest.h>

namespace quorlin::markdown {
namespace {

// ---- Blocks and tokens ----

TEST(RichMemoBlockTest, EveryBlockReadsBackFromItsToken)
{
    // Covers the full range of each kind: three blocks without a number, six heading levels, and
    // four list forms at each of seven depths, 37 blocks in all.
    QList<Block> blocks = {Block::body(), Block::quote(), Block::literal()};
    for (int n = 1; n <= 6; ++n)
        blocks << Block::heading(n);
    for (int d = 0; d <= 6; ++d)
        blocks << Block::bullet(d) << Block::numbered(d) << Block::checklist(d, true)
               << Block::checklist(d, false);
    for (const Block &block : blocks)
        EXPECT_EQ(Block::fromToken(block.token()), block) << block.token().toStdString();
    // The round trip above would still pass if token() and fromToken() changed their spelling
    // together. These fixed strings pin the spelling itself, which stored tokens depend on: the
    // kind first, then the level or depth, with cx for a done checkbox and co for an open one.
    EXPECT_EQ(Block::heading(2).token(), u"h2");
    EXPECT_EQ(Block::checklist(1, true).token(), u"cx1");
    EXPECT_EQ(Block::checklist(0, false).token(), u"co0");
    EXPECT_EQ(Block::numbered(3).token(), u"ol3");
}

struct TokenCase {
    const char *name;
    const char *token;
    Block expected;
    friend void PrintTo(const TokenCase &c, std::ostream *out) { *out << c.name; }
};

class RichMemoTokenTest : public ::testing::TestWithParam<TokenCase> {};

// Tokens come from stored editor state and other builds: none may give a block outside its
// range, since the writer indexes its numbering counters by depth.
TEST_P(RichMemoTokenTest, ReadsForeignTokensIntoRange)
{
    const TokenCase &c = GetParam();
    const Block block = Block::fromToken(QString::fromUtf8(c.token));
    EXPECT_EQ(block, c.expected) << c.token << " read as " << block.token().toStdString();
    // Checked apart from the equality because this bound must hold for whatever kind comes back.
    // Headings, body and literal blocks answer depth() too, so they have to stay within it as
    // well.
    EXPECT_GE(block.depth(), 0);
    EXPECT_LE(block.depth(), RichMemoDocument::maxDepth);
}

// A number that can be read goes to the nearest end of its range: h9 gives level 6, h0 level 1,
// ol99 depth 6. One that cannot be read gives the lowest value instead, so the twenty digits after
// cx, too large for an integer, end at depth 0 and not at 6, yet the checkbox stays done. Kinds
// are matched with their case, so "Quote" is unknown and becomes body.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichMemoTokenTest,
    ::testing::Values(TokenCase{"HeadingWithoutLevel", "h", Block::heading(1)},
                      TokenCase{"HeadingAboveSix", "h9", Block::heading(6)},
                      TokenCase{"HeadingZero", "h0", Block::heading(1)},
                      TokenCase{"HeadingLetter", "hx", Block::heading(1)},
                      TokenCase{"BulletWithoutDepth", "ul", Block::bullet(0)},
                      TokenCase{"BulletNegativeDepth", "ul-1", Block::bullet(0)},
                      TokenCase{"NumberedTooDeep", "ol99", Block::numbered(6)},
                      TokenCase{"ChecklistDepthOverflow", "cx99999999999999999999",
                                Block::checklist(0, true)},
                      TokenCase{"ChecklistSpacedDepth", "co 2", Block::checklist(0, false)},
                      TokenCase{"Unknown", "xyz", Block::body()},
                      TokenCase{"Empty", "", Block::body()},
                      TokenCase{"CapitalisedQuote", "Quote", Block::body()},
                      TokenCase{"Literal", "literal", Block::literal()}),
    quorlin::test::CaseNames());

// The factories clamp by themselves, so code that computes a depth or level need not check it
// first. The two inequalities at the end make sure that the done state and the list kind take part
// in comparison, without which the equality checks in the other tests would prove less.
TEST(RichMemoBlockTest, ConstructorsClampTheirPayload)
{
    EXPECT_EQ(Block::bullet(-3).depth(), 0);
    EXPECT_EQ(Block::numbered(40).depth(), 6);
    EXPECT_EQ(Block::checklist(7, true).depth(), 6);
    EXPECT_EQ(Block::heading(0).level(), 1);
    EXPECT_EQ(Block::heading(12).level(), 6);
    EXPECT_NE(Block::checklist(1, true), Block::checklist(1, false));
    EXPECT_NE(Block::bullet(1), Block::numbered(1));
}

// ---- One line ----

TEST(RichMemoLineTest, IndentDepthCountsTabsAsTwo)
{
    // Depth is the indent width halved and rounded down, at most 6, with a space as 1 and a tab as
    // 2. So tab, space, tab is 2 + 1 + 2 = 5 and gives 2, and 40 spaces would give 20 but stop at
    // 6.
    EXPECT_EQ(RichMemoDocument::indentDepth(u" "), 0);
    EXPECT_EQ(RichMemoDocument::indentDepth(u"  "), 1);
    EXPECT_EQ(RichMemoDocument::indentDepth(u"   "), 1);
    EXPECT_EQ(RichMemoDocument::indentDepth(u"\t"), 1);
    EXPECT_EQ(RichMemoDocument::indentDepth(u"\t \t"), 2);
    EXPECT_EQ(RichMemoDocument::indentDepth(QString(12, u' ')), 6);
    EXPECT_EQ(RichMemoDocument::indentDepth(QString(40, u' ')), 6);
}

struct LineCase {
    const char *name;
    const char *line;
    Block block;
    // What is left of the line once the indent and marker of its block are taken off; for a body
    // line it is the whole line.
    const char *content;
    friend void PrintTo(const LineCase &c, std::ostream *out) { *out << c.name; }
};

class RichMemoParseLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(RichMemoParseLineTest, ReadsTheFirstMatchingPattern)
{
    const LineCase &c = GetParam();
    const RichMemoDocument::Line line = RichMemoDocument::parseLine(QString::fromUtf8(c.line));
    EXPECT_EQ(line.block, c.block) << c.line << " read as " << line.block.token().toStdString();
    EXPECT_EQ(line.content, QString::fromUtf8(c.content)) << c.line;
}

// Order matters for a line such as "- [ ]", which also looks like a bullet with the content "[ ]":
// the checkbox must be tried first. Headings drop every space and tab after the hashes, but a
// checkbox drops a single space, so "- [ ]  a" keeps one before the letter. Blanks at the end
// stay. A quote loses one ">" only, and the next remains as content. A wide space is no indent, so
// the dash after it starts no list. Lines that just miss a pattern come back whole as body.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichMemoParseLineTest,
    ::testing::Values(
        LineCase{"Heading", "## Title", Block::heading(2), "Title"},
        LineCase{"HashWithoutSpace", "#Title", Block::body(), "#Title"},
        LineCase{"SevenHashes", "####### x", Block::body(), "####### x"},
        LineCase{"EmptyHeading", "# ", Block::heading(1), ""},
        LineCase{"HeadingAfterTabs", "#\t\t제목 ", Block::heading(1), "제목 "},
        LineCase{"IndentedDoneCheckbox", "  - [X] done", Block::checklist(1, true), "done"},
        LineCase{"EmptyCheckbox", "- [ ]", Block::checklist(0, false), ""},
        LineCase{"CheckboxKeepsExtraSpace", "- [ ]  a", Block::checklist(0, false), " a"},
        LineCase{"TabIndentedBullet", "\t* item", Block::bullet(1), "item"},
        LineCase{"DeepestBullet", "             - x", Block::bullet(6), "x"},
        LineCase{"PlusBullet", "+ 할 일", Block::bullet(0), "할 일"},
        LineCase{"DashWithoutSpace", "-x", Block::body(), "-x"},
        LineCase{"FourDigitNumber", "1000. x", Block::body(), "1000. x"},
        LineCase{"ParenNumber", "3) x", Block::numbered(0), "x"},
        LineCase{"IndentedNumber", "  12. b", Block::numbered(1), "b"},
        LineCase{"DecimalNumber", "1.5 x", Block::body(), "1.5 x"},
        LineCase{"NestedQuote", "> > x", Block::quote(), "> x"},
        LineCase{"IndentedQuoteWithoutSpace", "  >x", Block::quote(), "x"},
        LineCase{"WideSpaceBeforeDash", "\u3000- x", Block::body(), "\u3000- x"}),
    quorlin::test::CaseNames());

// ---- Inline content ----

struct InlineCase {
    const char *name;
    const char *content;
    // Styles are bits joined with "|", so bold and italic together are 1 | 2 = 3, which
    // Inline::fromInt turns back into a style. An empty list means that no run at all is expected,
    // not one empty run.
    std::vector<RunSpec> runs;
    friend void PrintTo(const InlineCase &c, std::ostream *out) { *out << c.name; }
};

class RichMemoParseInlineTest : public ::testing::TestWithParam<InlineCase> {};

TEST_P(RichMemoParseInlineTest, ReadsMarkersOverWholeCharacters)
{
    const InlineCase &c = GetParam();
    QList<RichMemoDocument::InlineRun> expected;
    for (const RunSpec &run : c.runs)
        expected.append({QString::fromUtf8(run.text), RichMemoDocument::Inline::fromInt(run.style)});
    EXPECT_EQ(RichMemoDocument::parseInline(QString::fromUtf8(c.content)), expected) << c.content;
}

using namespace style;

INSTANTIATE_TEST_SUITE_P(
    Cases, RichMemoParseInlineTest,
    ::testing::Values(
        InlineCase{"Empty", "", {}},
        InlineCase{"Plain", "그냥 글", {{"그냥 글", plain}}},
        InlineCase{"Bold", "a **b** c", {{"a ", plain}, {"b", bold}, {" c", plain}}},
        InlineCase{"ItalicInsideBold", "**bold *both* bold**",
                   {{"bold ", bold}, {"both", bold | italic}, {" bold", bold}}},
        InlineCase{"BoldItalic", "***both***", {{"both", bold | italic}}},
        // "***" closes bold and italic open in either order, or an italic alone with its first
        // star, the other two read next.
        InlineCase{"TripleClosesBoldInsideItalic", "*this is **important***",
                   {{"this is ", italic}, {"important", bold | italic}}},
        InlineCase{"TripleClosesItalicInsideBold", "**a *b***", {{"a ", bold}, {"b", bold | italic}}},
        InlineCase{"TripleClosesItalicThenOpensBold", "*a***b**", {{"a", italic}, {"b", bold}}},
        InlineCase{"TripleAfterBlankClosesNothing", "*a ***", {{"*a ***", plain}}},
        InlineCase{"StrikeAndUnderscoreForms", "~~지움~~ __굵게__ _기울임_",
                   {{"지움", strike}, {" ", plain}, {"굵게", bold}, {" ", plain}, {"기울임", italic}}},
        // A marker never closed: one plain run, escapes and tags still resolved.
        InlineCase{"UnclosedMarker", "**a", {{"**a", plain}}},
        InlineCase{"CrossedMarkers", "**a _b** c_", {{"**a _b** c_", plain}}},
        InlineCase{"UnclosedWithEscapeAndTag", "`x` **a\\*<br>", {{"`x` **a*\u2028", plain}}},
        InlineCase{"Code", "`a*b*`", {{"a*b*", code}}},
        InlineCase{"EmptyCode", "``", {{"``", plain}}},
        // The look-ahead for a closer stops at a backtick: markers around a code span stay text.
        InlineCase{"MarkersAroundCode", "**`c`**", {{"**", plain}, {"c", code}, {"**", plain}}},
        InlineCase{"CodeHidesCloser", "*a `b* c` d*",
                   {{"*a ", plain}, {"b* c", code}, {" d*", plain}}},
        InlineCase{"EscapedStars", "\\*not\\*", {{"*not*", plain}}},
        // Escaped backticks and stars are text: they neither stop nor spoil a closer.
        InlineCase{"EscapedBacktickAndStar", "**a\\`b** *c\\**",
                   {{"a`b", bold}, {" ", plain}, {"c*", italic}}},
        InlineCase{"LoneBacktickStopsCloser", "**a`b**", {{"**a`b**", plain}}},
        InlineCase{"BackslashBeforeLetter", "\\a", {{"\\a", plain}}},
        InlineCase{"TrailingBackslash", "끝\\", {{"끝\\", plain}}},
        InlineCase{"SnakeCaseName", "snake_case_name", {{"snake_case_name", plain}}},
        InlineCase{"ItalicInsideWord", "a*b*c", {{"a", plain}, {"b", italic}, {"c", plain}}},
        InlineCase{"LineBreakTag", "line<br>next", {{"line\u2028next", plain}}},
        InlineCase{"LineBreakTagForms", "a<br/>b<br />c<BR>d<Br>",
                   {{"a\u2028b\u2028c\u2028d<Br>", plain}}},
        // Flags, families and keycaps are whole characters next to markers.
        InlineCase{"FlagsAreWhole", "*🇰🇷*🇯🇵", {{"🇰🇷", italic}, {"🇯🇵", plain}}},
        InlineCase{"FamilyAndKeycapAreWhole", "**👨‍👩‍👧**1️⃣", {{"👨‍👩‍👧", bold}, {"1️⃣", plain}}},
        // A combining mark after a marker, an escaped marker or a tag is text of its own after
        // it, as CommonMark reads it; one joined to a backslash or "<" leaves no markup.
        InlineCase{"MarkAfterClosingMarker", "*a*\u0301", {{"a", italic}, {"\u0301", plain}}},
        InlineCase{"MarkAfterEscapedMarker", "\\*\u0301", {{"*\u0301", plain}}},
        InlineCase{"MarkAfterTag", "<br>\u0301", {{"\u2028\u0301", plain}}},
        InlineCase{"MarkJoinsBackslashOrLessThan", "\\\u0301*a *<\u0301br>",
                   {{"\\\u0301*a *<\u0301br>", plain}}},
        InlineCase{"AccentedLetter", "_é_", {{"é", italic}}},
        InlineCase{"UnderscoreAfterCombinedLetter", "e\u0301_x_", {{"e\u0301_x_", plain}}}),
    quorlin::test::CaseNames());

TEST(RichMemoParseInlineTest, LongLinesOfOpenersStayLinear)
{
    // Every "*" could open; none closes. The look-ahead for a closer must not rescan the line
    // for each of them, so this finishes at once.
    const QString line = QStringLiteral("*a ").repeated(40'000);
    // The line has 120,000 characters. A scan to its end from each of the 40,000 stars would pass
    // about 60,000 characters on average, some 2.4 billion steps in all.
    const auto runs = RichMemoDocument::parseInline(line);
    // Stops the test here on a wrong count, because the next line reads the first run without
    // checking that there is one.
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].text, line);
}

// ---- Whole documents ----

struct DocumentCase {
    const char *name;
    const char *markdown;
    // Holds one entry per line, with the lines of a fence, its opening and closing ones included,
    // as literal paragraphs of their own.
    std::vector<RichMemoParagraph> paragraphs;
    friend void PrintTo(const DocumentCase &c, std::ostream *out) { *out << c.name; }
};

class RichMemoFromMarkdownTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(RichMemoFromMarkdownTest, GivesOneParagraphPerLine)
{
    const DocumentCase &c = GetParam();
    const QList<RichMemoParagraph> expected(c.paragraphs.begin(), c.paragraphs.end());
    EXPECT_EQ(RichMemoDocument::fromMarkdown(QString::fromUtf8(c.markdown)), expected)
        << c.markdown;
}

// Empty text still gives one empty body paragraph, and a line end at the close gives one more, so
// an editor has a line to stand on. CR LF counts as one line end. A fence without a closing line
// runs to the end of the text, and its lines keep their indent and markers. A bar as the first
// character after blanks, a wide space included, makes a line literal. U+2028 stays in body text
// but becomes the characters "<br>" in a literal line. The number of a list item is not kept:
// items 1, 2 and 3 are equal blocks.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichMemoFromMarkdownTest,
    ::testing::Values(
        DocumentCase{"Empty", "", {paragraph(Block::body(), "")}},
        DocumentCase{"TrailingLineEnd", "a\n",
                     {paragraph(Block::body(), "a"), paragraph(Block::body(), "")}},
        DocumentCase{"EveryLineEnd", "a\r\nb\rc",
                     {paragraph(Block::body(), "a"), paragraph(Block::body(), "b"),
                      paragraph(Block::body(), "c")}},
        DocumentCase{"HeadingAndStyledBullet", "# 제목\n- **굵게** 글\n",
                     {paragraph(Block::heading(1), "제목"),
                      paragraph(Block::bullet(0), {{"굵게", bold}, {" 글", plain}}),
                      paragraph(Block::body(), "")}},
        // Runs of one style that the markers kept apart are one run in the paragraph.
        DocumentCase{"AdjacentBoldJoined", "**a****b**",
                     {paragraph(Block::body(), {{"ab", bold}})}},
        DocumentCase{"FencedCode", "```js\n# x\n```\n# y",
                     {paragraph(Block::literal(), "```js"), paragraph(Block::literal(), "# x"),
                      paragraph(Block::literal(), "```"), paragraph(Block::heading(1), "y")}},
        DocumentCase{"UnclosedTildeFence", "  ~~~\n**a**\n- b",
                     {paragraph(Block::literal(), "  ~~~"), paragraph(Block::literal(), "**a**"),
                      paragraph(Block::literal(), "- b")}},
        DocumentCase{"TableLines", "| a | b |\n\u3000|x",
                     {paragraph(Block::literal(), "| a | b |"),
                      paragraph(Block::literal(), "\u3000|x")}},
        DocumentCase{"LineSeparators", "a\u2028b\n```\nc\u2028d\n```",
                     {paragraph(Block::body(), "a\u2028b"), paragraph(Block::literal(), "```"),
                      paragraph(Block::literal(), "c<br>d"), paragraph(Block::literal(), "```")}},
        // An empty last line keeps its block: the editor's formatted trailing line.
        DocumentCase{"EmptyLastBullet", "a\n- ",
                     {paragraph(Block::body(), "a"), paragraph(Block::bullet(0), "")}},
        DocumentCase{"EmptyCheckbox", "- [ ] ", {paragraph(Block::checklist(0, false), "")}},
        DocumentCase{"EmptyLastNumber", "1. a\n2. b\n3. ",
                     {paragraph(Block::numbered(0), "a"), paragraph(Block::numbered(0), "b"),
                      paragraph(Block::numbered(0), "")}},
        DocumentCase{"EmptyBulletAndQuote", "- \n> ",
                     {paragraph(Block::bullet(0), ""), paragraph(Block::quote(), "")}}),
    quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::markdown
