/*
 * Checks the readers that turn XML markup into plain text: OpenDocument content, Word 2003 XML and
 * Word's flat package. odtContent and wordML2003 wrap a short body in a complete document, so a
 * case shows only the markup it is about. The expected strings follow one rule: a paragraph ends
 * with a line break, and deletions, comments, headers and styles add nothing. XML that cannot be
 * parsed gives an empty optional, while a well-formed document with an empty body gives an empty
 * string.
 */
#include "processing/markuptext.h"

#include "processing/ziparchive.h"

#include "support/zipwriter.h"

#include <gtest/gtest.h>

using namespace quorlin::processing;
using quorlin::test::officePackage;

namespace {

// The word "stray" in the styles is a trap: it would turn up in every case if the reader took text
// from outside the body. The prefixes that the bodies use are declared here, except for tables,
// whose case declares its own.
QByteArray odtContent(const QByteArray &body)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
    xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
    xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
    xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
    xmlns:dc="http://purl.org/dc/elements/1.1/">
  <office:automatic-styles><text:list-style>stray</text:list-style>
  </office:automatic-styles>
  <office:body><office:text>)"
           + body + "</office:text></office:body></office:document-content>";
}

// The processing instruction and the font list in front of the body must be passed over. The aml
// prefix is declared for the case with a comment.
QByteArray wordML2003(const QByteArray &body)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<?mso-application progid="Word.Document"?>
<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml"
    xmlns:wx="http://schemas.microsoft.com/office/word/2003/auxHint"
    xmlns:aml="http://schemas.microsoft.com/aml/2001/core">
  <w:fonts><w:font w:name="Batang"/></w:fonts>
  <w:body>)"
           + body + "</w:body></w:wordDocument>";
}

