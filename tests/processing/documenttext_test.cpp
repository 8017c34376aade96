/*
 * Checks how a file on disk becomes plain text: PDFs, Office packages, OpenDocument, Word XML, the
 * RTF family and text files go in, and an optional string comes out. The fixture tests build their
 * input in a temporary folder and pass its path to extractDocumentText, or to readPdf where the
 * page count and the stop matter. An empty optional means that there is no text to be had, which
 * is a different answer from an empty string. The last test needs no files, since
 * isSupportedDocument decides by the name.
 */
#include "processing/documenttext.h"

#include "processing/pdftext.h"

#include "officepackages.h"
#include "support/pdffiles.h"
#include "support/testfiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace quorlin::processing;
using namespace quorlin::test;

namespace {

// The content.xml of an OpenDocument text with one paragraph. The reader ends a paragraph with a
// line break, so this comes back as its words plus "\n".
const QByteArray kOdtContent = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
    xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">
<office:body><office:text><text:p>오픈 문서</text:p></office:text></office:body>
</office:document-content>)";

// Word's XML form without a zip around it: these bytes are the whole file, and go to disk as they
// stand.
const QByteArray kWordML = R"(<?xml version="1.0"?>
<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml"><w:body>
<w:p><w:r><w:t>워드 XML</w:t></w:r></w:p></w:body></w:wordDocument>)";

// The first bytes of the compound-file container of legacy binary Office documents.
const QByteArray kCompoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + QByteArray(504, '\0'));

// GoogleTest makes a new fixture object for each test, so no test sees the files of another, and
// the folder goes with the object.
class DocumentTextTest : public ::testing::Test {
protected:
    // Only joins the name to the folder and creates nothing, so a test can also name a file that
    // is meant to be missing.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Hands the path back so that the call can stand directly inside extractDocumentText.
    QString write(const QString &name, const QByteArray &bytes)
    {
        writeFile(path(name), bytes);
        return path(name);
    }

    QTemporaryDir m_dir;
};

TEST_F(DocumentTextTest, PdfPagesAreJoinedWithABlankLine)
{
    // The middle page is empty. It adds no separator of its own: the result has one blank line
    // between the first and the third page, not two.
    writeTextPdf(path(QStringLiteral("pages.pdf")),
                 {QStringLiteral("첫 페이지"), QString(), QStringLiteral("Third page")});
    EXPECT_EQ(extractDocumentText(path(QStringLiteral("pages.pdf"))),
              QStringLiteral("첫 페이지\n\nThird page"));

    const std::optional<PdfContent> pdf = readPdf(path(QStringLiteral("pages.pdf")));
    ASSERT_TRUE(pdf);
    // The page without text is left out of the text but still counted.
    EXPECT_EQ(pdf->pageCount, 3);

    // The extension decides in any letter case.
    writeTextPdf(path(QStringLiteral("REPORT.PDF")), {QStringLiteral("보고서")});
    EXPECT_EQ(extractDocumentText(path(QStringLiteral("REPORT.PDF"))), QStringLiteral("보고서"));
}

// The read looks at its stop before each page: once set, it ends there with no text, saying it
// stopped. Before, it read every page whatever came, and a quit during a large file's import
// waited minutes for the last one.
TEST_F(DocumentTextTest, PdfReadEndsAtAStopBeforeItsNextPage)
{
    writeTextPdf(path(QStringLiteral("pages.pdf")), {QStringLiteral("첫 페이지"), QStringLiteral("둘째 페이지")});
    writeLargeTextPdf(path(QStringLiteral("large.pdf")), 2 << 20);
    // Each file is read with and without a stop, so a file that gives no text at all cannot pass
    // for a read that stopped.
    const struct {
        const char *name;
        bool stopped;
    } cases[] = {{"pages.pdf", false}, {"pages.pdf", true}, {"large.pdf", false}, {"large.pdf", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.stopped ? ", stopped" : ""));
        // Made anew for each case, so that a cancel does not carry over into the next one.
        quorlin::services::CancellationToken stop;
        if (c.stopped)
            stop.cancel();
        const std::optional<PdfContent> pdf = readPdf(path(QString::fromLatin1(c.name)), stop);
        // A stopped read still returns its content object. An empty optional here would mean that
        // the file could not be opened.
        ASSERT_TRUE(pdf);
        // The count is there even when the read stopped before the first page's text.
        EXPECT_GT(pdf->pageCount, 1);
        EXPECT_EQ(pdf->stopped, c.stopped);
        EXPECT_EQ(pdf->text.has_value(), !c.stopped);
    }
    // The loop only asks whether there is text. This looks at how it begins, and prints the first
    // 200 characters if that is wrong.
    const std::optional<PdfContent> large = readPdf(path(QStringLiteral("large.pdf")));
    ASSERT_TRUE(large && large->text);
    EXPECT_TRUE(large->text->startsWith(QStringLiteral("Quarterly budget review line 000"))) << large->text->left(200).toStdString();
}

