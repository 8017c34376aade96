#include "wiki/wikidocument.h"
#include "storage/wikifixture.h"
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
         q("# 제목\n\n요약 문단.\n\n## 배경\n\n첫째.\n\n## 정리 \n둘째\n\n## 구성 메모\n- 메모 1 (2024-05-01)"),
         q("요약 문단."),
         {{1, q("배경"), q("첫째.")}, {2, q("정리"), q("둘째")}}},
        {"member list dropped without taking a number",
         q("## 구성 메모\n- 메모 (2024-05-01)\n## 다음\n본문"), QString(), {{1, q("다음"), q("본문")}}},
        {"member list with a trailing blank is dropped too", q("## 구성 메모 \t\n- 메모 (2024-05-01)"),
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
        {"right after the list, still its own paragraph", q("## 가\n본문\n## 구성 메모\n- 메모 (2024-05-01)\n직접\r\n둘째"),
         QString(), {{1, q("가"), q("본문\n\n직접\n둘째")}}},
        {"into the lead when no section came before", q("앞\n## 구성 메모\n- 메모 (2024-05-01)\n뒤"), q("앞\n\n뒤"), {}},
        {"alone, it is the lead", q("# 제목\n## 구성 메모\n- 메모 (2024-05-01)\n뒤"), q("뒤"), {}},
        {"between the list and the next section", q("## 가\n1\n## 구성 메모\n- 메모 (2024-05-01)\n뒤\n## 나\n2"),
         QString(), {{1, q("가"), q("1\n\n뒤")}, {2, q("나"), q("2")}}},
        {"bullets after the text are the user's", q("## 가\n1\n## 구성 메모\n- 메모 (2024-05-01)\n뒤\n- 내 목록 (2024-05-02)"),
         QString(), {{1, q("가"), q("1\n\n뒤\n- 내 목록 (2024-05-02)")}}},
        {"a marker without its space is text", q("## 구성 메모\n-x"), q("-x"), {}},
        {"a fence after the list is shown", q("## 구성 메모\n- a (2024-05-01)\n```\n## 안\n```"), q("```\n## 안\n```"), {}},
    };
    for (const auto &c : cases) {
        const WikiDocument document = WikiDocument::parse(c.markdown);
        EXPECT_EQ(document.lead, c.lead) << c.name;
        EXPECT_EQ(document.sections, c.sections) << c.name;
    }
}