TEST(MarkupTextTest, OpenDocumentParagraphsAndWhiteSpace)
{
    // White space collapses across element borders: the two blanks after "two" and the one that
    // opens the span become a single space. Explicit spaces are added on top: "a " followed by an
    // element with a count of 3 gives 1 + 3 = 4 spaces, and an element without a count gives one.
    const struct {
        const char *name;
        QByteArray body;
        const char16_t *text;
    } cases[] = {
        {"paragraphs and headings",
         R"(<text:h text:outline-level="1">제목</text:h><text:p>본문</text:p>)", u"제목\n본문\n"},
        {"white space collapses, leading white space is dropped",
         "<text:p>\n   one \t\n two  <text:span> three</text:span></text:p>", u"one two three\n"},
        {"explicit spaces, tabs and line breaks",
         R"(<text:p>a <text:s text:c="3"/>b<text:tab/>c<text:line-break/>d<text:s/>e</text:p>)",
         u"a    b\tc\nd e\n"},
        {"lists and tables hold paragraphs",
         "<text:list><text:list-item><text:p>item</text:p></text:list-item></text:list>"
         "<table:table xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\">"
         "<table:table-row><table:table-cell><text:p>cell</text:p></table:table-cell>"
         "</table:table-row></table:table>",
         u"item\ncell\n"},
        {"deletions, comments and drawing titles add nothing",
         "<text:tracked-changes><text:changed-region><text:deletion><text:p>gone</text:p>"
         "</text:deletion></text:changed-region></text:tracked-changes>"
         "<text:p>kept<office:annotation><dc:creator>me</dc:creator><text:p>note</text:p>"
         "</office:annotation><draw:frame><svg:title>title</svg:title></draw:frame></text:p>",
         u"kept\n"},
        {"empty body", "", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(openDocumentContentText(odtContent(c.body)), QString::fromUtf16(c.text))
            << c.name;
}

TEST(MarkupTextTest, OpenDocumentPackageIsReadThroughItsContent)
{
    const QByteArray package = officePackage({
        {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
        {QStringLiteral("content.xml"), odtContent("<text:p>안녕하세요</text:p>")},
    });
    const std::optional<ZipArchive> archive = ZipArchive::open(package);
    ASSERT_TRUE(archive);
    EXPECT_EQ(openDocumentText(*archive), QStringLiteral("안녕하세요\n"));

    const std::optional<ZipArchive> withoutContent =
        ZipArchive::open(officePackage({{QStringLiteral("mimetype"), "x"}}));
    // The package opens as a zip, so the empty result below comes from the absent content.xml.
    ASSERT_TRUE(withoutContent);
    EXPECT_EQ(openDocumentText(*withoutContent), std::nullopt);
}

TEST(MarkupTextTest, WordMLRunsParagraphsAndSkippedParts)
{
    // The meaning of w:tab depends on its parent: inside w:tabs it defines a tab stop, inside a
    // run it is a tab character. In the last case a comment's paragraph sits inside the outer one,
    // and it must add neither its words nor a second line break.
    const struct {
        const char *name;
        QByteArray body;
        const char16_t *text;
    } cases[] = {
        {"runs join within a paragraph",
         "<w:p><w:r><w:t>Hello </w:t></w:r><w:r><w:t>world</w:t></w:r></w:p>"
         "<w:p><w:r><w:t>둘째</w:t></w:r></w:p>",
         u"Hello world\n둘째\n"},
        {"a run's tab and break are text, a tab stop is not",
         R"(<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs></w:pPr>)"
         "<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r></w:p>",
         u"a\tb\nc\n"},
        {"white space between elements is not text",
         "<w:p>\n  <w:r>\n    <w:t>x</w:t>\n  </w:r>\n</w:p>", u"x\n"},
        {"headers, deletions, field codes and comments add nothing",
         "<w:p><w:r><w:instrText>PAGE</w:instrText></w:r><w:r><w:delText>old</w:delText></w:r>"
         "<w:r><w:t>new</w:t></w:r><aml:annotation><w:p><w:r><w:t>comment</w:t></w:r></w:p>"
         "</aml:annotation></w:p>"
         "<w:sectPr><w:hdr><w:p><w:r><w:t>header</w:t></w:r></w:p></w:hdr></w:sectPr>",
         u"new\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wordMLText(wordML2003(c.body)), QString::fromUtf16(c.text)) << c.name;
}

TEST(MarkupTextTest, WordFlatPackageReadsOnlyTheDocumentBody)
{
    // The header part comes first and holds a paragraph of the same shape as the body, so taking
    // the first paragraph found would give "머리글". This form also uses another namespace for w than
    // the 2003 documents.
    const QByteArray flat = R"(<?xml version="1.0" standalone="yes"?>
<pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage">
  <pkg:part pkg:name="/word/header1.xml"><pkg:xmlData>
    <w:hdr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
      <w:p><w:r><w:t>머리글</w:t></w:r></w:p></w:hdr></pkg:xmlData></pkg:part>
  <pkg:part pkg:name="/word/document.xml"><pkg:xmlData>
    <w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>
      <w:p><w:r><w:t>본문</w:t></w:r></w:p></w:body></w:document></pkg:xmlData></pkg:part>
</pkg:package>)";
    EXPECT_EQ(wordMLText(flat), QStringLiteral("본문\n"));
}

TEST(MarkupTextTest, MalformedOrUnsafeXmlGivesNothing)
{
    // Expanded, b would be 8 times 10 letters, only 80 characters. The document is refused all the
    // same, and no partial text comes back.
    const QByteArray entityBomb = R"(<?xml version="1.0"?>
<!DOCTYPE w:wordDocument [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>
<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml">
<w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p></w:body></w:wordDocument>)";
    EXPECT_EQ(wordMLText(entityBomb), std::nullopt);
    // The wrapper's end tags do not match the open elements. What was read before the error, here
    // "open", is thrown away.
    EXPECT_EQ(wordMLText(wordML2003("<w:p><w:r><w:t>open")), std::nullopt);
    EXPECT_EQ(wordMLText("not xml at all"), std::nullopt);
    EXPECT_EQ(openDocumentContentText(odtContent("<text:p>unclosed")), std::nullopt);
    EXPECT_EQ(openDocumentContentText(QByteArray()), std::nullopt);
}

TEST(MarkupTextTest, ClaimedSpaceRunsAreBounded)
{
    // One element that asks for two billion spaces reads as a bounded run.
    const std::optional<QString> text =
        openDocumentContentText(odtContent(R"(<text:p>a<text:s text:c="2000000000"/>b</text:p>)"));
    ASSERT_TRUE(text);
    // The two letters and the closing line break take 3 characters, which leaves at most 1000 for
    // the spaces.
    EXPECT_LE(text->size(), 1003);
    EXPECT_TRUE(text->startsWith(u"a ") && text->endsWith(u" b\n"));
}

} // namespace
