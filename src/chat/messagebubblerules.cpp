/*
 * Decides which images and which preview text a chat message shows, working from values passed in.
 * attachmentImagePaths looks up memos through a callback and uses imageMimeType to tell whether an
 * imported file is an image. For a preview, memoPreviewSource or wikiPreviewSource picks the full
 * text, which referencePreviewText can then shorten to a budget.
 */
#include "chat/messagebubblerules.h"

#include "platform/graphemes.h"
#include "storage/filetypes.h"

#include <QDir>

namespace quorlin::chat {

std::optional<QString> imageMimeType(const QString &path)
{
    const QString extension = storage::lowerPathExtension(path);
    if (extension == u"png")
        return QStringLiteral("image/png");
    if (extension == u"jpg" || extension == u"jpeg")
        return QStringLiteral("image/jpeg");
    if (extension == u"gif")
        return QStringLiteral("image/gif");
    if (extension == u"webp")
        return QStringLiteral("image/webp");
    return std::nullopt;
}

QStringList attachmentImagePaths(const QList<ChatReference> &references,
                                 const std::function<std::optional<storage::Source>(const QString &)> &findSource,
                                 const QString &dataRoot)
{
    QStringList paths;
    // Calling an empty std::function throws, so a missing lookup gives no images instead.
    if (!findSource)
        return paths;
    for (const ChatReference &reference : references) {
        if (reference.kind == ChatReferenceKind::wiki)
            continue;
        const std::optional<storage::Source> memo = findSource(reference.id);
        if (!memo)
            continue;
        // A screenshot is taken without checking its extension, and the memo's file is then not
        // looked at. filePath() only joins the path; it does not check that the file exists.
        if (memo->screenshotPath)
            paths.append(QDir(dataRoot).filePath(*memo->screenshotPath));
        else if (memo->filePath && imageMimeType(*memo->filePath))
            paths.append(QDir(dataRoot).filePath(*memo->filePath));
    }
    return paths;
}

QString memoPreviewSource(const storage::Source &memo, const std::optional<QString> &note)
{
    for (const std::optional<QString> &text : {note, memo.summary, memo.content, memo.ocrText})
        if (text)
            return *text;
    return QString();
}

QString wikiPreviewSource(const storage::Wiki &page, const std::optional<QString> &pageText)
{
    if (pageText)
        return *pageText;
    return page.summary.value_or(QString());
}

namespace {

bool isBlank(const QString &line)
{
    for (const QChar c : line)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

// The first budget clusters of line, cut back to before its last U+0020 when it has one.
QString cutToWord(const QString &line, qsizetype budget)
{
    const QString head = line.left(platform::graphemePrefixLength(line, budget));
    const qsizetype space = head.lastIndexOf(u' ');
    return space >= 0 ? head.left(space) : head;
}

} // namespace

QString referencePreviewText(const QString &text, qsizetype budget)
{
    QStringList lines = text.split(u'\n');
    // split() gives at least one element even for empty text, so first() is valid here. The
    // heading is handled before blank lines, so it is recognised on the very first line only.
    if (lines.first().startsWith(QStringLiteral("# ")))
        lines.removeFirst();
    while (!lines.isEmpty() && isBlank(lines.first()))
        lines.removeFirst();
    if (lines.isEmpty())
        return QString();
    QStringList kept;
    qsizetype used = 0;
    for (const QString &line : std::as_const(lines)) {
        // The extra one stands for the line break. With a budget of 10, "abcd" and "efgh" cost 5
        // each and fit; a further "ij" costs 3, 13 exceeds 10, and the result is
        // "abcd\nefgh\n\n…".
        const qsizetype cost = platform::graphemeCount(line) + 1;
        if (used + cost <= budget) {
            kept.append(line);
            used += cost;
            continue;
        }
        if (kept.isEmpty())
            kept.append(cutToWord(line, budget));
        return kept.join(u'\n').trimmed() + QStringLiteral("\n\n…");
    }
    return kept.join(u'\n').trimmed();
}

} // namespace quorlin::chat
