#include "ui/chat/streamedmarkdown.h"

#include "markdown/markdownsyntax.h"
#include "platform/threading.h"
#include "ui/editors/markdownrenderer.h"
#include "ui/editors/markdowntextview.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace quorlin::ui::chat {

using editors::MarkdownRenderer;

namespace {

// The text of a line after its block marker (heading signs, bullet, quote bar, number), which
// appending cannot turn into another kind of block once it starts with a letter.
QStringView lineContent(QStringView line)
{
    QStringView content = line.trimmed();
    if (markdown::heading(line))
        return content.sliced(content.indexOf(u' ') + 1);
    if (markdown::startsWithBulletMarker(content))
        return content.sliced(2);
    if (content.startsWith(u'>')) {
        content = content.sliced(1).trimmed();
        if (markdown::startsWithBulletMarker(content))
            return content.sliced(2);
    }
    if (const auto item = markdown::numberedItem(content))
        return content.sliced(item->textStart);
    return content;
}

bool isPlainPieceCharacter(QChar c)
{
    static const QString punctuation = QStringLiteral(" .,?!:;'\"-%(");
    return c.isLetterOrNumber() || punctuation.contains(c);
}

// Whether appending piece to a text whose last line is line leaves every earlier character as it
// was drawn and draws piece in the line's own format: plain words on a line whose block (a
// paragraph, heading, list item, quote or code line) can become nothing else, since its text
// starts with a letter, perhaps after the marks opening a span (no checkbox, bullet or rule
// either). A character that could close or open a span, escape, link or image, or a new line,
// needs the line drawn again.
bool extendsPlainLine(QStringView line, QStringView piece)
{
    QStringView content = lineContent(line);
    while (!content.isEmpty() && (content.front() == u'*' || content.front() == u'_' || content.front() == u'`'))
        content = content.sliced(1);
    if (content.isEmpty() || !content.front().isLetter() || line.contains(u'|')
        || line.contains(QLatin1String("http")) || line.endsWith(u'\\'))
        return false;
    return std::all_of(piece.begin(), piece.end(), isPlainPieceCharacter);
}

// The length of text without the blanks ending its last line.
qsizetype withoutTrailingBlanks(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return end;
}

// Whether a code fence opened in the lines of source (whole lines, each ended by a line feed,
// starting outside a fence) is still open after them. A table row outside a fence may look like
// a fence: then this answers no.
bool endsInOpenFence(QStringView source)
{
    bool code = false;
    for (const QStringView line : source.tokenize(u'\n')) {
        if (!code && line.contains(u'|'))
            return false;
        if (markdown::trimmedSpacesAndTabs(line).startsWith(QLatin1String("```")))
            code = !code;
    }
    return code;
}

// Whether appending piece to a code line draws piece as it is: it starts no new line and the
// line cannot become the closing fence.
bool extendsCodeLine(QStringView line, QStringView piece)
{
    const QString start = markdown::trimmedSpacesAndTabs(line);
    return !start.isEmpty() && start.front() != u'`'
        && std::none_of(piece.begin(), piece.end(), [](QChar c) { return c == u'\n' || c.isSurrogate(); });
}

// Whether line, the line being written, waits for its line end before it is drawn: a row of the
// table that the complete lines above it (outside a code fence) end with, or the separator being
// written under a possible header. Drawn as it grows, each piece would lay the whole table out
// again; drawn when ended, a row is laid out once.
bool waitsForLineEnd(QStringView openLines, QStringView line)
{
    const QString trimmed = markdown::trimmedSpacesAndTabs(line);
    if (!trimmed.contains(u'|') || endsInOpenFence(openLines))
        return false;
    QList<QStringView> above = openLines.tokenize(u'\n').toContainer();
    if (!above.isEmpty() && above.last().isEmpty())
        above.removeLast();
    // The run of table lines just above: a separator below a line with a bar starts a table.
    qsizetype run = 0;
    while (run < above.size() && markdown::trimmedSpacesAndTabs(above[above.size() - 1 - run]).contains(u'|'))
        ++run;
    if (run == 0)
        return false;
    for (qsizetype k = above.size() - run + 1; k < above.size(); ++k) {
        if (markdown::isTableSeparator(above[k]))
            return true;
    }
    return std::all_of(trimmed.begin(), trimmed.end(),
                       [](QChar c) { return c == u'|' || c == u'-' || c == u':' || c == u' ' || c == u'\t'; });
}

} // namespace

StreamedMarkdown::StreamedMarkdown(Documents documents, Style style)
    : m_documents(std::move(documents)), m_style(std::move(style)), m_live(m_documents.first)
{
    Q_ASSERT(m_live);
}

void StreamedMarkdown::reset()
{
    if (m_live != m_documents.first && m_documents.dropAddedDocuments)
        m_documents.dropAddedDocuments();
    m_live = m_documents.first;
    m_shown.clear();
    m_closedText.clear();
    m_closedLines = 0;
    m_liveClosedBlocks = 0;
    m_closedEnd = 0;
}

