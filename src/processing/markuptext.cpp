#include "processing/markuptext.h"

#include "processing/textbudget.h"
#include "processing/ziparchive.h"

#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace quorlin::processing {

namespace {

const QString kOfficeNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTextNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kWordML2003Namespace =
    QStringLiteral("http://schemas.microsoft.com/office/word/2003/wordml");
const QString kWordprocessingNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// An <text:s text:c="N"/> claiming millions of spaces is cut here; the budget catches the rest.
constexpr int kMaxSpaceRun = 1000;

// Collects text within the budget; once the budget is spent the result is nothing.
class TextSink {
public:
    TextSink() : m_budget(TextBudget::kDocumentCharacters) {}

    void append(QStringView text)
    {
        if (m_budget.spend(text.size()))
            m_text += text;
    }
    std::optional<QString> result(const QXmlStreamReader &reader) const
    {
        if (reader.hasError() || m_budget.isSpent())
            return std::nullopt;
        return m_text;
    }

private:
    TextBudget m_budget;
    QString m_text;
};

// True, with the reader put in error, at a DTD or an entity reference left unresolved: the
// formats read here never declare one, and refusing them rules out entity expansion.
bool refuseDtd(QXmlStreamReader &reader)
{
    if (reader.tokenType() == QXmlStreamReader::DTD
        || reader.tokenType() == QXmlStreamReader::EntityReference) {
        reader.raiseError(QStringLiteral("document type declarations are not read"));
        return true;
    }
    return false;
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

std::optional<QString> openDocumentContentText(const QByteArray &contentXml)
{
    QXmlStreamReader reader(contentXml);
    TextSink sink;
    bool inBody = false;
    int skipDepth = 0;
    // Whether each open element is in the text namespace: character data counts only directly
    // inside text elements (paragraphs, spans, links), not in drawing titles and the like.
    std::vector<bool> textElements;
    // White space collapses across element boundaries; true at a paragraph's start so that
    // leading white space reads as nothing.
    bool afterSpace = true;

    while (!reader.atEnd()) {
        reader.readNext();
        if (refuseDtd(reader))
            break;
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartElement: {
            const bool isText = reader.namespaceUri() == kTextNamespace;
            const QStringView name = reader.name();
            textElements.push_back(isText);
            if (skipDepth > 0) {
                ++skipDepth;
                break;
            }
            if (reader.namespaceUri() == kOfficeNamespace && name == u"body")
                inBody = true;
            if (!inBody)
                break;
            if ((reader.namespaceUri() == kOfficeNamespace && name == u"annotation")
                || (isText && (name == u"tracked-changes" || name == u"note-citation"))) {
                skipDepth = 1;
                break;
            }
            if (!isText)
                break;
            if (name == u"p" || name == u"h") {
                afterSpace = true;
            } else if (name == u"s") {
                bool ok = false;
                int count = reader.attributes().value(kTextNamespace, QLatin1String("c")).toInt(&ok);
                count = ok ? std::clamp(count, 0, kMaxSpaceRun) : 1;
                sink.append(QString(count, u' '));
                afterSpace = true;
            } else if (name == u"tab") {
                sink.append(u"\t");
                afterSpace = false;
            } else if (name == u"line-break") {
                sink.append(u"\n");
                afterSpace = true;
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            if (!textElements.empty())
                textElements.pop_back();
            if (skipDepth > 0) {
                --skipDepth;
                break;
            }
            if (reader.namespaceUri() == kOfficeNamespace && reader.name() == u"body")
                inBody = false;
            else if (inBody && reader.namespaceUri() == kTextNamespace
                     && (reader.name() == u"p" || reader.name() == u"h"))
                sink.append(u"\n");
            break;
        }
        case QXmlStreamReader::Characters: {
            if (!inBody || skipDepth > 0 || textElements.empty() || !textElements.back())
                break;
            QString collapsed;
            for (const QChar c : reader.text()) {
                if (isSpace(c)) {
                    if (!afterSpace)
                        collapsed += u' ';
                    afterSpace = true;
                } else {
                    collapsed += c;
                    afterSpace = false;
                }
            }
            sink.append(collapsed);
            break;
        }
        default:
            break;
        }
    }
    return sink.result(reader);
}

std::optional<QString> openDocumentText(const ZipArchive &archive)
{
    const std::optional<QByteArray> content = archive.data(QStringLiteral("content.xml"));
    if (!content)
        return std::nullopt;
    return openDocumentContentText(*content);
}

std::optional<QString> wordMLText(const QByteArray &xml)
{
    // Subtrees whose text is not the body's: headers and footers (Word 2003 keeps them in the
    // section properties), paragraph and run properties, notes and comments.
    static const QSet<QString> skipped = {
        QStringLiteral("hdr"),      QStringLiteral("ftr"),      QStringLiteral("sectPr"),
        QStringLiteral("pPr"),      QStringLiteral("rPr"),      QStringLiteral("footnote"),
        QStringLiteral("endnote"),  QStringLiteral("annotation"),
    };
    QXmlStreamReader reader(xml);
    TextSink sink;
    bool inBody = false;
    bool inRunText = false;
    int skipDepth = 0;
    std::vector<QString> open; // local names of the open WordprocessingML elements' parents

    while (!reader.atEnd()) {
        reader.readNext();
        if (refuseDtd(reader))
            break;
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartElement: {
            const bool isWord = reader.namespaceUri() == kWordML2003Namespace
                                || reader.namespaceUri() == kWordprocessingNamespace;
            const QString name = isWord ? reader.name().toString() : QString();
            const QString parent = open.empty() ? QString() : open.back();
            open.push_back(name);
            if (skipDepth > 0 || skipped.contains(reader.name().toString())) {
                ++skipDepth;
                break;
            }
            if (!isWord)
                break;
            if (name == u"body") {
                inBody = true;
            } else if (inBody && name == u"t") {
                inRunText = true;
            } else if (inBody && parent == u"r") {
                // w:tab also names a tab stop inside the paragraph properties; only a run's
                // own tab is text.
                if (name == u"tab")
                    sink.append(u"\t");
                else if (name == u"br" || name == u"cr")
                    sink.append(u"\n");
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QString name = open.empty() ? QString() : open.back();
            if (!open.empty())
                open.pop_back();
            if (skipDepth > 0) {
                --skipDepth;
                break;
            }
            if (name == u"body")
                inBody = false;
            else if (name == u"t")
                inRunText = false;
            else if (inBody && name == u"p")
                sink.append(u"\n");
            break;
        }
        case QXmlStreamReader::Characters:
            if (inBody && inRunText && skipDepth == 0)
                sink.append(reader.text());
            break;
        default:
            break;
        }
    }
    return sink.result(reader);
}

} // namespace quorlin::processing
