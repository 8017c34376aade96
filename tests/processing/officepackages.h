#pragma once

// Builders of small Word and PowerPoint packages for the reader tests, shaped like what Word and
// LibreOffice write (namespaces, run properties, section properties, relationships).

#include "processing/ziparchive.h"

#include "support/zipwriter.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <gtest/gtest.h>

namespace quorlin::test {

inline const QByteArray kXmlDeclaration =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n";

inline QByteArray wordDocumentXml(const QByteArray &bodyInner)
{
    return kXmlDeclaration
           + R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
             R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
             "<w:body>"
           + bodyInner
           + R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>)";
}

// One paragraph with one run; `text` is XML already escaped by the caller.
inline QByteArray wordParagraph(const QByteArray &text, const QByteArray &paragraphProperties = {},
                                const QByteArray &runProperties = {})
{
    QByteArray xml = "<w:p>";
    if (!paragraphProperties.isEmpty())
        xml += "<w:pPr>" + paragraphProperties + "</w:pPr>";
    xml += "<w:r>";
    if (!runProperties.isEmpty())
        xml += "<w:rPr>" + runProperties + "</w:rPr>";
    return xml + R"(<w:t xml:space="preserve">)" + text + "</w:t></w:r></w:p>";
}

inline QByteArray wordStyled(const QByteArray &text, const QByteArray &styleId)
{
    return wordParagraph(text, R"(<w:pStyle w:val=")" + styleId + R"("/>)");
}

inline QByteArray wordNumbered(const QByteArray &text, const QByteArray &numId,
                               const QByteArray &level)
{
    return wordParagraph(text, R"(<w:numPr><w:ilvl w:val=")" + level + R"("/><w:numId w:val=")"
                                   + numId + R"("/></w:numPr>)");
}

// A table from rows of cells, each cell one paragraph of already escaped XML.
inline QByteArray wordTable(const QList<QList<QByteArray>> &rows)
{
    QByteArray xml = R"(<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr>)";
    for (const QList<QByteArray> &row : rows) {
        xml += "<w:tr>";
        for (const QByteArray &cell : row)
            xml += R"(<w:tc><w:tcPr><w:tcW w:w="1000"/></w:tcPr>)" + cell + "</w:tc>";
        xml += "</w:tr>";
    }
    return xml + "</w:tbl>";
}

inline processing::ZipArchive openPackage(const QList<QPair<QString, QByteArray>> &members)
{
    std::optional<processing::ZipArchive> archive =
        processing::ZipArchive::open(officePackage(members));
    if (!archive) {
        ADD_FAILURE() << "package not readable";
        return *processing::ZipArchive::open(ZipWriter().bytes());
    }
    return *archive;
}

// Limits small enough that a test can pass them with a few hundred kilobytes of text.
inline constexpr processing::ZipArchive::Limits kSmallLimits{.maxEntryBytes = 1024 * 1024,
                                                             .maxDocumentBytes = 1024 * 1024};

inline processing::ZipArchive openSmallPackage(const QList<QPair<QString, QByteArray>> &members)
{
    std::optional<processing::ZipArchive> archive =
        processing::ZipArchive::open(officePackage(members), kSmallLimits);
    if (!archive) {
        ADD_FAILURE() << "package not readable";
        return *processing::ZipArchive::open(ZipWriter().bytes());
    }
    return *archive;
}

// `inner` wrapped in `depth` levels of the element that `open` and `close` begin and end.
inline QByteArray nestedXml(const QByteArray &open, const QByteArray &inner,
                            const QByteArray &close, int depth)
{
    return open.repeated(depth) + inner + close.repeated(depth);
}

inline QByteArray presentationSlideXml(const QByteArray &shapes)
{
    return kXmlDeclaration
           + R"(<p:sld xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
             R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" )"
             R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
             "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/></p:nvGrpSpPr>"
           + shapes + "</p:spTree></p:cSld></p:sld>";
}

// A shape; `placeholderType` empty makes a text box, "-" a placeholder without a type.
inline QByteArray presentationShape(const QByteArray &placeholderType,
                                    const QList<QByteArray> &paragraphs)
{
    QByteArray xml = R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Shape"/><p:cNvSpPr/><p:nvPr>)";
    if (placeholderType == "-")
        xml += R"(<p:ph idx="1"/>)";
    else if (!placeholderType.isEmpty())
        xml += R"(<p:ph type=")" + placeholderType + R"("/>)";
    xml += "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>";
    for (const QByteArray &paragraph : paragraphs)
        xml += R"(<a:p><a:r><a:rPr lang="ko-KR"/><a:t>)" + paragraph + "</a:t></a:r></a:p>";
    return xml + "</p:txBody></p:sp>";
}

inline QByteArray relationshipsXml(const QList<QPair<QByteArray, QByteArray>> &typeAndTarget)
{
    QByteArray xml = kXmlDeclaration
                     + R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    int id = 1;
    for (const auto &[type, target] : typeAndTarget) {
        xml += R"(<Relationship Id="rId)" + QByteArray::number(id++)
               + R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)"
               + type + R"(" Target=")" + target + R"("/>)";
    }
    return xml + "</Relationships>";
}

// The presentation part listing relationship ids rId1, rId2, ... in this order.
inline QByteArray presentationXml(int slideCount)
{
    QByteArray xml = kXmlDeclaration
                     + R"(<p:presentation xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" )"
                       R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                       "<p:sldIdLst>";
    for (int i = 1; i <= slideCount; ++i) {
        xml += R"(<p:sldId id=")" + QByteArray::number(255 + i) + R"(" r:id="rId)"
               + QByteArray::number(i) + R"("/>)";
    }
    return xml + R"(</p:sldIdLst><p:sldSz cx="12192000" cy="6858000"/></p:presentation>)";
}

// The bytes of a whole .docx whose body is bodyInner (wordParagraph() and friends).
inline QByteArray wordFile(const QByteArray &bodyInner)
{
    return officePackage({{QStringLiteral("word/document.xml"), wordDocumentXml(bodyInner)}});
}

// The bytes of a whole .pptx with one slide per title, in order.
inline QByteArray presentationFile(const QList<QByteArray> &slideTitles)
{
    QList<QPair<QString, QByteArray>> members;
    QList<QPair<QByteArray, QByteArray>> relationships;
    for (qsizetype i = 0; i < slideTitles.size(); ++i) {
        const QByteArray name = "slides/slide" + QByteArray::number(i + 1) + ".xml";
        relationships.append(qMakePair(QByteArray("slide"), name));
        members.append({QString::fromLatin1("ppt/" + name),
                        presentationSlideXml(presentationShape("title", {slideTitles[i]}))});
    }
    members.append({QStringLiteral("ppt/presentation.xml"),
                    presentationXml(int(slideTitles.size()))});
    members.append({QStringLiteral("ppt/_rels/presentation.xml.rels"),
                    relationshipsXml(relationships)});
    return officePackage(members);
}

} // namespace quorlin::test
