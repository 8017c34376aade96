#include "processing/wordmarkdown.h"

#include "processing/ziparchive.h"

#include "officepackages.h"
#include "processing/textbudget.h"
#include "support/casenames.h"
#include "support/peakmemory.h"

#include <gtest/gtest.h>

using quorlin::processing::markdownTable;
using quorlin::processing::wordMarkdown;
namespace processing = quorlin::processing;
using namespace quorlin::test;

namespace {

// Styles as Word writes them: ids that differ from display names, a Korean-named heading.
const QByteArray kStyles = kXmlDeclaration + R"(
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
  <w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>
  <w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
  <w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/></w:style>
  <w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/></w:style>
  <w:style w:type="paragraph" w:styleId="Heading4"><w:name w:val="heading 4"/></w:style>
  <w:style w:type="paragraph" w:styleId="Heading5"><w:name w:val="heading 5"/></w:style>
  <w:style w:type="paragraph" w:styleId="Heading6"><w:name w:val="heading 6"/></w:style>
  <w:style w:type="paragraph" w:styleId="10"><w:name w:val="제목 3"/></w:style>
  <w:style w:type="paragraph" w:styleId="Heading9"><w:name w:val="Heading 9"/></w:style>
  <w:style w:type="paragraph" w:styleId="Quote"><w:name w:val="Quote"/></w:style>
  <w:style w:type="paragraph" w:styleId="IntenseQuote"><w:name w:val="Intense Quote"/></w:style>
  <w:style w:type="paragraph" w:styleId="ListNumber2"><w:name w:val="List Number 2"/></w:style>
  <w:style w:type="paragraph" w:styleId="ListBullet"><w:name w:val="List Bullet"/></w:style>
  <w:style w:type="paragraph" w:styleId="NoName"/>
</w:styles>)";

// numId 1 and 4 are decimal lists, 2 bullets, 3 a list whose first level has no number.
const QByteArray kNumbering = kXmlDeclaration + R"(
<w:numbering xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
  <w:abstractNum w:abstractNumId="0">
    <w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/></w:lvl>
    <w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="bullet"/></w:lvl>
  </w:abstractNum>
  <w:abstractNum w:abstractNumId="1">
    <w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/><w:lvlText w:val="•"/></w:lvl>
  </w:abstractNum>
  <w:abstractNum w:abstractNumId="2">
    <w:lvl w:ilvl="0"><w:numFmt w:val="none"/></w:lvl>
  </w:abstractNum>
  <w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>
  <w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>
  <w:num w:numId="3"><w:abstractNumId w:val="2"/></w:num>
  <w:num w:numId="4"><w:abstractNumId w:val="0"/></w:num>
</w:numbering>)";

std::optional<QString> convert(const QByteArray &body, bool withStylesAndNumbering = true)
{
    QList<QPair<QString, QByteArray>> members = {
        {"[Content_Types].xml", kXmlDeclaration + "<Types/>"},
        {"word/document.xml", wordDocumentXml(body)},
    };
    if (withStylesAndNumbering) {
        members.append({"word/styles.xml", kStyles});
        members.append({"word/numbering.xml", kNumbering});
    }
    return wordMarkdown(openPackage(members));
}

QByteArray sized(const QByteArray &text, int halfPoints, bool bold = false)
{
    return wordParagraph(text, {},
                         QByteArray(bold ? "<w:b/>" : "") + R"(<w:sz w:val=")"
                             + QByteArray::number(halfPoints) + R"("/>)");
}

// A long paragraph at 12 points, so the body size is 24 half-points.
const QByteArray kBodyText = sized(QByteArray(300, 'x'), 24);

struct WordCase {
    const char *name;
    QByteArray body;
    QString expected;
    friend void PrintTo(const WordCase &c, std::ostream *out) { *out << c.name; }
};

class WordMarkdownTest : public ::testing::TestWithParam<WordCase> {};

} // namespace