void StreamedMarkdown::show(const QString &markdown)
{
    Q_ASSERT(isGuiThread());
    m_given = markdown;
    // The text is compared with what is shown once (the closed text begins the text shown): a
    // long answer is compared whole for every piece.
    const bool goesOn = !m_shown.isEmpty() && markdown.size() >= m_shown.size() && markdown.startsWith(m_shown);
    const bool keepsClosed = goesOn || markdown.startsWith(m_closedText);
    const qsizetype lineStart = markdown.lastIndexOf(u'\n') + 1;
    // The closed text ends with its line feed: it ends before the line being written.
    const qsizetype closed = keepsClosed ? m_closedText.size() : 0;
    const QStringView openLines = QStringView(markdown).sliced(closed, lineStart - closed);
    if (!waitsForLineEnd(openLines, QStringView(markdown).sliced(lineStart))) {
        if (!goesOn || markdown.size() > m_shown.size())
            showUpTo(markdown, goesOn, keepsClosed);
        return;
    }
    // Shown up to the row already, or further: what finish() drew of the row stays until the row
    // ends, rather than going and coming back.
    if (goesOn && m_shown.size() >= lineStart)
        return;
    showUpTo(markdown.left(lineStart), goesOn, keepsClosed);
}

void StreamedMarkdown::finish()
{
    Q_ASSERT(isGuiThread());
    if (isWaiting())
        showUpTo(m_given, true, true);
}

void StreamedMarkdown::showUpTo(const QString &markdown, bool extends, bool keepsClosed)
{
    // The closed blocks' source begins the text shown: a text extending that one keeps them.
    if (!extends && !keepsClosed)
        reset();
    // Most pieces add words to the line being written: they are added to its block as they are.
    if (extends) {
        if (extendLine(markdown)) {
            m_shown = markdown;
            return;
        }
        closeEndedLine(markdown);
    }
    m_shown = markdown;
    draw(markdown);
    if (m_liveClosedBlocks >= sealAfter && !m_openStartsTable && m_documents.addDocument) {
        seal();
        draw(markdown);
    }
}

bool StreamedMarkdown::extendLine(const QString &markdown)
{
    const qsizetype lineStart = m_shown.lastIndexOf(u'\n') + 1;
    const QStringView line = QStringView(m_shown).sliced(lineStart);
    const QStringView piece = QStringView(markdown).sliced(m_shown.size());
    const QStringView openLines = QStringView(m_shown).sliced(m_closedText.size(), lineStart - m_closedText.size());
    const bool code = extendsCodeLine(line, piece) && endsInOpenFence(openLines);
    if (!code && !extendsPlainLine(line, piece))
        return false;
    // One edit: the document lays the change out once, and the cursor does not measure where
    // its text ends after each step.
    QTextCursor end(m_live);
    end.beginEditBlock();
    end.movePosition(QTextCursor::End);
    if (code) {
        end.insertText(piece.toString(), end.block().charFormat());
    } else {
        // A line is drawn without its trailing blanks, which the next words may follow.
        const qsizetype from = withoutTrailingBlanks(m_shown);
        const qsizetype to = withoutTrailingBlanks(markdown);
        if (to > from)
            end.insertText(markdown.sliced(from, to - from), end.block().charFormat());
    }
    end.endEditBlock();
    if (!code)
        splitWrappedLines();
    return true;
}

void StreamedMarkdown::splitWrappedLines()
{
    const QTextBlock tail = m_live->lastBlock();
    const QTextLayout *layout = tail.layout();
    // Not laid out (no width): nothing wraps.
    if (!layout || layout->lineCount() < 2)
        return;
    QList<int> starts;
    for (int k = 1; k < layout->lineCount(); ++k)
        starts.append(tail.position() + layout->lineAt(k).textStart());
    // Laid out alone, each line breaks where it broke in the whole block: the breaks before the
    // last line do not depend on the text after it. Only the block's first part keeps the first
    // line's indent and the top margin, only its last the bottom margin.
    // Cleared rather than set to 0, so that joined they are the block's formats again.
    const QTextBlockFormat format = tail.blockFormat();
    QTextBlockFormat head = format;
    head.clearProperty(QTextFormat::BlockBottomMargin);
    QTextBlockFormat middle = head;
    middle.clearProperty(QTextFormat::BlockTopMargin);
    middle.clearProperty(QTextFormat::TextIndent);
    middle.setProperty(continuedLineProperty, true);
    QTextBlockFormat last = middle;
    if (format.hasProperty(QTextFormat::BlockBottomMargin))
        last.setBottomMargin(format.bottomMargin());
    const QTextCharFormat chars = tail.charFormat();
    QTextCursor cursor(m_live);
    cursor.beginEditBlock();
    cursor.setPosition(tail.position());
    cursor.setBlockFormat(head);
    for (qsizetype k = starts.size() - 1; k >= 0; --k) {
        cursor.setPosition(starts[k]);
        cursor.insertBlock(k == starts.size() - 1 ? last : middle, chars);
    }
    cursor.endEditBlock();
}

