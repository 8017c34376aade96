#include "processing/presentationmarkdown.h"

#include "processing/ziparchive.h"

#include "officepackages.h"
#include "support/casenames.h"
#include "support/peakmemory.h"

#include <gtest/gtest.h>

using quorlin::processing::presentationMarkdown;
using quorlin::processing::resolvePartPath;
using namespace quorlin::test;

namespace {

using Members = QList<QPair<QString, QByteArray>>;

QByteArray titledSlide(const QByteArray &title)
{
    return presentationSlideXml(presentationShape("title", {title}));
}

// A presentation part listing the given relationship targets in order.
Members listedSlides(const QList<QByteArray> &targets)
{
    QList<QPair<QByteArray, QByteArray>> relationships;
    for (const QByteArray &target : targets)
        relationships.append(qMakePair(QByteArray("slide"), target));
    relationships.append(qMakePair(QByteArray("slideMaster"),
                                   QByteArray("slideMasters/slideMaster1.xml")));
    return {
        {"ppt/presentation.xml", presentationXml(int(targets.size()))},
        {"ppt/_rels/presentation.xml.rels", relationshipsXml(relationships)},
        {"ppt/slideMasters/slideMaster1.xml",
         presentationSlideXml(presentationShape("title", {"Master title"}))},
    };
}

QByteArray notesXml(const QList<QByteArray> &bodyParagraphs)
{
    return presentationSlideXml(presentationShape("sldImg", {})
                                + presentationShape("body", bodyParagraphs)
                                + presentationShape("sldNum", {"9"}));
}

const QByteArray kTable = R"(
<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="4" name="Table 3"/><p:cNvGraphicFramePr/>
<p:nvPr/></p:nvGraphicFramePr><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table">
<a:tbl><a:tblGrid><a:gridCol w="100"/><a:gridCol w="100"/></a:tblGrid>
<a:tr h="10"><a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>a</a:t></a:r></a:p><a:p><a:r><a:t>b</a:t></a:r></a:p></a:txBody></a:tc>
<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>c|d</a:t></a:r></a:p></a:txBody></a:tc></a:tr>
<a:tr h="10"><a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>1</a:t></a:r></a:p></a:txBody></a:tc></a:tr>
</a:tbl></a:graphicData></a:graphic></p:graphicFrame>)";

struct SlideCase {
    const char *name;
    QByteArray shapes;
    QString expected;
    friend void PrintTo(const SlideCase &c, std::ostream *out) { *out << c.name; }
};

class SlideContentTest : public ::testing::TestWithParam<SlideCase> {};

} // namespace