TEST_F(DocumentTextTest, PdfWithoutTextLockedOrDamagedGivesNothing)
{
    writeTextPdf(path(QStringLiteral("scan.pdf")), {QString(), QString()});
    EXPECT_EQ(extractDocumentText(path(QStringLiteral("scan.pdf"))), std::nullopt);
    // extractDocumentText answers the same for a PDF without text and for one that cannot be
    // opened. readPdf keeps them apart: here a content object with two pages and no text, below no
    // object at all.
    const std::optional<PdfContent> scan = readPdf(path(QStringLiteral("scan.pdf")));
    ASSERT_TRUE(scan) << "a PDF without text still opens";
    EXPECT_EQ(scan->pageCount, 2);
    EXPECT_EQ(scan->text, std::nullopt);

    write(QStringLiteral("locked.pdf"), passwordProtectedPdf());
    // The header is right and only the body is not, so a look at the first bytes alone would
    // accept this file.
    write(QStringLiteral("damaged.pdf"), "%PDF-1.4\nthis is not a PDF body");
    write(QStringLiteral("empty.pdf"), QByteArray());
    // "missing.pdf" is never written, so it stands for a path without a file.
    for (const QString name : {"locked.pdf", "damaged.pdf", "empty.pdf", "missing.pdf"}) {
        EXPECT_EQ(readPdf(path(name)), std::nullopt) << name.toStdString();
        EXPECT_EQ(extractDocumentText(path(name)), std::nullopt) << name.toStdString();
    }
}

TEST_F(DocumentTextTest, OfficeDocumentsGiveTheirMarkdown)
{
    write(QStringLiteral("report.docx"), wordFile(wordParagraph("보고서 본문")));
    EXPECT_EQ(extractDocumentText(path(QStringLiteral("report.docx"))),
              QStringLiteral("보고서 본문"));
    write(QStringLiteral("deck.PPTX"), presentationFile({"첫 슬라이드"}));
    const std::optional<QString> slides = extractDocumentText(path(QStringLiteral("deck.PPTX")));
    ASSERT_TRUE(slides);
    // Asks only that the slide's words are in there, so the Markdown around them is free to
    // change.
    EXPECT_TRUE(slides->contains(u"첫 슬라이드")) << slides->toStdString();

    // Three ways to have no text: paragraphs of nothing but white space, bytes that start with a
    // zip's "PK" but are no archive, and a real archive without a Word body.
    write(QStringLiteral("blank.docx"), wordFile(wordParagraph("   ") + wordParagraph("")));
    write(QStringLiteral("broken.docx"), "PK not really a zip");
    write(QStringLiteral("nobody.docx"), officePackage({{QStringLiteral("x.xml"), "<x/>"}}));
    for (const QString name : {"blank.docx", "broken.docx", "nobody.docx", "missing.docx"})
        EXPECT_EQ(extractDocumentText(path(name)), std::nullopt) << name.toStdString();
}

TEST_F(DocumentTextTest, TextFilesAreReturnedAsStored)
{
    // Leading blanks, blank lines and the two spaces at a line's end must all survive; in Markdown
    // those two spaces are a line break.
    const QByteArray markdown = "# 제목\n\n  본문 *강조*  \n\n";
    EXPECT_EQ(extractDocumentText(write(QStringLiteral("notes.md"), markdown)),
              QString::fromUtf8(markdown));
    EXPECT_EQ(extractDocumentText(write(QStringLiteral("LOUD.MD"), "x")), QStringLiteral("x"));
    EXPECT_EQ(extractDocumentText(write(QStringLiteral("plain.txt"), " 공백 \n")),
              QStringLiteral(" 공백 \n"));
    // An empty text file is read successfully as an empty string, unlike the empty PDF and the
    // empty RTF, which give nothing.
    EXPECT_EQ(extractDocumentText(write(QStringLiteral("empty.txt"), QByteArray())), QString());
    // The byte E9 with nothing after it is not valid UTF-8. The file is refused as a whole rather
    // than returned with a replacement character.
    EXPECT_EQ(extractDocumentText(write(QStringLiteral("latin1.txt"), "caf\xE9")), std::nullopt);
    EXPECT_EQ(extractDocumentText(path(QStringLiteral("missing.txt"))), std::nullopt);
}

