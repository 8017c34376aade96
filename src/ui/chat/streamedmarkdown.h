#pragma once

#include <QString>
#include <QTextFormat>

#include <functional>
#include <optional>

class QTextDocument;

namespace quorlin::ui::chat {

// Draws a Markdown text that grows piece by piece (a streamed answer) so that an update costs
// what its piece adds rather than the whole text. A block that text appended later cannot
// change (every line it took, and the line after it, are complete) is laid out once; the
// blocks after it are written again on each update, unless the update only adds plain words
// to the line being written (a paragraph, heading, list item or quote whose text has begun, or
// a line of an open code block), which are added to its block as they are. Since a document
// lays itself out again whole on every change, the closed blocks are kept in a run of
// documents: once the live (last) one holds sealAfter closed blocks it is sealed and the blocks
// after them continue in a new document. A text that does not begin with the source of the
// closed blocks (the cleaning of the answer changed what was shown) is drawn anew in the first
// document.
//
// Read one after the other, the documents' blocks are those of MarkdownRenderer::render of the
// whole text, with the line heights of MarkdownTextView when a multiple is set, except that the
// line being written may be cut into blocks at its wraps (continuedLineProperty).
//
// Threads: GUI thread only.
class StreamedMarkdown {
public:
    static constexpr int sealAfter = 8;
    // On a block that holds wrapped lines of the block before: the line being written is kept
    // in a block of its own, since a change lays its whole block out again, and a paragraph's
    // lines would each be laid out again for every piece after them. Joined when the line ends.
    static constexpr int continuedLineProperty = QTextFormat::UserProperty + 3;

    struct Style {
        qreal bodySize = 14;
        std::optional<qreal> lineHeightMultiple;
        QString dataRoot; // where relative image addresses are looked up
    };

    // The documents drawn into: the first is given; addDocument makes an empty one after the
    // last; dropAddedDocuments removes every one it made. None is owned here; each must stay
    // until dropped.
    struct Documents {
        QTextDocument *first = nullptr;
        std::function<QTextDocument *()> addDocument;
        std::function<void()> dropAddedDocuments;
    };

    StreamedMarkdown(Documents documents, Style style);

    // Shows markdown; usually it extends the text shown last. A table row being written is
    // drawn once its line ends (or at finish()), so that the table is laid out once per row.
    void show(const QString &markdown);
    // Draws what show() left waiting for its line end, as if the text given last ended there.
    void finish();
    // Whether show() left part of the text given last undrawn. What is shown is always the
    // start of what was given.
    bool isWaiting() const { return m_shown.size() < m_given.size(); }
    // Forgets the blocks laid out: the next show() draws everything (the colours changed).
    void reset();
    // Joins the line being written again where it was cut at its wraps, which hold only at the
    // width they were cut at: before the documents take another width.
    void joinWrappedLines();

    // The length of the source whose blocks are laid out for good.
    qsizetype closedLength() const { return m_closedText.size(); }

private:
    // Shows markdown, which extends the text shown (goes on from it and is longer) or not, and
    // begins with the closed blocks' source or not.
    void showUpTo(const QString &markdown, bool extends, bool keepsClosed);
    // Adds what markdown adds to the text shown to the block of the line being written, when
    // that draws it as a new drawing would; whether it did.
    bool extendLine(const QString &markdown);
    // When markdown ends the line being written, the only open block, with plain words or none,
    // and that line's block cannot take in the lines after it, closes it as drawn (with the words
    // added) rather than drawing it again with the next line.
    void closeEndedLine(const QString &markdown);
    // Puts each wrapped line of the last block in a block of its own.
    void splitWrappedLines();
    void draw(const QString &markdown);
    void seal();
    void dropOpenBlocks();

    Documents m_documents;
    Style m_style;
    QTextDocument *m_live;
    QString m_given;           // the text given last
    QString m_shown;           // the text shown last
    QString m_closedText;      // the source of the closed blocks, each line ended by '\n'
    qsizetype m_closedLines = 0;
    int m_liveClosedBlocks = 0;
    int m_closedEnd = 0;       // the live document's length after its closed blocks
    QTextBlockFormat m_closedBlockFormat; // the live document's last closed block's formats
    QTextCharFormat m_closedCharFormat;
    // Where the next open block starts a table: a document begun there would lack the
    // paragraph the table follows, so no seal there.
    bool m_openStartsTable = false;
};

} // namespace quorlin::ui::chat
