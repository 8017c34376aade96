/*
 * Checks four helpers that work on Markdown text: the one-line preview, the unescaping of text,
 * the replacement of a title heading and the test for a checkbox toggle. Three of them run from
 * tables: a case struct holds UTF-8 literals, a parameterised test turns them into QString and
 * calls the helper, and CaseNames names the cases. The cases share no state, so one can run alone.
 */
#include "markdown/markdowntext.h"

#include "support/casenames.h"

#include <gtest/gtest.h>

namespace quorlin::markdown {
namespace {

struct PreviewCase {
    const char *name;
    const char *text;
    // Counts whole characters as a reader sees them, not UTF-16 units, and leaves out the
    // ellipsis: limit 3 on four syllables gives three of them plus the ellipsis.
    int limit;
    bool clean;
    const char *expected;
    // GoogleTest finds this by argument-dependent lookup and prints the case name where it would
    // otherwise dump the bytes of the struct.
    friend void PrintTo(const PreviewCase &c, std::ostream *out) { *out << c.name; }
};

class FirstLinePreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(FirstLinePreviewTest, GivesTheFirstNonBlankLineCleanedAndCut)
{
    const PreviewCase &c = GetParam();
    EXPECT_EQ(firstLinePreview(QString::fromUtf8(c.text), c.limit, c.clean),
              QString::fromUtf8(c.expected))
        << c.text;
}

// A line of millions of characters is cut before it is cleaned (the palette and the lists
// preview every memo); what shows is the same as for a short line.
TEST(FirstLinePreviewOfLongTextTest, ShowsTheStartOfAHugeLineAndSkipsLongBlanks)
{
    // The limit applies to the text without its markers: two syllables, a space and seven of the
    // filler make 10, then comes the ellipsis.
    const QString hugeLine = QStringLiteral("**굵게** ") + QString(3'000'000, QChar(u'가'));
    EXPECT_EQ(firstLinePreview(hugeLine + QStringLiteral("\n둘째 줄"), 10, true),
              QStringLiteral("굵게 가가가가가가가") + QChar(0x2026));
    // The 5000 blanks stand on the same line as the text and far exceed the limit, so a cut at the
    // raw start of the line would hold blanks only.
    EXPECT_EQ(firstLinePreview(QString(5000, QLatin1Char(' ')) + QStringLiteral("첫 줄"), 10, true),
              QStringLiteral("첫 줄"));
}

// CR LF, U+2028 and form feed each end a line, so the second case passes two blank lines before
// its text, which is trimmed even though clean is false. The form feed literal is split because a
// hex escape takes in the hex digits after it, and "feed" is made of nothing else.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstLinePreviewTest,
    ::testing::Values(
        PreviewCase{"HeadingOnSecondLine", "\n# Weekly plan", 40, true, "Weekly plan"},
        PreviewCase{"BlankFirstLineAndLineSeparator", "  \t \r\n\u2028  second line  ",
                    40, false, "second line"},
        PreviewCase{"FormFeedEndsTheLine", "\v\fform\x0c" "feed", 40, false, "form"},
        PreviewCase{"Escapes", "Price \\$5 \\q", 40, true, "Price $5 \\q"},
        PreviewCase{"RawWhenNotCleaned", "**Plan** - Editor", 40, false, "**Plan** - Editor"},
        PreviewCase{"CleanedMarkers", "**Plan** - Editor", 40, true, "Plan - Editor"},
        // A line of markers only keeps them rather than becoming empty.
        PreviewCase{"MarkersOnlyKept", ">", 40, true, ">"},
        PreviewCase{"FenceLine", "```js\ncode", 40, true, "```js"},
        PreviewCase{"LongLineCut", "123456789012345678901234567890123456789012345", 40, true,
                    "1234567890123456789012345678901234567890…"},
        PreviewCase{"ExactLengthKept", "1234567890123456789012345678901234567890", 40, true,
                    "1234567890123456789012345678901234567890"},
        // Hangul syllables and a family emoji count as one character each.
        PreviewCase{"HangulCut", "가나다라", 3, false, "가나다…"},
        PreviewCase{"FamilyEmojiIsOneCharacter", "👨‍👩‍👧👨‍👩‍👧", 1, false, "👨‍👩‍👧…"},
        // Flags pair their indicators from the start of their own run, not of the text.
        PreviewCase{"FlagsPairFromTheirRun", "👦🇰🇷🇰🇷", 2, false, "👦🇰🇷…"},
        PreviewCase{"BlankIsEmpty", "   ", 40, true, ""}),
    quorlin::test::CaseNames());

struct UnescapeCase {
    const char *name;
    const char *text;
    const char *expected;
    friend void PrintTo(const UnescapeCase &c, std::ostream *out) { *out << c.name; }
};

class UnescapeTest : public ::testing::TestWithParam<UnescapeCase> {};

TEST_P(UnescapeTest, ResolvesPunctuationEscapesAndLineBreakTags)
{
    const UnescapeCase &c = GetParam();
    EXPECT_EQ(unescapeMarkdownText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
        << c.text;
}

// A backslash stays when a letter, a Hangul syllable or the end of the text follows it. The six
// escapes give six characters, the last from an escaped backslash. The tag forms accepted here are
// fewer than those RichMemoDocument::parseInline reads.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnescapeTest,
    ::testing::Values(UnescapeCase{"LineBreakTag", "line<br>break", "line break"},
                      UnescapeCase{"UpperCaseTagKept", "<BR>", "<BR>"},
                      UnescapeCase{"SelfClosingTagKept", "<br/>", "<br/>"},
                      UnescapeCase{"PunctuationEscapes", "\\*\\_\\#\\~\\`\\\\", "*_#~`\\"},
                      UnescapeCase{"OtherBackslashesKept", "\\q \\가 \\", "\\q \\가 \\"},
                      UnescapeCase{"Plain", "plain", "plain"}),
    quorlin::test::CaseNames());

TEST(ReplaceTitleHeadingTest, ReplacesOnlyALeadingFirstLevelHeading)
{
    // Blank lines before the heading stay as they are, while the heading's own indent is dropped.
    EXPECT_EQ(replaceTitleHeading(QStringLiteral("\n  \n  # Old\nbody"), QStringLiteral("새 제목")),
              QStringLiteral("\n  \n# 새 제목\nbody"));
    // Each refusal breaks one condition: the level is two, text comes before the heading, no space
    // follows the hash, or there are only blanks.
    EXPECT_FALSE(replaceTitleHeading(QStringLiteral("\n## Old\nbody"), QStringLiteral("x")));
    EXPECT_FALSE(replaceTitleHeading(QStringLiteral("text\n# Old"), QStringLiteral("x")));
    EXPECT_FALSE(replaceTitleHeading(QStringLiteral("#Old"), QStringLiteral("x")));
    EXPECT_FALSE(replaceTitleHeading(QStringLiteral(" \n\t"), QStringLiteral("x")));
}

struct CheckboxCase {
    const char *name;
    const char *current;
    const char *changed;
    bool expected;
    friend void PrintTo(const CheckboxCase &c, std::ostream *out) { *out << c.name; }
};

class CheckboxOnlyChangeTest : public ::testing::TestWithParam<CheckboxCase> {};

TEST_P(CheckboxOnlyChangeTest, TellsAToggleFromAnEdit)
{
    const CheckboxCase &c = GetParam();
    EXPECT_EQ(isCheckboxOnlyChange(QString::fromUtf8(c.current), QString::fromUtf8(c.changed)),
              c.expected)
        << c.current << " -> " << c.changed;
}

// The texts must agree in all but the marks inside the brackets, and at least one mark must
// differ, so equal texts give false, empty ones too. Several boxes may change at once, and X and x
// both count as checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckboxOnlyChangeTest,
    ::testing::Values(CheckboxCase{"OneToggled", "# T\n- [ ] a\n- [ ] b",
                                   "# T\n- [x] a\n- [ ] b", true},
                      CheckboxCase{"UpperAndLowerXUnchecked", "- [X] a\n- [x] b",
                                   "- [ ] a\n- [ ] b", true},
                      CheckboxCase{"Unchanged", "- [ ] a", "- [ ] a", false},
                      CheckboxCase{"LineEndAdded", "- [ ] a", "- [x] a\n", false},
                      CheckboxCase{"TextEditedToo", "- [ ] a", "- [x] b", false},
                      CheckboxCase{"CheckboxAdded", "- a", "- [x] a", false},
                      CheckboxCase{"Empty", "", "", false}),
    quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::markdown
