/*
 * Turns imported sources into what a prompt can carry of them: text, an image data URL, or both.
 * fromSource() builds the attachment; attachmentsText() and attachmentImageURLs() then each pick
 * out the part they handle, so a picture without text appears only in the second. Only the texts
 * are held to a budget.
 */
#include "chat/chatattachment.h"

#include "platform/graphemes.h"
#include "storage/imagedataurl.h"
#include "storage/source.h"

#include <QDir>

#include <algorithm>

namespace quorlin::chat {

namespace {

const QString entryHeader = QStringLiteral("[붙인 파일] ");
const QString entrySeparator = QStringLiteral("\n\n");
// Must cover the fixed parts of an entry: 8 characters of header, 1 line break and 2 of separator,
// 11 in all. A header longer than the reserve allows would push the result over budget.
constexpr int reservePerEntry = 16;

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

std::optional<ChatAttachment> ChatAttachment::fromSource(const storage::Source &source,
                                                         const QString &dataRoot)
{
    ChatAttachment attachment;
    attachment.sourceId = source.id;
    if (source.filePath)
        attachment.imageDataURL = storage::imageDataURL(QDir(dataRoot).filePath(*source.filePath));
    // The first field that is present wins, even when its string is empty.
    if (source.content)
        attachment.text = source.content;
    else if (source.ocrText)
        attachment.text = source.ocrText;
    else
        attachment.text = source.transcript;
    attachment.title = source.displayTitle();
    if (!attachment.imageDataURL && !hasText(attachment.text))
        return std::nullopt;
    return attachment;
}

QString attachmentLongTextMark()
{
    return QStringLiteral("\n…(이 파일은 길어서 앞부분만 실었습니다)");
}

QString attachmentsText(const QList<ChatAttachment> &attachments, int budget)
{
    QList<const ChatAttachment *> taken;
    for (const ChatAttachment &attachment : attachments) {
        if (hasText(attachment.text))
            taken.append(&attachment);
    }
    const qsizetype n = taken.size();
    if (n == 0 || budget < 1)
        return {};

    qsizetype remaining = budget;
    for (const ChatAttachment *attachment : taken)
        remaining -= platform::graphemeCount(attachment->title) + reservePerEntry;
    // With a budget of 1000 and titles of 10 and 14 characters, 1000 - 26 - 30 leaves 944, so each
    // share is 472. A longer text keeps 448 characters and gets the 24 of the mark. What a short
    // text leaves unused is not passed on.
    const qsizetype share = std::max<qsizetype>(remaining, 0) / n;
    const QString mark = attachmentLongTextMark();
    const qsizetype markLength = platform::graphemeCount(mark);

    QStringList entries;
    for (const ChatAttachment *attachment : taken) {
        QString body;
        if (remaining >= n) {
            const QString &text = *attachment->text;
            if (platform::graphemeCount(text) <= share)
                body = text;
            else
                body = text.left(platform::graphemePrefixLength(text, share - markLength)) + mark;
        }
        entries.append(entryHeader + attachment->title + QStringLiteral("\n") + body);
    }
    return entries.join(entrySeparator);
}

QStringList attachmentImageURLs(const QList<ChatAttachment> &attachments)
{
    QStringList urls;
    for (const ChatAttachment &attachment : attachments) {
        if (attachment.imageDataURL)
            urls.append(*attachment.imageDataURL);
    }
    return urls;
}

} // namespace quorlin::chat