TEST_P(WordMarkdownTest, convertsBody)
{
    EXPECT_EQ(convert(GetParam().body), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    WordMarkdown, WordMarkdownTest,
    ::testing::Values(
        WordCase{"titleAndHeadingsFromStyleNames",
                 wordStyled("Plan", "Title") + wordStyled("Intro", "Heading1")
                     + wordStyled("Deep", "Heading4") + wordStyled("Five", "Heading5")
                     + wordStyled("Six", "Heading6") + wordStyled("셋째", "10")
                     + wordStyled("Nine", "Heading9"),
                 "# Plan\n\n## Intro\n\n##### Deep\n\n###### Five\n\n###### Six\n\n#### "
                 "셋째\n\nNine"},
        WordCase{"styleWithoutNameUsesItsId", wordStyled("Shown", "NoName"), "Shown"},
        WordCase{"numberedListCountsThroughTheDocument",
                 wordNumbered("a", "1", "0") + wordNumbered("b", "1", "0")
                     + wordNumbered("c", "1", "0") + wordNumbered("nested", "1", "1")
                     + wordNumbered("d", "1", "0") + wordParagraph("between")
                     + wordNumbered("e", "1", "0") + wordNumbered("other list", "4", "0"),
                 "1. a\n2. b\n3. c\n  1. nested\n4. d\n\nbetween\n\n5. e\n1. other list"},
        WordCase{"bulletsAndTheirJoining",
                 wordNumbered("x", "2", "0") + wordNumbered("y", "2", "1")
                     + wordParagraph("plain") + wordNumbered("z", "2", "0"),
                 "- x\n  - y\n\nplain\n\n- z"},
        WordCase{"undefinedOrUnnumberedListsAreBullets",
                 wordNumbered("zero", "0", "0") + wordNumbered("none", "3", "0")
                     + wordParagraph("no level",
                                     R"(<w:numPr><w:numId w:val="1"/></w:numPr>)")
                     + wordNumbered("negative", "2", "-1") + wordNumbered("deep", "2", "9")
                     + wordNumbered("junk", "2", "two"),
                 "- zero\n- none\n1. no level\n- negative\n            - deep\n- junk"},
        WordCase{"listStyles",
                 wordStyled("first", "ListNumber2") + wordStyled("second", "ListNumber2")
                     + wordStyled("bullet", "ListBullet"),
                 "  1. first\n  2. second\n- bullet"},
        WordCase{"quotes", wordStyled("said", "Quote") + wordStyled("loud", "IntenseQuote"),
                 "> said\n\n> loud"},
        WordCase{"typedListItems",
                 "<w:p><w:r><w:t>1)</w:t><w:tab/><w:t>word</w:t></w:r></w:p>"
                 "<w:p><w:r><w:t xml:space=\"preserve\">  07.</w:t><w:tab/><w:t>seven</w:t></w:r>"
                 "</w:p>"
                 "<w:p><w:r><w:t>–</w:t><w:tab/><w:t>dash</w:t></w:r></w:p>"
                 "<w:p><w:r><w:t>•</w:t><w:tab/></w:r></w:p>"
                 "<w:p><w:r><w:t>1000.</w:t><w:tab/><w:t>big</w:t></w:r></w:p>"
                 "<w:p><w:r><w:t>a)</w:t><w:tab/><w:t>b</w:t></w:r></w:p>",
                 "1. word\n7. seven\n- dash\n\n•\n\n1000.\tbig\n\na)\tb"},
        WordCase{"datesCountAsListLinesForJoining",
                 wordNumbered("x", "2", "0") + wordParagraph("2024. 3. 5") + wordParagraph("after"),
                 "- x\n2024. 3. 5\n\nafter"},
        WordCase{"boldAndSlightlyLargerIsLevelThree",
                 kBodyText + sized("Bold line", 28, true), QString(300, 'x') + "\n\n### Bold line"},
        WordCase{"slightlyLargerWithoutBoldIsPlain", kBodyText + sized("Plain line", 28),
                 QString(300, 'x') + "\n\nPlain line"},
        WordCase{"largerSizesGiveHigherLevels",
                 kBodyText + sized("Big", 44) + sized("Mid", 36) + sized("Larger", 32),
                 QString(300, 'x') + "\n\n# Big\n\n## Mid\n\n### Larger"},
        WordCase{"sentencesAreNeverFontHeadings",
                 kBodyText + sized("문장입니다.", 44) + sized("Sentence.", 44),
                 QString(300, 'x') + "\n\n문장입니다.\n\nSentence."},
        WordCase{"boldSwitchedOffIsNotBold",
                 kBodyText
                     + wordParagraph("Off", {}, R"(<w:b w:val="0"/><w:sz w:val="28"/>)")
                     + wordParagraph("False", {}, R"(<w:b w:val="false"/><w:sz w:val="28"/>)")
                     + wordParagraph("On", {}, R"(<w:b w:val="1"/><w:sz w:val="28"/>)"),
                 QString(300, 'x') + "\n\nOff\n\nFalse\n\n### On"},
        WordCase{"runWithoutExplicitSizeIsNoFontHeading",
                 kBodyText
                     + R"(<w:p><w:r><w:rPr><w:sz w:val="64"/></w:rPr><w:t>Big </w:t></w:r>)"
                       R"(<w:r><w:t>inherited</w:t></w:r></w:p>)",
                 QString(300, 'x') + "\n\nBig inherited"},
        WordCase{"longLineIsNoFontHeading", kBodyText + sized(QByteArray(81, 'L'), 44),
                 QString(300, 'x') + "\n\n" + QString(81, 'L')},
        WordCase{"textOfAParagraph",
                 R"(<w:p><w:r><w:t>a</w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/>)"
                 R"(<w:instrText>PAGE</w:instrText></w:r><w:del><w:r><w:delText>gone</w:delText>)"
                 R"(</w:r></w:del><w:ins><w:r><w:t>b</w:t></w:r></w:ins><w:hyperlink r:id="rId9">)"
                 R"(<w:r><w:t>link</w:t></w:r></w:hyperlink><w:r><w:br/><w:t>c*_#</w:t></w:r></w:p>)",
                 "ablink\nc*_#"},
        WordCase{"blankParagraphsGiveNoBlocks",
                 wordParagraph("A") + wordParagraph("   ")
                     + "<w:p><w:r><w:t xml:space=\"preserve\"> </w:t><w:tab/></w:r></w:p><w:p/>"
                     + wordParagraph("B"),
                 "A\n\nB"},
        WordCase{"contentControlsUnderTheBodyAreSkipped",
                 wordParagraph("kept")
                     + "<w:sdt><w:sdtPr/><w:sdtContent>" + wordParagraph("hidden")
                     + "</w:sdtContent></w:sdt><w:bookmarkStart w:id=\"0\" w:name=\"b\"/>",
                 "kept"},
        WordCase{"tableWithPaddingEscapesAndJoinedParagraphs",
                 wordTable({{wordParagraph("Name"), wordParagraph("Note")},
                            {wordStyled("Heading", "Heading1") + wordParagraph("two"),
                             "<w:p><w:r><w:t>a|b</w:t><w:br/><w:t>c</w:t></w:r></w:p>",
                             wordParagraph("extra")},
                            {wordParagraph("1.")}}),
                 "| Name | Note |  |\n| --- | --- | --- |\n| Heading two | a\\|b c | extra |\n"
                 "| 1. |  |  |"},
        WordCase{"tableIsCutAtThirtyColumns",
                 wordTable({QList<QByteArray>(40, wordParagraph("c"))}),
                 "| " + QStringList(30, "c").join(" | ") + " |\n|"
                     + QString(" --- |").repeated(30)},
        WordCase{"tableWithoutCellsIsAnEmptyBlock",
                 wordParagraph("before") + "<w:tbl><w:tr></w:tr></w:tbl><w:tbl></w:tbl>"
                     + wordParagraph("after"),
                 "before\n\n\n\nafter"}),
    quorlin::test::CaseNames());

TEST(WordMarkdown, withoutStylesAndNumberingHeadingsComeFromIdsAndListsAreBullets)
{
    const QByteArray body = wordStyled("Intro", "Heading2") + wordStyled("Plan", "Title")
                            + wordNumbered("a", "1", "0") + wordNumbered("b", "1", "0");
    EXPECT_EQ(convert(body, false), "### Intro\n\n# Plan\n\n- a\n- b");
}

TEST(WordMarkdown, unreadableDocumentGivesNothing)
{
    using Members = QList<QPair<QString, QByteArray>>;
    const QList<QPair<const char *, Members>> cases = {
        {"noDocumentPart", {{"word/styles.xml", kStyles}}},
        {"brokenXml", {{"word/document.xml", "<w:document><w:body><w:p>"}}},
        {"noBody", {{"word/document.xml", kXmlDeclaration + "<w:document/>"}}},
        {"dtd",
         {{"word/document.xml",
           R"(<!DOCTYPE d [<!ENTITY e "x">]><w:document><w:body/></w:document>)"}}},
    };
    for (const auto &[name, members] : cases)
        EXPECT_FALSE(wordMarkdown(openPackage(members))) << name;

    EXPECT_EQ(wordMarkdown(openPackage({{"word/document.xml", wordDocumentXml({})}})), "");
}

TEST(WordMarkdown, brokenStylesOrNumberingLoseOnlyTheirPart)
{
    const QByteArray body = wordStyled("Intro", "Heading1") + wordNumbered("a", "1", "0");
    const std::optional<QString> markdown = wordMarkdown(openPackage({
        {"word/document.xml", wordDocumentXml(body)},
        {"word/styles.xml", "<w:styles><broken>"},
        {"word/numbering.xml", "not xml"},
    }));
    EXPECT_EQ(markdown, "## Intro\n\n- a");
}

TEST(MarkdownTable, writesHeaderSeparatorAndRows)
{
    EXPECT_EQ(markdownTable({{"A", "B"}, {"1", "2"}}), "| A | B |\n| --- | --- |\n| 1 | 2 |");
    EXPECT_EQ(markdownTable({{"only"}}), "| only |\n| --- |");
    EXPECT_EQ(markdownTable({{"", "x"}}), "|  | x |\n| --- | --- |");
    EXPECT_EQ(markdownTable({{"\t a\r\nb\nc \t", "p|q"}}), "| a b c | p\\|q |\n| --- | --- |");
    EXPECT_EQ(markdownTable({}), "");
    EXPECT_EQ(markdownTable({{}, {}}), "");
}

// Nested elements once made the lookups copy the same text once per level: a cell paragraph
// inside many paragraphs, or a run inside many runs. The text is read once however deep it
// nests.
TEST(WordMarkdown, textNestedInParagraphsOrRunsIsReadOnce)
{
    const QByteArray text(64 * 1024, 'a');
    const auto convertWithin = [](const QByteArray &body) {
        return wordMarkdown(openSmallPackage({{"word/document.xml", wordDocumentXml(body)}}));
    };

    const QByteArray deepText = "<w:r><w:t>" + text + "</w:t></w:r>";
    const QList<QPair<const char *, QByteArray>> amplified = {
        {"paragraphsInATableCell",
         wordTable({{nestedXml("<w:p>", deepText, "</w:p>", 100)}})},
        {"runsInAParagraph",
         "<w:p>"
             + nestedXml(R"(<w:r><w:rPr><w:sz w:val="24"/></w:rPr>)",
                         "<w:t>" + text + "</w:t>", "</w:r>", 100)
             + "</w:p>"},
    };
    const QList<QString> expected = {"| " + text + " |\n| --- |", text};
    for (qsizetype i = 0; i < amplified.size(); ++i)
        EXPECT_EQ(convertWithin(amplified[i].second), expected[i]) << amplified[i].first;

    const std::optional<QString> flat =
        convertWithin(wordTable({{"<w:p>" + deepText + "</w:p>"}}) + wordParagraph(text));
    EXPECT_EQ(flat, "| " + text + " |\n| --- |\n\n" + text);
}

// A table cell holding 400 nested paragraphs around one 600 000-character run (a member of
// under a kilobyte once deflated) once built 240 million characters and gigabytes of memory.
TEST(WordMarkdown, deeplyNestedParagraphsStayWithinBoundedMemory)
{
    const QByteArray text(600'000, 'a');
    const QByteArray run = R"(<w:r><w:rPr><w:sz w:val="24"/></w:rPr><w:t>)" + text + "</w:t></w:r>";
    const QList<QPair<const char *, QByteArray>> crafted = {
        {"paragraphsInATableCell", wordTable({{nestedXml("<w:p>", run, "</w:p>", 400)}})},
        {"runsInAParagraph",
         "<w:p>" + nestedXml(R"(<w:r><w:rPr><w:sz w:val="24"/></w:rPr>)", run, "</w:r>", 400)
             + "</w:p>"},
    };
    const QList<QString> expected = {"| " + QString::fromLatin1(text) + " |\n| --- |",
                                     QString::fromLatin1(text)};
    for (qsizetype i = 0; i < crafted.size(); ++i) {
        const processing::ZipArchive archive =
            openPackage({{"word/document.xml", wordDocumentXml(crafted[i].second)}});
        const PeakMemoryProbe probe;
        EXPECT_EQ(wordMarkdown(archive), expected[i]) << crafted[i].first;
        EXPECT_LT(probe.growth(), 64LL * 1024 * 1024) << crafted[i].first;
    }
}

// A document whose text passes the per-document budget gives nothing; one just under it converts.
TEST(WordMarkdown, textPastTheDocumentBudgetGivesNothing)
{
    const qint64 budget = processing::TextBudget::kDocumentCharacters;
    const auto convertParagraphs = [](qint64 characters) {
        const QByteArray paragraph = wordParagraph(QByteArray(64 * 1024, 'b'));
        return wordMarkdown(openPackage(
            {{"word/document.xml",
              wordDocumentXml(paragraph.repeated(characters / (64 * 1024)))}}));
    };
    const std::optional<QString> under = convertParagraphs(budget - 64 * 1024);
    ASSERT_TRUE(under);
    EXPECT_EQ(under->count(u'b'), budget - 64 * 1024);
    EXPECT_FALSE(convertParagraphs(budget + 64 * 1024));
}

// 3.5 million empty elements in each of the three parts: the parts are refused (too many
// nodes) one at a time, so memory stays bounded and the result is nothing or a short text.
TEST(WordMarkdown, partsFullOfEmptyElementsStayWithinBoundedMemory)
{
    const QByteArray empties = QByteArray("<w:p/>").repeated(3'500'000);
    const QByteArray namespaces =
        R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)";
    const processing::ZipArchive archive = openPackage({
        {"word/document.xml", wordDocumentXml(empties)},
        {"word/styles.xml", kXmlDeclaration + "<w:styles" + namespaces + empties + "</w:styles>"},
        {"word/numbering.xml",
         kXmlDeclaration + "<w:numbering" + namespaces + empties + "</w:numbering>"},
    });
    const PeakMemoryProbe probe;
    const std::optional<QString> markdown = wordMarkdown(archive);
    EXPECT_TRUE(!markdown || markdown->size() < 1000);
    // One part's refused tree at the node cap is some 230 MB; all three parts held together
    // once took 860 MiB.
    EXPECT_LT(probe.growth(), 300LL * 1024 * 1024);
}
