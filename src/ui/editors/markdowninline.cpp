// The inline pass of MarkdownRenderer and its image loading.
#include "ui/editors/markdownrenderer.h"

#include "markdown/markdownsyntax.h"
#include "markdown/richmemodocument.h"
#include "ui/design/theme/apptheme.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <initializer_list>

namespace quorlin::ui::editors {

using design::AppTheme;

namespace {

bool startsWithAny(QStringView text, std::initializer_list<QStringView> prefixes)
{
    for (QStringView prefix : prefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

bool isTrailingPunctuation(QChar c)
{
    static const QString set = QStringLiteral(")].,;:!?\"'》」』");
    return set.contains(c);
}

QTextCharFormat linkFormat(const QTextCharFormat &base, const QUrl &url)
{
    QTextCharFormat link = base;
    link.setAnchor(true);
    link.setAnchorHref(url.toString(QUrl::FullyEncoded));
    link.setForeground(AppTheme::accent().toColor());
    link.setFontUnderline(true);
    return link;
}

// The URL of an address when it may become a link.
std::optional<QUrl> openableUrl(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !MarkdownRenderer::isOpenableLink(url))
        return std::nullopt;
    return url;
}

std::optional<QImage> imageFromFile(const QString &path)
{
    // Only regular files are opened: a FIFO or a device would block or never end.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MarkdownRenderer::imageByteLimit)
        return std::nullopt;
    QImageReader reader(info.absoluteFilePath());
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

void insertImage(QTextCursor &cursor, const QImage &image, const QString &address)
{
    const QByteArray key =
        QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha1).toHex();
    const QUrl name(QStringLiteral("quorlin-image:") + QString::fromLatin1(key));
    cursor.document()->addResource(QTextDocument::ImageResource, name, image);
    qreal width = image.width();
    qreal height = image.height();
    if (width > MarkdownRenderer::maxImageWidth) {
        height *= MarkdownRenderer::maxImageWidth / width;
        width = MarkdownRenderer::maxImageWidth;
    }
    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(width);
    format.setHeight(height);
    cursor.insertImage(format);
}

// The delimited span that starts at `at` with `delimiter`: the index of the closing delimiter,
// or -1 when there is none.
qsizetype closingDelimiter(QStringView text, qsizetype at, QStringView delimiter)
{
    return text.indexOf(delimiter, at + delimiter.size());
}

} // namespace

bool MarkdownRenderer::isOpenableLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

void MarkdownRenderer::renderInline(QTextCursor &cursor, QStringView text,
                                    const QTextCharFormat &base, const Options &options)
{
    qsizetype at = 0;
    const qsizetype n = text.size();
    while (at < n) {
        const QStringView rest = text.sliced(at);
        const QChar c = rest[0];
        // 1. Escapes.
        if (c == u'\\' && rest.size() > 1 && markdown::RichMemoDocument::isEscapablePunctuation(rest[1])) {
            insertText(cursor, QString(rest[1]), base);
            at += 2;
            continue;
        }
        // 2. Images.
        if (rest.startsWith(u"![")) {
            const auto link = markdown::parseLink(rest.sliced(1));
            if (!link) {
                insertText(cursor, QStringLiteral("!"), base);
                at += 1;
                continue;
            }
            if (const auto image = loadImage(link->address, options.dataRoot))
                insertImage(cursor, *image, link->address);
            else
                insertText(cursor, QStringLiteral("🖼 ")
                                      + (link->label.isEmpty() ? link->address : link->label),
                                  base);
            at += 1 + link->end;
            continue;
        }
        // 3. Links; the label is not parsed further.
        if (c == u'[') {
            const auto link = markdown::parseLink(rest);
            if (!link) {
                insertText(cursor, QStringLiteral("["), base);
                at += 1;
                continue;
            }
            const auto url = openableUrl(link->address);
            insertText(cursor, link->label, url ? linkFormat(base, *url) : base);
            at += link->end;
            continue;
        }
        // 4. Line-break tags.
        if (const auto tag = markdown::lineBreakTag(rest)) {
            insertText(cursor, QString(QChar(QChar::LineSeparator)), base);
            at += *tag;
            continue;
        }
        // 5-7. Bold, strikethrough, italic: no word-boundary rules.
        QStringView delimiter;
        if (rest.startsWith(u"**") || rest.startsWith(u"__") || rest.startsWith(u"~~"))
            delimiter = rest.first(2);
        else if (c == u'*' || c == u'_')
            delimiter = rest.first(1);
        if (!delimiter.isEmpty()) {
            const qsizetype close = closingDelimiter(rest, 0, delimiter);
            if (close < 0) {
                insertText(cursor, delimiter.toString(), base);
                at += delimiter.size();
                continue;
            }
            QTextCharFormat styled = base;
            if (delimiter == u"~~")
                styled.setFontStrikeOut(true);
            else if (delimiter.size() == 2)
                styled.setFontWeight(QFont::Bold);
            else
                styled.setFontItalic(true);
            renderInline(cursor, rest.sliced(delimiter.size(), close - delimiter.size()), styled,
                         options);
            at += close + delimiter.size();
            continue;
        }
        // 8. Inline code, unparsed.
        if (c == u'`') {
            const qsizetype close = rest.indexOf(u'`', 1);
            if (close < 0) {
                insertText(cursor, QStringLiteral("`"), base);
                at += 1;
                continue;
            }
            QTextCharFormat code = base;
            code.setFont(monospacedFont(12));
            code.setBackground(AppTheme::subtleFill.current());
            insertText(cursor, rest.sliced(1, close - 1).toString(), code);
            at += close + 1;
            continue;
        }
        // 9. Bare web addresses, without the punctuation that usually closes a sentence.
        if (rest.startsWith(u"http://") || rest.startsWith(u"https://")) {
            qsizetype end = 0;
            while (end < rest.size() && !rest[end].isSpace())
                ++end;
            qsizetype addressEnd = end;
            while (addressEnd > 0 && isTrailingPunctuation(rest[addressEnd - 1]))
                --addressEnd;
            const QString address = rest.first(addressEnd).toString();
            const auto url = openableUrl(address);
            insertText(cursor, address, url ? linkFormat(base, *url) : base);
            if (addressEnd < end)
                insertText(cursor, rest.sliced(addressEnd, end - addressEnd).toString(), base);
            at += end;
            continue;
        }
        // 10. Ordinary text, up to the next character that may start a construct.
        qsizetype end = 0;
        if (c == u'<' || c == u'*' || c == u'_' || c == u'~' || c == u'\\')
            end = 1;
        while (end < rest.size()) {
            const QStringView here = rest.sliced(end);
            if (startsWithAny(here, {u"*", u"_", u"~~", u"`", u"![", u"[", u"<", u"\\",
                                     u"http://", u"https://"}))
                break;
            ++end;
        }
        insertText(cursor, rest.first(end).toString(), base);
        at += end;
    }
}

std::optional<QImage> MarkdownRenderer::loadImage(const QString &address, const QString &dataRoot)
{
    if (address.isEmpty() || address.startsWith(u"http://") || address.startsWith(u"https://"))
        return std::nullopt;
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile()) {
        if (auto image = imageFromFile(url.toLocalFile()))
            return image;
    }
    QString path = address;
    if (path == u"~" || path.startsWith(u"~/"))
        path = QDir::homePath() + path.sliced(1);
    // A relative path means the data root, never the process's working folder.
    if (QDir::isAbsolutePath(path) && QFileInfo::exists(path))
        return imageFromFile(path);
    if (!dataRoot.isEmpty() && QDir::isRelativePath(path)) {
        const QString inRoot = QDir(dataRoot).filePath(path);
        if (QFileInfo::exists(inRoot))
            return imageFromFile(inRoot);
    }
    return std::nullopt;
}

} // namespace quorlin::ui::editors
