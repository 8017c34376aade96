#include "markdown/markdownsyntax.h"

#include <gtest/gtest.h>

namespace quorlin::markdown {
namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(MarkdownSyntaxTest, RecognisesHeadingsByTheirSignsAndOneSpace)
{
    struct Case {
        const char *line;
        int level; // 0: no heading
        const char *text;
    };
    for (const Case &c : {Case{"# Title", 1, "Title"}, Case{"   ## Indented", 2, "Indented"},
                          Case{"###### six", 6, "six"}, Case{"####### seven", 0, ""},
                          Case{"#letter", 0, ""}, Case{"#\ttab", 0, ""}, Case{"##", 0, ""},
                          Case{"#  two spaces", 1, " two spaces"}, Case{"", 0, ""},
                          Case{"# title\r", 1, "title\r"}}) {
        SCOPED_TRACE(c.line);
        const auto found = heading(u8(c.line));
        ASSERT_EQ(found.has_value(), c.level > 0);
        if (found) {
            EXPECT_EQ(found->level, c.level);
            EXPECT_EQ(found->text, u8(c.text));
        }
    }
}

TEST(MarkdownSyntaxTest, NumbersAnItemOnlyWithDigitsADotAndASpace)
{
    struct Case {
        const char *line;
        bool item;
        qint64 number;
        const char *text;
    };
    for (const Case &c : {Case{"1. first", true, 1, "first"}, Case{"  007. lead", true, 7, "lead"},
                          Case{"12.  two", true, 12, " two"}, Case{"1) paren", false, 0, ""},
                          Case{"1.no space", false, 0, ""}, Case{". dot", false, 0, ""},
                          Case{"1a. mixed", false, 0, ""}, Case{"1.", false, 0, ""},
                          // Other numerals and numbers too large number the item as 1.
                          Case{"٣. arabic", true, 1, "arabic"}, Case{"Ⅳ. roman", true, 1, "roman"},
                          Case{"99999999999999999999. big", true, 1, "big"}}) {
        SCOPED_TRACE(c.line);
        const auto found = numberedItem(u8(c.line));
        ASSERT_EQ(found.has_value(), c.item);
        if (found) {
            EXPECT_EQ(found->number, c.number);
            EXPECT_EQ(found->text, u8(c.text));
        }
    }
}

TEST(MarkdownSyntaxTest, CountsTheNestingLevelFromLeadingSpacesAndTabs)
{
    EXPECT_EQ(indentLevel(u"- a"), 0);
    EXPECT_EQ(indentLevel(u" - a"), 0);
    EXPECT_EQ(indentLevel(u"  - a"), 1);
    EXPECT_EQ(indentLevel(u"    - a"), 2);
    EXPECT_EQ(indentLevel(u"\t- a"), 2);
    EXPECT_EQ(indentLevel(u"\t  - a"), 3);
    EXPECT_EQ(indentLevel(u"  x  "), 1);
}

TEST(MarkdownSyntaxTest, SplitsTableRowsAndKnowsSeparatorRows)
{
    EXPECT_EQ(tableCells(u" | a | b | "), (QStringList{"a", "b"}));
    EXPECT_EQ(tableCells(u"a|b"), (QStringList{"a", "b"}));
    EXPECT_EQ(tableCells(u"|a||b|"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(tableCells(u"| a \\| b |"), (QStringList{"a \\", "b"}));
    EXPECT_EQ(tableCells(u"|"), (QStringList{""}));

    for (const char *separator : {"---", "|---|---|", "| :-- | --: |", ":-:|-"})
        EXPECT_TRUE(isTableSeparator(u8(separator))) << separator;
    for (const char *other : {"", "|", "| --- | |", "| :: |", "| -- x |", "a|b"})
        EXPECT_FALSE(isTableSeparator(u8(other))) << other;
}

TEST(MarkdownSyntaxTest, TogglesOnlyTheBoxRightAfterTheMarker)
{
    struct Case {
        const char *text;
        int line;
        const char *expected; // nullptr: no result
    };
    for (const Case &c : {
             Case{"- [ ] buy milk", 0, "- [x] buy milk"},
             Case{"- [x] done", 0, "- [ ] done"},
             Case{"* [X] caps", 0, "* [ ] caps"},
             Case{"+ [ ] plus", 0, "+ [x] plus"},
             Case{"  3. [ ] numbered", 0, "  3. [x] numbered"},
             Case{"> [ ] quoted", 0, "> [x] quoted"},
             Case{">  - [x] quoted bullet", 0, ">  - [ ] quoted bullet"},
             Case{"> 2. [ ] quoted number", 0, "> 2. [x] quoted number"},
             // The item's own box, not a later one in its text.
             Case{"- [x] see [ ] x", 0, "- [ ] see [ ] x"},
             Case{"- [ ] see [x] x", 0, "- [x] see [x] x"},
             // Other lines, blank lines and the final line feed stay as they were.
             Case{"# Plan\n\n- [ ] a\r\n- [ ] b\n", 2, "# Plan\n\n- [x] a\r\n- [ ] b\n"},
             Case{"# Plan\n\n- [ ] a\n- [ ] b\n", 3, "# Plan\n\n- [ ] a\n- [x] b\n"},
             // No box right after a marker: nothing to toggle.
             Case{"- see [ ] later", 0, nullptr},
             Case{"plain [ ] text", 0, nullptr},
             Case{"-  [ ] two spaces", 0, nullptr},
             Case{"- [ ]", 0, nullptr},
             Case{"1) [ ] paren", 0, nullptr},
             // Lines out of range.
             Case{"- [ ] a", -1, nullptr},
             Case{"- [ ] a", 1, nullptr},
             Case{"", 0, nullptr},
         }) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.line));
        const auto toggled = toggleCheckbox(c.line, u8(c.text));
        ASSERT_EQ(toggled.has_value(), c.expected != nullptr);
        if (toggled) {
            EXPECT_EQ(*toggled, u8(c.expected));
        }
    }
}

TEST(MarkdownSyntaxTest, ParsesLinkBodiesAndLineBreakTags)
{
    const auto link = parseLink(u"[the docs]( https://x.test/a ) rest");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->label, "the docs");
    EXPECT_EQ(link->address, "https://x.test/a");
    EXPECT_EQ(link->end, 30);

    const auto empty = parseLink(u"[]()");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->label.isEmpty());
    EXPECT_TRUE(empty->address.isEmpty());
    EXPECT_EQ(empty->end, 4);
    // A parenthesis in the address ends it early.
    EXPECT_EQ(parseLink(u"[a](b(c)d)")->address, "b(c");
    for (const char16_t *broken : {u"[a] (b)", u"[a(b)", u"[a](b", u"a](b)", u"["})
        EXPECT_FALSE(parseLink(broken));

    struct Case {
        const char16_t *text;
        qsizetype length; // 0: no tag
    };
    for (const Case &c : {Case{u"<br>x", 4}, Case{u"<BR>", 4}, Case{u"<bR  />", 7},
                          Case{u"<br/>", 5}, Case{u"<br / >", 0}, Case{u"<b>", 0},
                          Case{u"<br", 0}, Case{u"< br>", 0}}) {
        const auto tag = lineBreakTag(c.text);
        EXPECT_EQ(tag.value_or(0), c.length) << QString::fromUtf16(c.text).toStdString();
    }
}

} // namespace
} // namespace quorlin::markdown
