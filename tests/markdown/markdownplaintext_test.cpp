#include "markdown/markdownplaintext.h"

#include <gtest/gtest.h>

namespace quorlin::markdown {
namespace {

struct PlainCase {
    const char *markdown;
    const char *plain;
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
        PlainCase{"## Title", "Title"},
        PlainCase{"####### seven", "####### seven"},
        PlainCase{"- [x] done\n* [ ] open\n- item", "☑ done\n☐ open\n• item"},
        PlainCase{"+ item\n1. item", "+ item\n1. item"},
        PlainCase{"a\n  - nested", "a\n• nested"},
        PlainCase{"see [the docs](x)", "see the docs"},
        PlainCase{"![diagram](a.png)", "!diagram"},
        PlainCase{"**bold** text __under__", "bold text under"},
        PlainCase{"*it* ~~gone~~ > quote <b>html</b>", "*it* ~~gone~~ > quote <b>html</b>"},
        PlainCase{"```py\n  def f(**kw):\n    return `x`\n```\nafter",
                  "def f(**kw):\n    return `x`\nafter"},
        PlainCase{"a\n---\n- - -\nb", "a\n\n• - -\nb"},
        PlainCase{"| **Name** | `Kind` |\n|:---|---:|\n| a | b__c |",
                  "Name\tKind\na\tb__c"},
        PlainCase{"\n\n  text  \n\n", "text"},
        PlainCase{"a\r\n---\r\nb", "a\r\n---\r\nb"},
        // Inline code keeps its content: identifiers and markup inside it survive.
        PlainCase{"call `__init__` and `**kw` then **go**", "call __init__ and **kw then go"},
        PlainCase{"see `[x](y)` or [x](y)", "see [x](y) or x"},
        PlainCase{"an unclosed ` tick", "an unclosed  tick"},
        PlainCase{"", ""}));

} // namespace
} // namespace quorlin::markdown
