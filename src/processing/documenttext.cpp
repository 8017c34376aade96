#include "processing/documenttext.h"

#include "processing/markuptext.h"
#include "processing/officexml.h"
#include "processing/pdftext.h"
#include "processing/presentationmarkdown.h"
#include "processing/rtftext.h"
#include "processing/wordmarkdown.h"
#include "processing/ziparchive.h"
#include "storage/filetypes.h"
#include "storage/markdownfiles.h"

#include <QDir>
#include <QFileInfo>

namespace quorlin::processing {

namespace {

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

std::optional<QString> officeText(const QString &path, OfficeKind kind)
{
    const std::optional<QByteArray> bytes = storage::readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    const std::optional<ZipArchive> archive = ZipArchive::open(*bytes);
    if (!archive)
        return std::nullopt;
    std::optional<QString> markdown =
        kind == OfficeKind::word ? wordMarkdown(*archive) : presentationMarkdown(*archive);
    if (!markdown || isBlank(*markdown))
        return std::nullopt;
    return markdown;
}

// The readers of the word-processing family go by content, as a reader that detects the
// format would: the extension only says the file belongs to the family.
std::optional<QString> richText(const QByteArray &bytes)
{
    qsizetype start = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        start = 3;
    while (start < bytes.size() && QChar::isSpace(uchar(bytes[start])))
        ++start;
    // The readers get the bytes from the detected start, so this check alone decides: a
    // reader checking again by its own rules would refuse what was recognised here.
    const QByteArray content = bytes.mid(start);
    if (content.startsWith("{\\rtf"))
        return rtfText(content);
    // A zip archive's offsets count from the file's first byte, so it keeps every byte.
    if (content.startsWith("PK\x03\x04")) {
        const std::optional<ZipArchive> archive = ZipArchive::open(bytes);
        return archive ? openDocumentText(*archive) : std::nullopt;
    }
    if (content.startsWith("<"))
        return wordMLText(content);
    // Anything else, the compound-file container of legacy binary Word documents included,
    // has no reader.
    return std::nullopt;
}

std::optional<QString> importableText(const QString &path)
{
    // An RTFD document is a folder whose text is its TXT.rtf.
    const QString file = QFileInfo(path).isDir()
                             ? QDir(path).filePath(QStringLiteral("TXT.rtf"))
                             : path;
    const std::optional<QByteArray> bytes = storage::readFileBytes(file);
    if (!bytes)
        return std::nullopt;
    std::optional<QString> text = richText(*bytes);
    if (!text || isBlank(*text))
        return std::nullopt;
    return text;
}

} // namespace

const QSet<QString> &spreadsheetExtensions()
{
    static const QSet<QString> extensions = {
        QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("xlsm"),
        QStringLiteral("xltx"), QStringLiteral("csv"), QStringLiteral("tsv"),
        QStringLiteral("numbers"),
    };
    return extensions;
}

const QSet<QString> &importableExtensions()
{
    static const QSet<QString> extensions = {
        QStringLiteral("doc"), QStringLiteral("rtf"), QStringLiteral("rtfd"),
        QStringLiteral("odt"), QStringLiteral("wordml"),
    };
    return extensions;
}

bool isSpreadsheetFile(const QString &path)
{
    return spreadsheetExtensions().contains(storage::lowerPathExtension(path));
}

std::optional<QString> extractDocumentText(const QString &path)
{
    if (storage::isPdfFile(path)) {
        const std::optional<PdfContent> pdf = readPdf(path);
        return pdf ? pdf->text : std::nullopt;
    }
    if (isSpreadsheetFile(path))
        return std::nullopt;
    const OfficeKind kind = officeKind(path);
    if (kind != OfficeKind::other)
        return officeText(path, kind);
    if (storage::isPlainTextFile(path)) {
        return storage::readUtf8File(path);
    }
    if (importableExtensions().contains(storage::lowerPathExtension(path)))
        return importableText(path);
    return std::nullopt;
}

bool isSupportedDocument(const QString &path)
{
    if (isSpreadsheetFile(path))
        return false;
    if (storage::isPdfFile(path) || storage::isPlainTextFile(path))
        return true;
    if (officeKind(path) != OfficeKind::other)
        return true;
    return importableExtensions().contains(storage::lowerPathExtension(path));
}

} // namespace quorlin::processing