// Only lines in the form the synthesis writes ("- " + memo title + " (yyyy-MM-dd)") are the
// member list; a bullet the user wrote right below it was saved but never shown.
TEST(WikiDocument, OnlyProgramWrittenMemberLinesAreHidden)
{
    const struct {
        const char *line;
        bool member;
    } cases[] = {
        {"- 회의록 (2024-05-01)", true},
        {"  - 회의록 (2024-05-01)  \t", true},
        {"- 괄호 (안) 제목 (2024-12-31)", true},
        {"", true},
        {" \t", true},
        {"- 내 할 일", false},
        {"* 회의록 (2024-05-01)", false},
        {"+ 회의록 (2024-05-01)", false},
        {"-", false},
        {"*", false},
        {"- (2024-05-01)", false},
        {"-  (2024-05-01)", false},
        {"- 회의록 (2024-5-1)", false},
        {"- 회의록 (2024-05-01", false},
        {"- 회의록 (2024-05-01) 메모", false},
        {"- 회의록(2024-05-01)", false},
        {"- 회의록 (２０２４-05-01)", false},
        {"- 회의록 (2024/05/01)", false},
        {"-회의록 (2024-05-01)", false},
        {"1. 회의록 (2024-05-01)", false},
        {"직접 쓴 줄", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromUtf8(c.line);
        // After a section, a member line vanishes and any other line joins that section.
        const WikiDocument document =
            WikiDocument::parse(q("## 가\n본문\n## 구성 메모\n- 첫 메모 (2024-05-01)\n") + line);
        const QString expected = c.member ? q("본문") : q("본문\n\n") + line.trimmed();
        ASSERT_EQ(document.sections.size(), 1);
        EXPECT_EQ(document.sections[0].body, expected);
        EXPECT_TRUE(document.lead.isEmpty());
    }
}

// The model writes the member list in shapes of its own: another marker, a numbered list, a
// date with a time or with dots, or no date. Such a line leaked onto the page, and the rest of
// the list with it. A list item naming a member memo is the list; any other line is the user's.
TEST(WikiDocument, MemberLinesInAnyShapeAreHiddenOthersShow)
{
    const QSet<QString> members{q("회의록"), q("괄호 (안) 제목"), q(" 3월 정리 ")};
    const struct {
        const char *line;
        bool member;
    } cases[] = {
        {"- 회의록 (2024-05-01)", true},
        {"* 회의록 (2024-05-01)", true},
        {"+ 회의록 (2024-05-01)", true},
        {"1. 회의록 (2024-05-01)", true},
        {"12) 회의록 (2024-05-01)", true},
        {"- 회의록 (2024-05-01 10:00)", true},
        {"* 회의록 (2024-05-01 10:00:30)", true},
        {"- 회의록 (2024.05.01)", true},
        {"2. 회의록 (2024.5.1.)", true},
        {"- 회의록", true},
        {"1. 회의록", true},
        {"  *   회의록   (2024-05-01)  \t", true},
        {"- 괄호 (안) 제목", true},
        {"- 괄호 (안) 제목 (2024.05.01 09:30)", true},
        {"* 3월 정리 (2024-03-31)", true},
        {"- 다른 메모 (2024-05-01)", true}, // the program's own form, a retitled memo's line
        {"- 내 할 일", false},
        {"* 내 할 일 (2024-05-01 10:00)", false},
        {"1. 내 할 일", false},
        {"- 회의록 메모", false},
        {"- 회의록 (내일)", false},
        {"* 회의록 (2024-05-01) 메모", false},
        {"* 회의록 (2024/05/01)", false},
        {"* 회의록 (2024-05.01)", false},
        {"* 회의록 (2024-05-01 10)", false},
        {"회의록", false},
        {"-회의록", false},
        {"1.회의록", false},
        {"1 회의록", false},
        {"- [ ] 회의록", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromUtf8(c.line);
        // Between two member lines in another shape, so a line that ends the list shows and the
        // list's last line after it shows too.
        const QString markdown =
            q("## 가\n본문\n## 구성 메모\n* 회의록 (2024.05.01 10:00)\n") + line + q("\n1. 괄호 (안) 제목");
        const WikiDocument document = WikiDocument::parse(markdown, members);
        const QString expected =
            c.member ? q("본문") : q("본문\n\n") + line.trimmed() + q("\n1. 괄호 (안) 제목");
        ASSERT_EQ(document.sections.size(), 1);
        EXPECT_EQ(document.sections[0].body, expected);
        EXPECT_TRUE(document.lead.isEmpty());
    }
}

// The model introduces the list with a line of its own, or names a member by its title cut
// short; either ended the hidden list, and that line and every member after it showed on the page.
TEST(WikiDocument, IntroLinesAndShortenedTitlesStayInTheHiddenList)
{
    const QSet<QString> members{q("2024 예산 검토 회의록"), q("3월 정리")};
    const struct {
        const char *name;
        const char *list;  // the lines under "## 구성 메모"
        const char *shown; // what joins the section above, after its body
    } cases[] = {
        {"an intro line", "이 위키를 구성하는 메모:\n- 3월 정리 (2024-03-31)\n- 2024 예산 검토 회의록 (2024-05-01)", ""},
        {"an intro of two lines and a blank",
         "아래 메모로 만들었어요.\n모두 두 개예요:\n\n* 3월 정리\n- 다른 메모 (2024-05-01)", ""},
        {"an intro before the program's form", "구성 메모 목록:\n- 아무 제목 (2024-05-01)", ""},
        {"a title cut short with an ellipsis", "- 2024 예산 검토…\n- 3월 정리 (2024-03-31)", ""},
        {"a title cut short with three dots and a date", "1. 2024 예산... (2024.05.01)\n2. 3월 정리", ""},
        {"a title cut short before a date", "* 2024 예산 검토 (2024-05-01 10:00)\n* 3월 정리", ""},
        {"the user's text after the list still shows",
         "이 위키를 구성하는 메모:\n- 3월 정리 (2024-03-31)\n\n직접 쓴 줄", "직접 쓴 줄"},
        {"plain lines with no member after them are text", "직접 쓴 줄\n둘째 줄", "직접 쓴 줄\n둘째 줄"},
        {"an intro before a user's bullet is text", "할 일:\n- 내 할 일", "할 일:\n- 내 할 일"},
        {"a fence ends the held lines", "앞\n```\n코드\n```", "앞\n```\n코드\n```"},
        {"one character is no title cut short", "- 2…", "- 2…"},
        {"a cut title without a mark or a date is the user's", "- 3월 정리\n- 2024 예산", "- 2024 예산"},
        {"a member with more after it is the user's", "- 3월 정리\n- 3월 정리 메모…", "- 3월 정리 메모…"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString markdown = q("## 가\n본문\n## 구성 메모\n") + q(c.list) + q("\n## 나\n끝");
        const WikiDocument document = WikiDocument::parse(markdown, members);
        const QString shown = q(c.shown);
        const QString expected = shown.isEmpty() ? q("본문") : q("본문\n\n") + shown;
        EXPECT_EQ(document.sections, (QList<Section>{{1, q("가"), expected}, {2, q("나"), q("끝")}}));
        EXPECT_TRUE(document.lead.isEmpty());
    }
    // At the end of the text, held lines with no member after them are shown too.
    EXPECT_EQ(WikiDocument::parse(q("## 구성 메모\n소개:"), members).lead, q("소개:"));
}

// A page edited with an editor that writes CRLF kept "\r" in its titles and bodies, and its
// "구성 메모\r" member list became a numbered section.
TEST(WikiDocument, CrlfPageGivesCleanTitlesAndStillDropsTheMemberList)
{
    const WikiDocument document = WikiDocument::parse(
        q("# 제목\r\n앞\r\n## 배경\r\n본문\r\n둘째 줄\r\n## 구성 메모\r\n- 메모 (2024-05-01)\r\n"));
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

namespace {

class WikiDocumentFileTest : public quorlin::test::WikiStoreTest {};

} // namespace

// Pages as the synthesis wrote them and as users edited them are saved and read back byte for
// byte, and read as before: the program's member list hidden, anything the user wrote shown.
TEST_F(WikiDocumentFileTest, PagesRoundTripUnchangedAndReadAsBefore)
{
    const struct {
        const char *name;
        QString markdown;
        QString lead;
        QList<Section> sections;
    } cases[] = {
        {"as synthesised",
         q("# 예산\n\n올해 예산 정리.\n\n## 핵심 포인트\n- 총액 3억\n\n## 구성 메모\n- 1월 회의 (2024-01-05)\n"
           "- 2월 회의 (2024-02-09)\n"),
         q("올해 예산 정리."), {{1, q("핵심 포인트"), q("- 총액 3억")}}},
        {"the user's bullets below the list",
         q("# 예산\n요약\n## 배경\n본문\n## 구성 메모\n- 1월 회의 (2024-01-05)\n- 다음 주 확인\n- 담당자 정하기"),
         q("요약"), {{1, q("배경"), q("본문\n\n- 다음 주 확인\n- 담당자 정하기")}}},
        {"CRLF without a final line break",
         q("# 예산\r\n## 배경\r\n본문\r\n## 구성 메모\r\n- 1월 회의 (2024-01-05)\r\n\r\n메모 끝"),
         QString(), {{1, q("배경"), q("본문\n\n메모 끝")}}},
        {"a list in another shape is the user's", q("## 구성 메모\n* 1월 회의\n* 2월 회의\n"),
         q("* 1월 회의\n* 2월 회의"), {}},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        quorlin::storage::Wiki wiki = storePage(QStringLiteral("W%1").arg(++index), QString::fromUtf8(c.name));
        ASSERT_TRUE(repository().writeMarkdown(c.markdown, wiki, quorlin::storage::WikiRevisionReason::edit, true).ok());
        const std::optional<QString> read = stored(wiki.id)->loadMarkdown(locations());
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.markdown);
        const WikiDocument document = WikiDocument::parse(*read);
        EXPECT_EQ(document.lead, c.lead);
        EXPECT_EQ(document.sections, c.sections);
    }
}

// Pages whose member list the model wrote in other shapes are saved and read back byte for byte,
// and read against the page's members: their list is hidden, the user's lines below it shown.
TEST_F(WikiDocumentFileTest, MemberListsInOtherShapesRoundTripAndAreHidden)
{
    const QSet<QString> members{q("1월 회의"), q("2월 회의")};
    const struct {
        const char *name;
        QString markdown;
        QList<Section> sections;
    } cases[] = {
        {"stars with times",
         q("# 예산\n## 배경\n본문\n## 구성 메모\n* 1월 회의 (2024-01-05 10:00)\n* 2월 회의 (2024-02-09 14:30)\n"),
         {{1, q("배경"), q("본문")}}},
        {"numbered with dotted dates and a bullet of the user's",
         q("# 예산\n## 배경\n본문\n## 구성 메모\n1. 1월 회의 (2024.01.05)\n2. 2월 회의 (2024.02.09)\n- 다음 주 확인\n"),
         {{1, q("배경"), q("본문\n\n- 다음 주 확인")}}},
        {"no dates, CRLF",
         q("## 배경\r\n본문\r\n## 구성 메모\r\n- 1월 회의\r\n- 2월 회의\r\n"), {{1, q("배경"), q("본문")}}},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        quorlin::storage::Wiki wiki = storePage(QStringLiteral("S%1").arg(++index), QString::fromUtf8(c.name));
        ASSERT_TRUE(repository().writeMarkdown(c.markdown, wiki, quorlin::storage::WikiRevisionReason::edit, true).ok());
        const std::optional<QString> read = stored(wiki.id)->loadMarkdown(locations());
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.markdown);
        const WikiDocument document = WikiDocument::parse(*read, members);
        EXPECT_TRUE(document.lead.isEmpty());
        EXPECT_EQ(document.sections, c.sections);
    }
}
