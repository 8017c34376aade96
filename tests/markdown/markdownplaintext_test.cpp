#include "markdown/markdownplaintext.h"

#include "support/casenames.h"

#include <gtest/gtest.h>

namespace quorlin::markdown {
namespace {

struct PlainCase {
    const char *name;
    const char *markdown;
    const char *plain;
    friend void PrintTo(const PlainCase &c, std::ostream *out) { *out << c.name; }
};

class MarkdownPlainTextTest : public ::testing::TestWithParam<PlainCase> {};

TEST_P(MarkdownPlainTextTest, GivesReadableText)
{
    const PlainCase &c = GetParam();
    EXPECT_EQ(markdownPlainText(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.plain))
        << c.markdown;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownPlainTextTest,
    ::testing::Values(
        PlainCase{"Heading", "## Title", "Title"},
        PlainCase{"SevenHashesAreText", "####### seven", "####### seven"},
        PlainCase{"ChecklistAndBullets", "- [x] done\n* [ ] open\n- item",
                  "☑ done\n☐ open\n• item"},
        PlainCase{"PlusAndNumbersKept", "+ item\n1. item", "+ item\n1. item"},
        PlainCase{"NestedBullet", "a\n  - nested", "a\n• nested"},
        PlainCase{"LinkText", "see [the docs](x)", "see the docs"},
        PlainCase{"ImageAltText", "![diagram](a.png)", "!diagram"},
        PlainCase{"BoldBothForms", "**bold** text __under__", "bold text under"},
        PlainCase{"ItalicStrikeQuoteAndHtmlKept", "*it* ~~gone~~ > quote <b>html</b>",
                  "*it* ~~gone~~ > quote <b>html</b>"},
        PlainCase{"FencedCode", "```py\n  def f(**kw):\n    return `x`\n```\nafter",
                  "def f(**kw):\n    return `x`\nafter"},
        PlainCase{"ThematicBreak", "a\n---\n- - -\nb", "a\n\n• - -\nb"},
        PlainCase{"Table", "| **Name** | `Kind` |\n|:---|---:|\n| a | b__c |",
                  "Name\tKind\na\tb__c"},
        PlainCase{"BlankLinesTrimmed", "\n\n  text  \n\n", "text"},
        PlainCase{"CarriageReturnLinesKept", "a\r\n---\r\nb", "a\r\n---\r\nb"},
        // Inline code keeps its content: identifiers and markup inside it survive.
        PlainCase{"InlineCodeKeepsMarkup", "call `__init__` and `**kw` then **go**",
                  "call __init__ and **kw then go"},
        PlainCase{"InlineCodeKeepsLink", "see `[x](y)` or [x](y)", "see [x](y) or x"},
        PlainCase{"UnclosedBacktickDropped", "an unclosed ` tick", "an unclosed  tick"},
        PlainCase{"Empty", "", ""}),
    quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::markdown
