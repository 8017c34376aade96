#include "markdown/markdowntext.h"

#include <gtest/gtest.h>

namespace quorlin::markdown {
namespace {

struct PreviewCase {
    const char *text;
    int limit;
    bool clean;
    const char *expected;
};

class FirstLinePreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(FirstLinePreviewTest, GivesTheFirstNonBlankLineCleanedAndCut)
{
    const PreviewCase &c = GetParam();
    EXPECT_EQ(firstLinePreview(QString::fromUtf8(c.text), c.limit, c.clean),
              QString::fromUtf8(c.expected))
        << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstLinePreviewTest,
    ::testing::Values(
        PreviewCase{"\n# Weekly plan", 40, true, "Weekly plan"},
        PreviewCase{"  \t \r\n\u2028  second line  ", 40, false, "second line"},
        PreviewCase{"\v\fform\x0c" "feed", 40, false, "form"},
        PreviewCase{"Price \\$5 \\q", 40, true, "Price $5 \\q"},
        PreviewCase{"**Plan** - Editor", 40, false, "**Plan** - Editor"},
        PreviewCase{"**Plan** - Editor", 40, true, "Plan - Editor"},
        // A line of markers only keeps them rather than becoming empty.
        PreviewCase{">", 40, true, ">"},
        PreviewCase{"```js\ncode", 40, true, "```js"},
        PreviewCase{"123456789012345678901234567890123456789012345", 40, true,
                    "1234567890123456789012345678901234567890…"},
        PreviewCase{"1234567890123456789012345678901234567890", 40, true,
                    "1234567890123456789012345678901234567890"},
        // Hangul syllables and a family emoji count as one character each.
        PreviewCase{"가나다라", 3, false, "가나다…"},
        PreviewCase{"👨‍👩‍👧👨‍👩‍👧", 1, false, "👨‍👩‍👧…"},
        // Flags pair their indicators from the start of their own run, not of the text.
        PreviewCase{"👦🇰🇷🇰🇷", 2, false, "👦🇰🇷…"},
        PreviewCase{"   ", 40, true, ""}));

struct UnescapeCase {
    const char *text;
    const char *expected;
};

class UnescapeTest : public ::testing::TestWithParam<UnescapeCase> {};

TEST_P(UnescapeTest, ResolvesPunctuationEscapesAndLineBreakTags)
{
    const UnescapeCase &c = GetParam();
    EXPECT_EQ(unescapeMarkdownText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
        << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, UnescapeTest,
                         ::testing::Values(UnescapeCase{"line<br>break", "line break"},
                                           UnescapeCase{"<BR>", "<BR>"},
                                           UnescapeCase{"<br/>", "<br/>"},
                                           UnescapeCase{"\\*\\_\\#\\~\\`\\\\", "*_#~`\\"},
                                           UnescapeCase{"\\q \\가 \\", "\\q \\가 \\"},
                                           UnescapeCase{"plain", "plain"}));

TEST(ReplaceTitleHeadingTest, ReplacesOnlyALeadingFirstLevelHeading)
{
    EXPECT_EQ(replaceTitleHeading(QStringLiteral("\n  \n  # Old\nbody"), QStringLiteral("새 제목")),
              QStringLiteral("\n  \n# 새 제목\nbody"));
    EXPECT_FALSE(replaceTitleHeading(QStringLiteral("\n## Old\nbody"), QStringLiteral("x")));
    EXPECT_FALSE(replaceTitleHeading(QStringLiteral("text\n# Old"), QStringLiteral("x")));
    EXPECT_FALSE(replaceTitleHeading(QStringLiteral("#Old"), QStringLiteral("x")));
    EXPECT_FALSE(replaceTitleHeading(QStringLiteral(" \n\t"), QStringLiteral("x")));
}

struct CheckboxCase {
    const char *current;
    const char *changed;
    bool expected;
};

class CheckboxOnlyChangeTest : public ::testing::TestWithParam<CheckboxCase> {};

TEST_P(CheckboxOnlyChangeTest, TellsAToggleFromAnEdit)
{
    const CheckboxCase &c = GetParam();
    EXPECT_EQ(isCheckboxOnlyChange(QString::fromUtf8(c.current), QString::fromUtf8(c.changed)),
              c.expected)
        << c.current << " -> " << c.changed;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckboxOnlyChangeTest,
    ::testing::Values(CheckboxCase{"# T\n- [ ] a\n- [ ] b", "# T\n- [x] a\n- [ ] b", true},
                      CheckboxCase{"- [X] a\n- [x] b", "- [ ] a\n- [ ] b", true},
                      CheckboxCase{"- [ ] a", "- [ ] a", false},
                      CheckboxCase{"- [ ] a", "- [x] a\n", false},
                      CheckboxCase{"- [ ] a", "- [x] b", false},
                      CheckboxCase{"- a", "- [x] a", false},
                      CheckboxCase{"", "", false}));

} // namespace
} // namespace quorlin::markdown