TEST_P(SlideContentTest, becomesOneSection)
{
    Members members = listedSlides({"slides/slide1.xml"});
    members.append({"ppt/slides/slide1.xml", presentationSlideXml(GetParam().shapes)});
    EXPECT_EQ(presentationMarkdown(openPackage(members)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    PresentationMarkdown, SlideContentTest,
    ::testing::Values(
        SlideCase{"emptyCentredTitleAndSubtitle",
                  presentationShape("ctrTitle", {}) + presentationShape("subTitle", {"Sub"}),
                  "## 슬라이드 1\n\n- Sub"},
        SlideCase{"secondTitleBecomesLines",
                  presentationShape("title", {"First", "Part"})
                      + presentationShape("title", {"Second"}),
                  "## 슬라이드 1 · First Part\n\n- Second"},
        SlideCase{"numberDateAndFooterAreLeftOut",
                  presentationShape("-", {"body"}) + presentationShape("sldNum", {"3"})
                      + presentationShape("dt", {"2024-03-05"})
                      + presentationShape("ftr", {"Confidential"})
                      + presentationShape(
                          "", {R"(</a:t></a:r><a:fld id="{1}" type="slidenum"><a:t>7</a:t></a:fld><a:r><a:t>)"}),
                  "## 슬라이드 1\n\n- body\n- 7"},
        SlideCase{"paragraphsAreLinesAndBreaksJoinWords",
                  presentationShape("", {"a", " ", "b"})
                      + presentationShape(
                          "", {R"(left</a:t></a:r><a:br/><a:r><a:t>right)"}),
                  "## 슬라이드 1\n\n- a\n- b\n- leftright"},
        SlideCase{"groupedShapesCount",
                  "<p:grpSp><p:nvGrpSpPr/>" + presentationShape("", {"grouped"})
                      + "</p:grpSp>",
                  "## 슬라이드 1\n\n- grouped"},
        SlideCase{"tableCellsJoinTheirParagraphs", presentationShape("title", {"T"}) + kTable,
                  "## 슬라이드 1 · T\n\n| ab | c\\|d |\n| --- | --- |\n| 1 |  |"},
        SlideCase{"slideWithoutContentKeepsItsHeading", QByteArray(), "## 슬라이드 1"}),
    quorlin::test::CaseNames());

TEST(PresentationMarkdown, titleLinesAndNotesMakeOneSection)
{
    Members members = listedSlides({"slides/slide1.xml"});
    members += Members{
        {"ppt/slides/slide1.xml",
         presentationSlideXml(presentationShape("title", {"Plan"})
                              + presentationShape("body", {"x", "y"})
                              + presentationShape("sldNum", {"1"}))},
        {"ppt/slides/_rels/slide1.xml.rels",
         relationshipsXml({{"slideLayout", "../slideLayouts/slideLayout1.xml"},
                           {"notesSlide", "../notesSlides/notesSlide1.xml"}})},
        {"ppt/notesSlides/notesSlide1.xml", notesXml({"n1", "n2", "n3"})},
    };
    EXPECT_EQ(presentationMarkdown(openPackage(members)),
              "## 슬라이드 1 · Plan\n\n- x\n- y\n\n> 발표자 노트: n1 n2 n3");
}

TEST(PresentationMarkdown, slidesFollowThePresentationPartAndKeepTheirPositions)
{
    Members ordered = listedSlides({"slides/slide3.xml", "/ppt/slides/slide1.xml",
                                    "slides/slide2.xml"});
    ordered += Members{{"ppt/slides/slide1.xml", titledSlide("S1")},
                       {"ppt/slides/slide2.xml", titledSlide("S2")},
                       {"ppt/slides/slide3.xml", titledSlide("S3")}};
    EXPECT_EQ(presentationMarkdown(openPackage(ordered)),
              "## 슬라이드 1 · S3\n\n## 슬라이드 2 · S1\n\n## 슬라이드 3 · S2");

    // The second slide is missing and the third is broken XML.
    Members gaps = listedSlides({"slides/slide1.xml", "slides/slide2.xml", "slides/slide3.xml",
                                 "slides/slide4.xml"});
    gaps += Members{{"ppt/slides/slide1.xml", titledSlide("A")},
                    {"ppt/slides/slide3.xml", "<p:sld><p:cSld>"},
                    {"ppt/slides/slide4.xml", titledSlide("D")}};
    EXPECT_EQ(presentationMarkdown(openPackage(gaps)), "## 슬라이드 1 · A\n\n## 슬라이드 4 · D");
}

TEST(PresentationMarkdown, withoutPresentationPartSlidesGoInNumericOrder)
{
    Members members;
    for (int i = 12; i >= 1; --i) {
        members.append({QString("ppt/slides/slide%1.xml").arg(i),
                        titledSlide("T" + QByteArray::number(i))});
    }
    members.append({"ppt/slides/_rels/slide1.xml.rels", relationshipsXml({})});
    members.append({"ppt/slideLayouts/slideLayout1.xml", titledSlide("Layout")});
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected.append(QString("## 슬라이드 %1 · T%1").arg(i));
    EXPECT_EQ(presentationMarkdown(openPackage(members)), expected.join("\n\n"));

    // A presentation part whose ids resolve to nothing also falls back to the slide files.
    members += Members{{"ppt/presentation.xml", presentationXml(2)},
                       {"ppt/_rels/presentation.xml.rels", relationshipsXml({})}};
    EXPECT_EQ(presentationMarkdown(openPackage(members)), expected.join("\n\n"));
}

TEST(PresentationMarkdown, unreadableNotesLoseOnlyTheNotesLine)
{
    const QByteArray slide = titledSlide("Kept");
    const QByteArray toNotes = relationshipsXml({{"notesSlide", "../notesSlides/n.xml"}});
    const QList<QPair<const char *, Members>> cases = {
        {"noRelationships", {}},
        {"brokenRelationships", {{"ppt/slides/_rels/slide1.xml.rels", "<Relationships>"}}},
        {"noNotesRelationship",
         {{"ppt/slides/_rels/slide1.xml.rels",
           relationshipsXml({{"slideLayout", "../slideLayouts/slideLayout1.xml"}})}}},
        {"notesMemberMissing", {{"ppt/slides/_rels/slide1.xml.rels", toNotes}}},
        {"notesBroken",
         {{"ppt/slides/_rels/slide1.xml.rels", toNotes}, {"ppt/notesSlides/n.xml", "<p:notes"}}},
        {"notesWithEmptyBody",
         {{"ppt/slides/_rels/slide1.xml.rels", toNotes},
          {"ppt/notesSlides/n.xml", notesXml({" ", ""})}}},
    };
    for (const auto &[name, extra] : cases) {
        Members members = listedSlides({"slides/slide1.xml"});
        members.append({"ppt/slides/slide1.xml", slide});
        members += extra;
        EXPECT_EQ(presentationMarkdown(openPackage(members)), "## 슬라이드 1 · Kept") << name;
    }
}

TEST(PresentationMarkdown, presentationWithoutReadableSlidesGivesNothing)
{
    const QList<QPair<const char *, Members>> cases = {
        {"emptyPackage", {}},
        {"onlyMasters", listedSlides({})},
        {"listedSlidesMissing", listedSlides({"slides/slide1.xml"})},
        {"slidesBroken",
         {{"ppt/slides/slide1.xml", "<p:sld>"}, {"ppt/slides/slide2.xml", "garbage"}}},
    };
    for (const auto &[name, members] : cases)
        EXPECT_FALSE(presentationMarkdown(openPackage(members))) << name;
}

TEST(PresentationMarkdown, resolvesRelativePartPaths)
{
    const QList<std::tuple<QString, QString, QString>> cases = {
        {"../notesSlides/notesSlide3.xml", "ppt/slides", "ppt/notesSlides/notesSlide3.xml"},
        {"/ppt/notesSlides/n.xml", "ppt/slides", "ppt/notesSlides/n.xml"},
        {"./media//image1.png", "ppt/slides", "ppt/slides/media/image1.png"},
        {"../../../../escape.xml", "ppt/slides", "escape.xml"},
        {"slide2.xml", "", "slide2.xml"},
    };
    for (const auto &[target, base, expected] : cases)
        EXPECT_EQ(resolvePartPath(target, base), expected) << target.toStdString();
}

// Nested elements once made the lookups copy the same text once per level (shapes inside
// shapes, paragraphs inside paragraphs, tables inside cells). The text is read once however deep
// it nests.
TEST(PresentationMarkdown, textNestedInShapesParagraphsOrTablesIsReadOnce)
{
    const QByteArray text(64 * 1024, 'a');
    const QByteArray deepText = "<a:r><a:t>" + text + "</a:t></a:r>";
    const auto convertWithin = [&](const QByteArray &shapes, const QByteArray &notes) {
        Members members = listedSlides({"slides/slide1.xml"});
        members += Members{
            {"ppt/slides/slide1.xml", presentationSlideXml(shapes)},
            {"ppt/slides/_rels/slide1.xml.rels",
             relationshipsXml({{"notesSlide", "../notesSlides/notesSlide1.xml"}})},
            {"ppt/notesSlides/notesSlide1.xml", presentationSlideXml(notes)},
        };
        return presentationMarkdown(openSmallPackage(members));
    };
    const QByteArray bodyPlaceholder =
        R"(<p:sp><p:nvSpPr><p:nvPr><p:ph type="body"/></p:nvPr></p:nvSpPr><p:txBody>)";

    const QList<std::tuple<const char *, QByteArray, QByteArray>> amplified = {
        {"shapesInShapes",
         nestedXml("<p:sp><p:txBody>", "<a:p>" + deepText + "</a:p>", "</p:txBody></p:sp>",
                   100),
         {}},
        {"paragraphsInAShape",
         "<p:sp><p:txBody>" + nestedXml("<a:p>", deepText, "</a:p>", 100)
             + "</p:txBody></p:sp>",
         {}},
        {"tablesInCells",
         nestedXml("<a:tbl><a:tr><a:tc>", deepText, "</a:tc></a:tr></a:tbl>", 10), {}},
        {"paragraphsInTheNotes", {},
         bodyPlaceholder + nestedXml("<a:p>", deepText, "</a:p>", 100) + "</p:txBody></p:sp>"},
    };
    const QString line = QStringLiteral("## 슬라이드 1\n\n- ") + text;
    const QList<QString> expected = {line, line, "## 슬라이드 1\n\n| " + text + " |\n| --- |",
                                     "## 슬라이드 1\n\n> 발표자 노트: " + text};
    for (qsizetype i = 0; i < amplified.size(); ++i) {
        const auto &[name, shapes, notes] = amplified[i];
        EXPECT_EQ(convertWithin(shapes, notes), expected[i]) << name;
    }

    const std::optional<QString> flat =
        convertWithin("<p:sp><p:txBody><a:p>" + deepText + "</a:p></p:txBody></p:sp>"
                          + "<a:tbl><a:tr><a:tc>" + deepText + "</a:tc></a:tr></a:tbl>",
                      bodyPlaceholder + "<a:p>" + deepText + "</a:p></p:txBody></p:sp>");
    EXPECT_EQ(flat, "## 슬라이드 1\n\n- " + text + "\n\n| " + text + " |\n| --- |"
                        + "\n\n> 발표자 노트: " + text);
}

namespace {

// 400 nested paragraphs around one 600 000-character run in one slide shape (a member of under a
// kilobyte once deflated) once built 240 million characters and gigabytes of memory.
TEST(PresentationMarkdown, deeplyNestedParagraphsStayWithinBoundedMemory)
{
    const QByteArray text(600'000, 'a');
    const QByteArray shape = "<p:sp><p:txBody>"
                             + nestedXml("<a:p>", "<a:r><a:t>" + text + "</a:t></a:r>", "</a:p>",
                                         400)
                             + "</p:txBody></p:sp>";
    Members members = listedSlides({"slides/slide1.xml"});
    members.append({"ppt/slides/slide1.xml", presentationSlideXml(shape)});
    const quorlin::processing::ZipArchive archive = openPackage(members);

    const PeakMemoryProbe probe;
    EXPECT_EQ(presentationMarkdown(archive), "## 슬라이드 1\n\n- " + QString::fromLatin1(text));
    EXPECT_LT(probe.growth(), 64LL * 1024 * 1024);
}

} // namespace
