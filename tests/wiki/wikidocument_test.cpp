#include "wiki/wikidocument.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quorlin::wiki {

void PrintTo(const WikiDocument::Section &section, std::ostream *out)
{
    *out << section.number << " \"" << section.title.toStdString() << "\" \""
         << section.body.toStdString() << '"';
}

} // namespace quorlin::wiki

using quorlin::wiki::WikiDocument;
using Section = WikiDocument::Section;

namespace {

using quorlin::test::q;

} // namespace

TEST(WikiDocument, ParsesLeadAndNumberedSections)
{
    const struct {
        const char *name;
        QString markdown;
        QString lead;
        QList<Section> sections;
    } cases[] = {
        {"empty text", QString(), QString(), {}},
        {"title line only", q("# 제목"), QString(), {}},
        {"only the first title line is dropped", q("# 제목\n본문\n# 또 제목"),
         q("본문\n# 또 제목"), {}},
        {"a title line after the lead is still the first", q("앞\n  # 제목\n뒤"), q("앞\n뒤"), {}},
        {"synthesised page",
         q("# 제목\n\n요약 문단.\n\n## 배경\n\n첫째.\n\n## 정리 \n둘째\n\n## 구성 메모\n- 메모 1"),
         q("요약 문단."),
         {{1, q("배경"), q("첫째.")}, {2, q("정리"), q("둘째")}}},
        {"member list dropped without taking a number",
         q("## 구성 메모\n- 메모\n## 다음\n본문"), QString(), {{1, q("다음"), q("본문")}}},
        {"member list with a trailing blank is dropped too", q("## 구성 메모 \t\n- 메모"),
         QString(), {}},
        {"구성메모 without its space is an ordinary section", q("## 구성메모\n- 메모"), QString(),
         {{1, q("구성메모"), q("- 메모")}}},
        {"same title twice stays two sections", q("## 가\n1\n## 가\n2"), QString(),
         {{1, q("가"), q("1")}, {2, q("가"), q("2")}}},
        {"empty heading title; empty body counts", q("## \n## 끝"), QString(),
         {{1, QString(), QString()}, {2, q("끝"), QString()}}},
        {"indented heading opens a section", q("\t ## 들여쓴\n본문"), QString(),
         {{1, q("들여쓴"), q("본문")}}},
        {"deeper headings and ## without space stay text", q("## 가\n### 소제목\n##붙음"), QString(),
         {{1, q("가"), q("### 소제목\n##붙음")}}},
        {"heading inside a fence is text; ~~~ closes ```",
         q("## 가\n```\n## 안\n~~~\n## 나\n끝"), QString(),
         {{1, q("가"), q("```\n## 안\n~~~")}, {2, q("나"), q("끝")}}},
        {"title line inside a fence is kept; the next one outside is dropped",
         q("```\n# 코드\n```\n# 제목\n본문"), q("```\n# 코드\n```\n본문"), {}},
        {"unclosed fence keeps the rest in the open section", q("## 가\n~~~\n## 나\n# 제목"),
         QString(), {{1, q("가"), q("~~~\n## 나\n# 제목")}}},
        {"unclosed fence in the lead", q("앞\n```\n## 나"), q("앞\n```\n## 나"), {}},
        // Text typed by hand below the last section of a synthesised page lands under "구성 메모";
        // it was saved but never shown. Only the list right after that heading is dropped.
        {"after a blank line, into the last section",
         q("# 제목\n## 가\n본문\n\n## 구성 메모\n- 메모 (2024-05-01)\n\n직접 쓴 줄"), QString(),
         {{1, q("가"), q("본문\n\n직접 쓴 줄")}}},
        {"right after the list, still its own paragraph", q("## 가\n본문\n## 구성 메모\n- 메모\n직접\r\n둘째"),
         QString(), {{1, q("가"), q("본문\n\n직접\n둘째")}}},
        {"into the lead when no section came before", q("앞\n## 구성 메모\n- 메모\n뒤"), q("앞\n\n뒤"), {}},
        {"alone, it is the lead", q("# 제목\n## 구성 메모\n- 메모\n뒤"), q("뒤"), {}},
        {"between the list and the next section", q("## 가\n1\n## 구성 메모\n- 메모\n뒤\n## 나\n2"),
         QString(), {{1, q("가"), q("1\n\n뒤")}, {2, q("나"), q("2")}}},
        {"bullets after the text are the user's", q("## 가\n1\n## 구성 메모\n- 메모\n뒤\n- 내 목록"),
         QString(), {{1, q("가"), q("1\n\n뒤\n- 내 목록")}}},
        {"every bullet shape and a bare marker are the list", q("## 가\n1\n## 구성 메모\n* a\n+ b\n*\n  - c\n"),
         QString(), {{1, q("가"), q("1")}}},
        {"a marker without its space is text", q("## 구성 메모\n-x"), q("-x"), {}},
        {"a fence after the list is shown", q("## 구성 메모\n- a\n```\n## 안\n```"), q("```\n## 안\n```"), {}},
    };
    for (const auto &c : cases) {
        const WikiDocument document = WikiDocument::parse(c.markdown);
        EXPECT_EQ(document.lead, c.lead) << c.name;
        EXPECT_EQ(document.sections, c.sections) << c.name;
    }
}

