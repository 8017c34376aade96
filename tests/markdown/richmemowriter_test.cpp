/*
 * Checks how rich memo paragraphs are written as Markdown, and how the writer's parts behave when
 * called alone. Tables of WriteCase rows feed one parameterised test, which passes the paragraphs
 * through toMarkdown and compares the text. Separate tests then call the escaping helpers and
 * roundTrips directly, so a failing table row can be narrowed down to the step behind it. The
 * cache tests build their own LineCache, and there the order of calls matters: an earlier
 * toMarkdown fills the cache that the later ones read.
 */
#include "markdown/richmemodocument.h"
#include "richmemofixtures.h"
#include "support/casenames.h"

#include <gtest/gtest.h>

namespace quorlin::markdown {
namespace {

using namespace style;

// One row of the tables: the paragraphs to write and the exact text expected, line ends included.
// The strings are plain pointers, so rows must be built from literals or other storage that
// outlives the test run.
struct WriteCase {
    const char *name;
    std::vector<RichMemoParagraph> paragraphs;
    const char *markdown;
    // GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
    // failure would show the struct as raw bytes instead of the row's name.
    friend void PrintTo(const WriteCase &c, std::ostream *out) { *out << c.name; }
};

class RichMemoToMarkdownTest : public ::testing::TestWithParam<WriteCase> {};

// Each case is written without a cache and with a fresh one; both must give the expected text.
TEST_P(RichMemoToMarkdownTest, WritesPrefixesMarkersAndEscapes)
{
    const WriteCase &c = GetParam();
    // The rows hold a std::vector while toMarkdown is given a QList, hence the copy.
    const QList<RichMemoParagraph> paragraphs(c.paragraphs.begin(), c.paragraphs.end());
    const QString expected = QString::fromUtf8(c.markdown);
    EXPECT_EQ(printable(RichMemoDocument::toMarkdown(paragraphs, nullptr)), printable(expected));
    RichMemoDocument::LineCache cache;
    // The cache is empty at this point, so this mainly covers writing while lines are being
    // stored. Reading stored lines back is covered by the RichMemoLineCacheTest tests below.
    EXPECT_EQ(printable(RichMemoDocument::toMarkdown(paragraphs, &cache)), printable(expected));
}

const Block body = Block::body();

// Prefixes, indentation and numbering. Lines are joined by a line feed with none after the last,
// so no paragraphs and one empty body both give "". Each depth indents by two spaces: depth 6
// gives twelve. An empty body line keeps the count running (1, blank, 2), while body text or a
// bullet of the same depth resets it. A deeper bullet leaves the outer count alone. In
// DeeperLevelsRestart the inner list counts 1, 2, then the outer 2 resets it, so "e" is 1 again.
INSTANTIATE_TEST_SUITE_P(
    Blocks, RichMemoToMarkdownTest,
    ::testing::Values(
        WriteCase{"Empty", {}, ""}, WriteCase{"EmptyBody", {paragraph(body, "")}, ""},
        WriteCase{"TrailingLine", {paragraph(body, "a"), paragraph(body, "")}, "a\n"},
        WriteCase{"EveryPrefix",
                  {paragraph(Block::heading(3), "제목"), paragraph(Block::quote(), "인용"),
                   paragraph(Block::bullet(0), "하나"), paragraph(Block::checklist(1, true), "끝"),
                   paragraph(Block::checklist(0, false), "할 일"), paragraph(Block::bullet(0), ""),
                   paragraph(Block::literal(), "| a |")},
                  "### 제목\n> 인용\n- 하나\n  - [x] 끝\n- [ ] 할 일\n- \n| a |"},
        WriteCase{"NumbersGoOnOverEmptyLines",
                  {paragraph(Block::numbered(0), "a"), paragraph(body, ""),
                   paragraph(Block::numbered(0), "b")},
                  "1. a\n\n2. b"},
        WriteCase{"NumbersRestartAfterBody",
                  {paragraph(Block::numbered(0), "a"), paragraph(body, "x"),
                   paragraph(Block::numbered(0), "b")},
                  "1. a\nx\n1. b"},
        WriteCase{"DeeperLevelsRestart",
                  {paragraph(Block::numbered(0), "a"), paragraph(Block::numbered(1), "b"),
                   paragraph(Block::numbered(1), "c"), paragraph(Block::numbered(0), "d"),
                   paragraph(Block::numbered(1), "e")},
                  "1. a\n  1. b\n  2. c\n2. d\n  1. e"},
        WriteCase{"DeeperBulletKeepsNumbers",
                  {paragraph(Block::numbered(0), "a"), paragraph(Block::bullet(1), "x"),
                   paragraph(Block::numbered(0), "b")},
                  "1. a\n  - x\n2. b"},
        WriteCase{"SameDepthBulletRestarts",
                  {paragraph(Block::numbered(0), "a"), paragraph(Block::bullet(0), "x"),
                   paragraph(Block::numbered(0), "b")},
                  "1. a\n- x\n1. b"},
        WriteCase{"EmptyLastNumberedLineGetsTheNextNumber",
                  {paragraph(Block::numbered(0), "a"), paragraph(Block::numbered(0), "b"),
                   paragraph(Block::numbered(0), "")},
                  "1. a\n2. b\n3. "},
        WriteCase{"DeepestNumbered", {paragraph(Block::numbered(6), "x")}, "            1. x"},
        // A foreign token's depth is clamped, so the counters are never indexed past depth 6.
        WriteCase{"ForeignTokens",
                  {paragraph(Block::fromToken(u"ol99"), "x"), paragraph(Block::fromToken(u"ul-1"), "y")},
                  "            1. x\n- y"}),
    quorlin::test::CaseNames());

// Styles, code and line breaks inside a paragraph, where U+2028 stands for a line break. The style
// that lasts longer is opened first: in Nesting, strike covers "ab" and bold just "a", giving
// ~~**a**b~~. Markers cannot close after a blank or open before one, so blanks are moved outside
// them. In CodeBacktick the three backticks in the middle are the end of one span, the bare
// character, and the start of the next. ClosesBeforeBlankRuns ends in 2 + 3 = 5 blanks, all behind
// the closers.
INSTANTIATE_TEST_SUITE_P(
    Inline, RichMemoToMarkdownTest,
    ::testing::Values(
        WriteCase{"LineBreak", {paragraph(body, "a\u2028b")}, "a<br>b"},
        // A literal line break becomes a line end: "<br>" would read back as text.
        WriteCase{"LiteralLineBreak", {paragraph(Block::literal(), "a\u2028b")}, "a\nb"},
        WriteCase{"JoinsRunsOfOneStyle", {paragraph(body, {{"a", bold}, {" b", bold}})}, "**a b**"},
        WriteCase{"ClosesBeforeBlanks", {paragraph(body, {{"a ", bold}, {"c", plain}})}, "**a** c"},
        WriteCase{"OpensAfterBlanks", {paragraph(body, {{"a", plain}, {"  b", italic}})}, "a  *b*"},
        WriteCase{"KeepsOuterMarkerOpen", {paragraph(body, {{"a", italic}, {"b", bold | italic}})},
                  "*a**b***"},
        WriteCase{"Nesting",
                  {paragraph(body, {{"x ", plain}, {"a", strike | bold}, {"b", strike}, {" y", plain}})},
                  "x ~~**a**b~~ y"},
        WriteCase{"CodeWins", {paragraph(body, {{"x", bold | code}})}, "`x`"},
        WriteCase{"CodeClosesMarkers", {paragraph(body, {{"a", bold}, {"c", code}, {"b", bold}})},
                  "**a**`c`**b**"},
        WriteCase{"BlankBeforeCodeClosesMarkers",
                  {paragraph(body, {{"a ", bold}, {"c", code}})}, "**a** `c`"},
        // Backticks and line breaks of code are written between spans, escaped where needed.
        WriteCase{"CodeBacktick", {paragraph(body, {{"a`b", code}})}, "`a```b`"},
        WriteCase{"CodeBacktickBeforeText", {paragraph(body, {{"a`", code}, {"x`y", plain}})},
                  "`a`\\`x\\`y"},
        WriteCase{"CodeLineBreak", {paragraph(body, {{"a\u2028b", code}})}, "`a`<br>`b`"},
        WriteCase{"CodeOnlyBackticks", {paragraph(body, {{"``", code}})}, "``"},
        WriteCase{"StyledBlankOnly", {paragraph(body, {{"a", plain}, {" ", bold}, {"b", plain}})},
                  "a b"},
        // Markers kept open over blank-only runs close before the blanks, where they can close.
        WriteCase{"ClosesBeforeBlankRuns",
                  {paragraph(body, {{"가", strike | bold}, {"  ", plain}, {"   ", strike | bold}})},
                  "~~**가**~~     "},
        // A blank that a mark is joined to ends in the mark: a marker closes after it.
        WriteCase{"MarkedBlankBeforeCloser", {paragraph(body, {{"x ", plain}, {"a \u0301", italic}})},
                  "x *a \u0301*"},
        WriteCase{"RunsPastTheTextAreCut",
                  {RichMemoParagraph{body, QStringLiteral("ab"), {{1, RichMemoDocument::InlineBit::bold}, {9, {}}}}},
                  "**a**b"},
        WriteCase{"TextPastTheRunsIsPlain",
                  {RichMemoParagraph{body, QStringLiteral("abc"), {{1, RichMemoDocument::InlineBit::italic}}}},
                  "*a*bc"}),
    quorlin::test::CaseNames());

// Typed text that would be read as markup must come back as text. At the start of a body line the
// backslash goes before the marker, but for numbers before the delimiter, as in "1\. x"; "#tag"
// has no blank after the sign and stays as it is. List content follows its own prefix, so a
// further "- " there is harmless. A backslash at the end of the text stays single, but before a
// code span it is doubled, since it would otherwise escape the opening backtick.
INSTANTIATE_TEST_SUITE_P(
    Escapes, RichMemoToMarkdownTest,
    ::testing::Values(
        WriteCase{"TypedBullet", {paragraph(body, "- x")}, "\\- x"},
        WriteCase{"TypedNumber", {paragraph(body, "1. x")}, "1\\. x"},
        WriteCase{"TypedParenNumber", {paragraph(body, "  12) x")}, "  12\\) x"},
        WriteCase{"TypedHeading", {paragraph(body, "# x")}, "\\# x"},
        WriteCase{"TypedQuote", {paragraph(body, ">")}, "\\>"},
        WriteCase{"TypedTable", {paragraph(body, "|x")}, "\\|x"},
        WriteCase{"TypedMarkers", {paragraph(body, "*x*")}, "\\*x\\*"},
        WriteCase{"Tag", {paragraph(body, "#tag")}, "#tag"},
        WriteCase{"TypedFence", {paragraph(body, "```")}, "\\`\\`\\`"},
        WriteCase{"TypedTildeFence", {paragraph(body, "~~~ x")}, "\\~\\~\\~ x"},
        WriteCase{"TypedLineBreakTag", {paragraph(body, "<br>")}, "\\<br>"},
        WriteCase{"LoneBackslash", {paragraph(body, "끝\\")}, "끝\\"},
        WriteCase{"BackslashBeforeCode", {paragraph(body, {{"a\\", plain}, {"b", code}})},
                  "a\\\\`b`"},
        WriteCase{"HyphenNotAtStart", {paragraph(body, "a - b")}, "a - b"},
        WriteCase{"ListContentNeedsNoMarkerEscape", {paragraph(Block::bullet(0), "- x")}, "- - x"},
        // A bullet starting like a checkbox would reload as a checklist item.
        WriteCase{"BulletCheckbox", {paragraph(Block::bullet(0), "[x] 끝")}, "- \\[x] 끝"},
        WriteCase{"BulletEmptyCheckbox", {paragraph(Block::bullet(1), "[ ]")}, "  - \\[ ]"},
        WriteCase{"ChecklistCheckbox", {paragraph(Block::checklist(0, false), "[X] a")}, "- [ ] [X] a"},
        // A fence after an ideographic space still opens a fence when read.
        WriteCase{"FenceAfterWideSpace", {paragraph(body, "\u3000```")}, "\u3000\\`\\`\\`"},
        // A marker followed by a mark is still a marker to the reader, and is escaped like any.
        WriteCase{"MarkerBeforeMark", {paragraph(body, "*a*\u0301")}, "\\*a\\*\u0301"},
        // Escaping is all or nothing per paragraph.
        WriteCase{"EscapedBesideMarkedMarker", {paragraph(body, "*a* *\u0301")}, "\\*a\\* \\*\u0301"},
        // Bold followed directly by bold italic reads back otherwise: a known limit of the markers.
        WriteCase{"NoFormReadsBack", {paragraph(body, {{"a", bold}, {"b", bold | italic}})},
                  "**a*b***"}),
    quorlin::test::CaseNames());

TEST(RichMemoEscapeTest, EscapesEveryMarkupCharacter)
{
    EXPECT_EQ(RichMemoDocument::escapeInline(u"\\*_~`<#>\u2028가"), u"\\\\\\*\\_\\~\\`\\<#><br>가");
    EXPECT_EQ(RichMemoDocument::escapeInline(u"plain 글"), u"plain 글");
}

TEST(RichMemoEscapeTest, EscapesLeadingMarkersOfBodyOnly)
{
    // The indentation is kept and the backslash lands directly before the marker, not at the start
    // of the string.
    EXPECT_EQ(RichMemoDocument::escapeLeadingMarker(QStringLiteral("  - x"), Block::body()), u"  \\- x");
    EXPECT_EQ(RichMemoDocument::escapeLeadingMarker(QStringLiteral("3) x"), Block::body()), u"3\\) x");
    // A bullet's content comes after the written "- ", so its own hyphen does not start the line.
    EXPECT_EQ(RichMemoDocument::escapeLeadingMarker(QStringLiteral("- x"), Block::bullet(0)), u"- x");
    EXPECT_EQ(RichMemoDocument::escapeLeadingMarker(QStringLiteral("x - y"), Block::body()), u"x - y");
    EXPECT_EQ(RichMemoDocument::escapeLeadingMarker(QStringLiteral(""), Block::body()), u"");
}

// The first argument is the content without its block prefix, and the paragraph tells what reading
// it must give back: the same text, with the same styles apart from blanks at an edge.
TEST(RichMemoRoundTripsTest, TellsWhetherContentReadsBack)
{
    const RichMemoParagraph boldWord = paragraph(Block::body(), {{"a_", bold}, {" b", plain}});
    // The lone underscore has no partner, so it reads as text and needs no escape.
    EXPECT_TRUE(RichMemoDocument::roundTrips(QStringLiteral("**a_** b"), boldWord));
    // Single asterisks read as italic, so the text matches but the style does not.
    EXPECT_FALSE(RichMemoDocument::roundTrips(QStringLiteral("*a_* b"), boldWord));
    // Styled text is read even without a character that could form markup: the markers could
    // pair otherwise than they were written.
    EXPECT_FALSE(RichMemoDocument::roundTrips(QStringLiteral("*a* b"),
                                              paragraph(Block::body(), {{"a", bold}, {" b", plain}})));
    EXPECT_TRUE(RichMemoDocument::roundTrips(QStringLiteral("**a** b"),
                                             paragraph(Block::body(), {{"a", bold}, {" b", plain}})));
    // Here the blank would gain bold, being inside the markers. That counts as a difference,
    // unlike the lost style on the edge blank below.
    EXPECT_FALSE(RichMemoDocument::roundTrips(QStringLiteral("**a b**"),
                                              paragraph(Block::body(), {{"a", bold}, {" ", plain}, {"b", bold}})));
    // A blank may lose a style at the edge of a stretch, where no marker can close.
    EXPECT_TRUE(RichMemoDocument::roundTrips(QStringLiteral("**a** b"),
                                             paragraph(Block::body(), {{"a ", bold}, {"b", plain}})));
    // The same content fails as body and passes as bullet: at the start of a body line it would
    // turn into a list item.
    EXPECT_FALSE(RichMemoDocument::roundTrips(QStringLiteral("- x"), paragraph(Block::body(), "- x")));
    EXPECT_TRUE(RichMemoDocument::roundTrips(QStringLiteral("- x"), paragraph(Block::bullet(0), "- x")));
    EXPECT_TRUE(RichMemoDocument::roundTrips(QStringLiteral("a - b"), paragraph(Block::body(), "a - b")));
    // Unescaped, this reads as a line break, so the four typed characters would be lost.
    EXPECT_FALSE(RichMemoDocument::roundTrips(QStringLiteral("<br>"), paragraph(Block::body(), "<br>")));
}

// ---- The line cache ----

// Paragraphs "메모 " + bold "굵게<n>" for n = first, first + 1, ...
QList<RichMemoParagraph> distinctParagraphs(int count, int first = 0)
{
    QList<RichMemoParagraph> paragraphs;
    for (int n = first; n < first + count; ++n) {
        RichMemoParagraph p = paragraph(Block::body(), {{"메모 ", plain}});
        const QString bolded = QStringLiteral("굵게") + QString::number(n);
        p.text.append(bolded);
        // Runs are lengths laid end to end over the text, so this one must cover exactly the
        // appended characters. For n = 12 that is 2 + 2 = 4, following the plain run of "메모 ".
        p.runs.append({int(bolded.size()), RichMemoDocument::InlineBit::bold});
        paragraphs.append(p);
    }
    return paragraphs;
}

TEST(RichMemoLineCacheTest, StoresEachContentOnce)
{
    QList<RichMemoParagraph> paragraphs = distinctParagraphs(3);
    paragraphs.append(paragraph(Block::body(), ""));
    RichMemoDocument::LineCache cache;
    const QString first = RichMemoDocument::toMarkdown(paragraphs, &cache);
    // Four paragraphs give three entries, as the empty one is not stored.
    EXPECT_EQ(cache.lines.size(), 3);
    // The second pass finds its lines already stored: the text is the same and the count below
    // does not grow.
    EXPECT_EQ(RichMemoDocument::toMarkdown(paragraphs, &cache), first);
    EXPECT_EQ(cache.lines.size(), 3);
    EXPECT_EQ(first, RichMemoDocument::toMarkdown(paragraphs, nullptr));
}

// The same characters as body, bullet and literal, and with other runs, are different entries.
TEST(RichMemoLineCacheTest, KeysOnBlockAndRuns)
{
    const QList<RichMemoParagraph> paragraphs = {
        paragraph(Block::body(), "- *x*"), paragraph(Block::bullet(0), "- *x*"),
        paragraph(Block::literal(), "- *x*"),
        paragraph(Block::body(), {{"- ", plain}, {"*x*", italic}})};
    RichMemoDocument::LineCache cache;
    // Fills the cache; the result is dropped because the next call is the one checked. If two of
    // these paragraphs shared a key, that call would return the wrong line for one of them.
    RichMemoDocument::toMarkdown(paragraphs, &cache);
    EXPECT_EQ(RichMemoDocument::toMarkdown(paragraphs, &cache),
              u"\\- \\*x\\*\n- - \\*x\\*\n- *x*\n\\- *\\*x\\**");
    EXPECT_EQ(cache.lines.size(), 4);
}

TEST(RichMemoLineCacheTest, EmptiesBeforeStoringPastTheLimit)
{
    RichMemoDocument::LineCache cache;
    // Storing the 4001st line still keeps the 4000 before it, so the whole list fits.
    const QList<RichMemoParagraph> many = distinctParagraphs(4001);
    const QString written = RichMemoDocument::toMarkdown(many, &cache);
    EXPECT_EQ(cache.lines.size(), 4001);
    // Writing the same list again adds nothing new, and so does not empty the cache although it is
    // full.
    EXPECT_EQ(RichMemoDocument::toMarkdown(many, &cache), written);
    EXPECT_EQ(cache.lines.size(), 4001);

    // Number 5000 lies outside the 0 to 4000 used above, so this content is certain to be missing
    // from the cache and has to be stored.
    const QList<RichMemoParagraph> next = distinctParagraphs(1, 5000);
    EXPECT_EQ(RichMemoDocument::toMarkdown(next, &cache), u"메모 **굵게5000**");
    // The old entries go all at once rather than one by one, which leaves just the new line.
    EXPECT_EQ(cache.lines.size(), 1);
}

} // namespace
} // namespace quorlin::markdown