void StreamedMarkdown::joinWrappedLines()
{
    QTextBlock first = m_live->lastBlock();
    const QTextBlockFormat last = first.blockFormat();
    if (!last.hasProperty(continuedLineProperty))
        return;
    while (first.blockFormat().hasProperty(continuedLineProperty))
        first = first.previous();
    QTextBlockFormat format = first.blockFormat();
    if (last.hasProperty(QTextFormat::BlockBottomMargin))
        format.setBottomMargin(last.bottomMargin());
    const QTextCharFormat chars = first.charFormat();
    // One edit: the joined block is laid out once.
    QTextCursor cursor(m_live);
    cursor.beginEditBlock();
    for (QTextBlock part = m_live->lastBlock(); part != first; part = m_live->lastBlock()) {
        cursor.setPosition(part.position());
        cursor.deletePreviousChar();
    }
    cursor.setBlockFormat(format);
    cursor.setBlockCharFormat(chars);
    cursor.endEditBlock();
}

void StreamedMarkdown::closeEndedLine(const QString &markdown)
{
    const qsizetype lineStart = m_shown.lastIndexOf(u'\n') + 1;
    const qsizetype lineEnd = markdown.indexOf(u'\n', m_shown.size());
    if (lineStart != m_closedText.size() || lineEnd < 0)
        return;
    // Only a table's header, a blank run or a fence takes in the lines after their first.
    const QStringView ended = QStringView(markdown).sliced(lineStart, lineEnd - lineStart);
    const QString trimmed = markdown::trimmedSpacesAndTabs(ended);
    if (trimmed.isEmpty() || trimmed.contains(u'|') || trimmed.startsWith(QLatin1String("```")))
        return;
    if (lineEnd > m_shown.size()) {
        const QString upToEnd = markdown.left(lineEnd);
        if (!extendLine(upToEnd))
            return;
        m_shown = upToEnd;
    }
    joinWrappedLines();
    m_closedText += ended;
    m_closedText += u'\n';
    ++m_closedLines;
    ++m_liveClosedBlocks;
    m_closedEnd = m_live->characterCount() - 1;
    const QTextBlock last = m_live->lastBlock();
    m_closedBlockFormat = last.blockFormat();
    m_closedCharFormat = last.charFormat();
    const qsizetype nextEnd = markdown.indexOf(u'\n', lineEnd + 1);
    m_openStartsTable = QStringView(markdown).sliced(lineEnd + 1, (nextEnd < 0 ? markdown.size() : nextEnd) - lineEnd - 1)
                            .contains(u'|');
}

void StreamedMarkdown::draw(const QString &markdown)
{
    const bool continues = m_liveClosedBlocks > 0;
    if (!continues)
        m_live->clear();
    // One edit: a shown document lays itself out after each edit, not after each step.
    QTextCursor edit(m_live);
    edit.beginEditBlock();
    if (continues)
        dropOpenBlocks();
    const QStringList lines = QStringView(markdown).sliced(m_closedText.size()).toString().split(u'\n');
    const QList<MarkdownRenderer::WrittenBlock> blocks = MarkdownRenderer::appendLines(
        *m_live, lines, m_closedLines, continues, {m_style.bodySize, false, m_style.dataRoot});
    if (m_style.lineHeightMultiple) {
        const QTextBlock from = continues ? m_live->findBlock(m_closedEnd).next() : QTextBlock();
        editors::MarkdownTextView::applyLineHeights(*m_live, *m_style.lineHeightMultiple,
                                                    m_style.bodySize, from);
    }

    edit.endEditBlock();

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
    m_liveClosedBlocks += int(closed);
    m_closedEnd = blocks[closed].position;
    const QTextBlock last = m_live->findBlock(m_closedEnd);
    m_closedBlockFormat = last.blockFormat();
    m_closedCharFormat = last.charFormat();
    const QStringView next = lines[closedLines];
    m_openStartsTable = next.contains(u'|');
}

void StreamedMarkdown::dropOpenBlocks()
{
    // The closed blocks keep their layout.
    QTextCursor open(m_live);
    open.setPosition(m_closedEnd);
    open.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    open.removeSelectedText();
    // Removing the separator leaves the merged block with the open block's formats.
    open.setBlockFormat(m_closedBlockFormat);
    open.setBlockCharFormat(m_closedCharFormat);
}

void StreamedMarkdown::seal()
{
    QTextCursor edit(m_live);
    edit.beginEditBlock();
    dropOpenBlocks();
    edit.endEditBlock();
    m_live = m_documents.addDocument();
    Q_ASSERT(m_live);
    m_liveClosedBlocks = 0;
    m_closedEnd = 0;
}

} // namespace quorlin::ui::chat