// A page edited with an editor that writes CRLF kept "\r" in its titles and bodies, and its
// "구성 메모\r" member list became a numbered section.
TEST(WikiDocument, CrlfPageGivesCleanTitlesAndStillDropsTheMemberList)
{
    const WikiDocument document = WikiDocument::parse(
        q("# 제목\r\n앞\r\n## 배경\r\n본문\r\n둘째 줄\r\n## 구성 메모\r\n- 메모\r\n"));
    EXPECT_EQ(document.lead, q("앞"));
    EXPECT_EQ(document.sections, (QList<Section>{{1, q("배경"), q("본문\n둘째 줄")}}));

    // Only one carriage return per line goes.
    EXPECT_EQ(WikiDocument::parse(q("## 가\r\r\n본문")).sections,
              (QList<Section>{{1, q("가\r"), q("본문")}}));
}

TEST(WikiDocument, ReadingTimeCountsVisibleCharactersWithoutSpaces)
{
    const QString syllable = q("가");
    const struct {
        const char *name;
        QString markdown;
        std::optional<int> minutes;
    } cases[] = {
        {"empty", QString(), std::nullopt},
        {"200", syllable.repeated(200), std::nullopt},
        {"201", syllable.repeated(201), 1},
        {"499", syllable.repeated(499), 1},
        {"500", syllable.repeated(500), 1},
        {"999", syllable.repeated(999), 1},
        {"1000", syllable.repeated(1000), 2},
        {"1500", syllable.repeated(1500), 3},
        {"spaces do not count", q("가 ").repeated(200), std::nullopt},
        {"line breaks count", q("가\n").repeated(100) + syllable, 1},
        {"tabs count", q("가\t").repeated(100) + syllable, 1},
        // Decomposed jamo and an emoji family are one character each.
        {"grapheme clusters", q("\u1100\u1161").repeated(201), 1},
        {"emoji sequences", q("👨‍👩‍👧").repeated(200), std::nullopt},
        // Plain text drops heading signs; the title line and the member list still count:
        // 100 + line break + "구성메모" + line break + 100.
        {"title line and member list count",
         q("# ") + syllable.repeated(100) + q("\n## 구성 메모\n") + syllable.repeated(100), 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WikiDocument::readingMinutesOf(c.markdown), c.minutes) << c.name;
        EXPECT_EQ(WikiDocument::parse(c.markdown).readingMinutes, c.minutes) << c.name;
    }
}

TEST(WikiDocument, SectionsMarkdownNumbersHeadingsWithTwoDigits)
{
    EXPECT_EQ(WikiDocument::sectionsMarkdown({}), QString());
    EXPECT_EQ(WikiDocument::sectionsMarkdown({{1, q("배경"), q("본문")}}), q("## 01  배경\n\n본문"));
    EXPECT_EQ(WikiDocument::sectionsMarkdown(
                  {{9, q("가"), q("a")}, {10, QString(), QString()}, {123, q("%1 나"), q("c")}}),
              q("## 09  가\n\na\n\n## 10  \n\n\n\n## 123  %1 나\n\nc"));

    // The parsed sections render with the numbers the parser gave them.
    const WikiDocument document = WikiDocument::parse(q("## 구성 메모\n-\n## 첫\n하나\n## 둘\n둘"));
    EXPECT_EQ(WikiDocument::sectionsMarkdown(document.sections),
              q("## 01  첫\n\n하나\n\n## 02  둘\n\n둘"));
}
