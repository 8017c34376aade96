#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::storage {
struct Source;
}

namespace quorlin::chat {

// A file attached to a question, after it was imported as a source: what the prompt carries
// of it. Identified by sourceId.
//
// Any thread (a value); the free functions below are pure.
struct ChatAttachment {
    QString sourceId;
    QString title; // the source's display title
    std::optional<QString> text; // content, else OCR text, else transcript
    std::optional<QString> imageDataURL; // the downscaled image, for an image file

    // The attachment of an imported source: its file (dataRoot + filePath) as an image data URL
    // when it is a readable image, and its text. None when it has neither an image nor a
    // non-empty text (the source itself stays imported). Reads the file; any thread.
    static std::optional<ChatAttachment> fromSource(const storage::Source &source,
                                                    const QString &dataRoot);

    bool operator==(const ChatAttachment &other) const = default;
};

// Appended to a text cut to its share: "\n…(이 파일은 길어서 앞부분만 실었습니다)", 24 characters.
QString attachmentLongTextMark();

// The attachments' texts for the prompt within budget characters (grapheme clusters). Only
// attachments with a non-empty text take part; each becomes "[붙인 파일] " + title + "\n" + body,
// joined with "\n\n". Each entry reserves its title's length + 16; what remains is shared
// equally (integer division), and a longer text is cut to its share minus the mark's length
// and followed by the mark. When the reserves leave less than one character per entry, every
// body is empty. Empty for no such attachment or a budget below 1.
QString attachmentsText(const QList<ChatAttachment> &attachments, int budget);

// Every present image data URL, in attachment order.
QStringList attachmentImageURLs(const QList<ChatAttachment> &attachments);

} // namespace quorlin::chat
