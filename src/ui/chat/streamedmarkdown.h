#pragma once

#include <QString>
#include <QTextFormat>

#include <optional>

class QTextDocument;

namespace quorlin::ui::chat {

// Draws a Markdown text that grows piece by piece (a streamed answer) into a document, so that
// an update costs what its piece adds rather than the whole text: a block that text appended
// later cannot change (every line it took, and the line after it, are complete) is laid out
// once; the blocks after it are written again on each update. A text that does not begin with
// the source of those blocks (the cleaning of the answer changed what was shown) is drawn anew.
// Either way the document then equals MarkdownRenderer::render of the whole text, with the line
// heights of MarkdownTextView when a multiple is set.
//
// Threads: GUI thread only.
class StreamedMarkdown {
public:
    struct Style {
        qreal bodySize = 14;
        std::optional<qreal> lineHeightMultiple;
        QString dataRoot; // where relative image addresses are looked up
    };

    // document is not owned and must outlive this object; its content is replaced.
    StreamedMarkdown(QTextDocument &document, Style style);

    // Shows markdown; usually it extends the text shown last.
    void show(const QString &markdown);
    // Forgets the blocks laid out: the next show() draws everything (the colours changed).
    void reset();

    // The length of the source whose blocks are laid out for good.
    qsizetype closedLength() const { return m_closedText.size(); }

private:
    QTextDocument &m_document;
    Style m_style;
    QString m_closedText;      // the source of the closed blocks, each line ended by '\n'
    qsizetype m_closedLines = 0;
    int m_closedEnd = 0;       // the document's length after the closed blocks
    QTextBlockFormat m_closedBlockFormat; // the last closed block's formats
    QTextCharFormat m_closedCharFormat;
};

} // namespace quorlin::ui::chat