TEST_F(DocumentTextTest, RichTextFamilyIsReadByContent)
{
    // An RTFD document is a folder, so the files are written below its name. The text comes from
    // TXT.rtf, and the picture adds nothing. In code page 949 the bytes c7 d1 and b1 db are the
    // two characters of "한글".
    const QString rtfd = path(QStringLiteral("Letter.rtfd"));
    writeFile(rtfd + QStringLiteral("/TXT.rtf"), R"({\rtf1\ansi\ansicpg949 \'c7\'d1\'b1\'db\par})");
    writeFile(rtfd + QStringLiteral("/image.png"), "png");

    const struct {
        const char *name;
        QByteArray bytes;
        std::optional<QString> text;
    } cases[] = {
        // Returned untrimmed: the trailing paragraph break stays.
        {"letter.rtf", R"({\rtf1\ansi\uc1 \u54200?\u51648?\par})", QStringLiteral("편지\n")},
        {"LETTER.RTF", R"({\rtf1 upper})", QStringLiteral("upper")},
        {"empty.rtf", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\par\par})", std::nullopt},
        {"zero.rtf", QByteArray(), std::nullopt},
        {"fake.rtf", "just text, no header", std::nullopt},
        {"doc.odt", officePackage({{QStringLiteral("content.xml"), kOdtContent}}),
         QStringLiteral("오픈 문서\n")},
        {"broken.odt", "PK\x03\x04 damaged", std::nullopt},
        {"doc.wordml", kWordML, QStringLiteral("워드 XML\n")},
        // Word saves RTF under ".doc" too; the binary format has no reader.
        {"saved-as.doc", R"({\rtf1 rtf in a doc})", QStringLiteral("rtf in a doc")},
        {"legacy.doc", kCompoundFile, std::nullopt},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(extractDocumentText(write(name, c.bytes)), c.text) << c.name;
        // Holds for the rows without text too: support is a matter of the name, and reading may
        // still give nothing.
        EXPECT_TRUE(isSupportedDocument(path(name))) << c.name;
    }
    EXPECT_EQ(extractDocumentText(rtfd), QStringLiteral("한글\n"));
    // This folder was never made.
    EXPECT_EQ(extractDocumentText(path(QStringLiteral("NoText.rtfd"))), std::nullopt);
}

// The format was recognised past a byte-order mark and white space, and then the RTF
// reader, looking again from the first byte, read nothing.
TEST_F(DocumentTextTest, RichTextAfterByteOrderMarkAndWhiteSpaceIsRead)
{
    // XML allows nothing before its declaration except the mark, so the white space must be cut
    // off before the WordML row can be parsed.
    const QByteArray bom("\xEF\xBB\xBF");
    const struct {
        const char *name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"bom.rtf", bom + R"({\rtf1 after mark})", QStringLiteral("after mark")},
        {"bom-space.rtf", bom + " \r\n\t" + R"({\rtf1 after space})",
         QStringLiteral("after space")},
        {"bom-space.wordml", bom + "\n " + kWordML, QStringLiteral("워드 XML\n")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(extractDocumentText(write(QString::fromLatin1(c.name), c.bytes)), c.text)
            << c.name;
}

TEST_F(DocumentTextTest, SpreadsheetsAndUnknownTypesAreNotDocuments)
{
    // A spreadsheet is ruled out first, even when its bytes would read as text.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"data.csv", "a,b\n1,2\n"},
        {"DATA.CSV", "a,b\n"},
        {"table.tsv", "a\tb\n"},
        {"book.xlsx", wordFile(wordParagraph("cells"))},
        {"old.xls", kCompoundFile},
        {"plan.numbers", "x"},
        {"archive.zip", "PK"},
        {"noextension", "text"},
        {"photo.png", "png"},
    };
    // book.xlsx holds the bytes of a proper Word package. Going by content would return "cells",
    // so only a decision by extension gives these results.
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(extractDocumentText(write(name, c.bytes)), std::nullopt) << c.name;
        EXPECT_FALSE(isSupportedDocument(path(name))) << c.name;
    }
}

TEST(DocumentTypesTest, SupportedDocumentsByExtension)
{
    // Nothing is read: the files need not exist.
    for (const char *name : {"a.pdf", "B.PDF", "c.txt", "d.md", "E.Md", "f.markdown", "g.docx",
                             "h.DOCM", "i.dotx", "j.pptx", "k.ppsx", "l.potx", "m.pptm", "n.doc",
                             "o.rtf", "p.rtfd", "q.odt", "r.wordml", "s.log"})
        EXPECT_TRUE(isSupportedDocument(QString::fromLatin1(name))) << name;
    // A name that is nothing but ".md" has no stem and does not count. The old PowerPoint types
    // are refused although ".doc" is accepted, because a ".doc" may hold RTF.
    for (const char *name : {"a.xls", "b.XLSX", "c.xlsm", "d.xltx", "e.csv", "f.tsv",
                             "g.numbers", "h.ppt", "i.pps", "j.jpg", "k.zip", "noext", ".md", ""})
        EXPECT_FALSE(isSupportedDocument(QString::fromLatin1(name))) << name;
}

} // namespace
