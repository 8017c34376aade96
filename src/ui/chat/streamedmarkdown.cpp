#include "ui/chat/streamedmarkdown.h"

#include "platform/threading.h"
#include "ui/editors/markdownrenderer.h"
#include "ui/editors/markdowntextview.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quorlin::ui::chat {

using editors::MarkdownRenderer;

StreamedMarkdown::StreamedMarkdown(QTextDocument &document, Style style)
    : m_document(document), m_style(std::move(style))
{
}

void StreamedMarkdown::reset()
{
    m_closedText.clear();
    m_closedLines = 0;
    m_closedEnd = 0;
}

void StreamedMarkdown::show(const QString &markdown)
{
    Q_ASSERT(isGuiThread());
    if (!markdown.startsWith(m_closedText))
        reset();
    if (m_closedLines > 0) {
        // The open blocks go; the closed ones keep their layout.
        QTextCursor open(&m_document);
        open.setPosition(m_closedEnd);
        open.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        open.removeSelectedText();
        // Removing the separator leaves the merged block with the open block's formats.
        open.setBlockFormat(m_closedBlockFormat);
        open.setBlockCharFormat(m_closedCharFormat);
    }
    const QStringList lines = QStringView(markdown).sliced(m_closedText.size()).toString().split(u'\n');
    const QList<MarkdownRenderer::WrittenBlock> blocks = MarkdownRenderer::appendLines(
        m_document, lines, m_closedLines, {m_style.bodySize, false, m_style.dataRoot});
    if (m_style.lineHeightMultiple) {
        const QTextBlock from = m_closedLines > 0 ? m_document.findBlock(m_closedEnd).next() : QTextBlock();
        editors::MarkdownTextView::applyLineHeights(m_document, *m_style.lineHeightMultiple,
                                                    m_style.bodySize, from);
    }

    // A block is closed once the line after it is complete: a table or a blank run could
    // still take the line being written, and a paragraph could still become a table's header.
    qsizetype closed = 0;
    for (qsizetype k = 0; k + 1 < blocks.size() && blocks[k + 1].line < lines.size() - 1; ++k)
        closed = k + 1;
    if (closed == 0)
        return;
    const qsizetype closedLines = blocks[closed].line;
    for (qsizetype line = 0; line < closedLines; ++line) {
        m_closedText += lines[line];
        m_closedText += u'\n';
    }
    m_closedLines += closedLines;
    m_closedEnd = blocks[closed].position;
    const QTextBlock last = m_document.findBlock(m_closedEnd);
    m_closedBlockFormat = last.blockFormat();
    m_closedCharFormat = last.charFormat();
}

} // namespace quorlin::ui::chat
