#include "ui/editors/richmemotextview.h"

#include "platform/threading.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/editors/exportedparagraph.h"
#include "ui/editors/markdowncommands.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <cmath>

namespace quorlin::ui::editors {

namespace {

using markdown::RichMemoDocument;
using markdown::RichMemoParagraph;
using Kind = RichMemoDocument::Block::Kind;

// A paragraph of the document as the writer takes it; the composition, when given, is typed in
// at its position inside the run that holds it.
RichMemoParagraph paragraphOf(const QTextBlock &block, int preeditAt = -1,
                              const QString &preedit = {})
{
    RichMemoParagraph paragraph;
    paragraph.block = RichMemoStyler::blockOf(block);
    paragraph.text = block.text();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const auto style = RichMemoStyler::inlineOf(fragment.charFormat());
        if (!paragraph.runs.isEmpty() && paragraph.runs.last().style == style)
            paragraph.runs.last().length += fragment.length();
        else
            paragraph.runs.append({fragment.length(), style});
    }
    if (preeditAt >= 0 && !preedit.isEmpty()) {
        const int at = std::clamp(preeditAt, 0, int(paragraph.text.size()));
        paragraph.text.insert(at, preedit);
        int end = 0;
        bool placed = false;
        for (auto &run : paragraph.runs) {
            end += run.length;
            if (at <= end) {
                run.length += int(preedit.size());
                placed = true;
                break;
            }
        }
        if (!placed)
            paragraph.runs.append(RichMemoParagraph::Run{int(preedit.size()), {}});
    }
    return paragraph;
}

// The number a numbered paragraph shows when the restyle has not given it one yet: one more
// than the same-depth item above, past deeper list items and empty lines.
int fallbackNumber(const QTextBlock &block)
{
    const auto kind = RichMemoStyler::blockOf(block);
    if (kind.kind() != Kind::numbered)
        return 1;
    for (QTextBlock above = block.previous(); above.isValid(); above = above.previous()) {
        const auto other = RichMemoStyler::blockOf(above);
        if (other.kind() == Kind::numbered && other.depth() == kind.depth()) {
            const QVariant stored = above.blockFormat().property(RichMemoStyler::listNumber);
            return (stored.typeId() == QMetaType::Int ? stored.toInt() : fallbackNumber(above)) + 1;
        }
        if (other.isList() && other.depth() > kind.depth())
            continue;
        if (above.length() > 1)
            return 1;
    }
    return 1;
}

} // namespace

RichMemoTextView::RichMemoTextView(RichMemoStyler styler, QWidget *parent)
    : DropIgnoringTextView(parent), m_styler(styler)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int removed, int added) {
                forgetExported(from, added);
                if (!m_isRestyling)
                    noteChange(from, removed, added);
            });
    // The view keeps its own styling in step; whoever binds the text listens after it.
    connect(this, &DropIgnoringTextView::composedTextChanged, this, [this] {
        if (!m_isRestyling && !hasPreedit())
            restyle();
    });
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this,
            &RichMemoTextView::recolourAll);
    connect(&design::AccentColorStore::shared(), &design::AccentColorStore::hexChanged, this,
            &RichMemoTextView::recolourAll);
    // Every path that can change the caret's format ends in a report.
    connect(this, &DropIgnoringTextView::composedTextChanged, this, [this] {
        if (!m_isRestyling)
            reportFormat();
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichMemoTextView::reportFormat);
    connect(this, &QTextEdit::selectionChanged, this, &RichMemoTextView::reportFormat);
    connect(this, &QTextEdit::currentCharFormatChanged, this, &RichMemoTextView::reportFormat);
    // A step added by anything but a command (typing, pasting) drops the names of the steps it
    // replaced; the restyle joined to a command's step keeps its name.
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] {
        if (m_inCommand)
            return;
        const int steps = document()->availableUndoSteps();
        m_undoNames.removeIf([steps, this](const auto &entry) {
            return entry.key() > steps || (entry.key() == steps && !m_isRestyling);
        });
    });
    load(QString());
}

void RichMemoTextView::load(const QString &markdown)
{
    Q_ASSERT(quorlin::isGuiThread());
    const QList<RichMemoParagraph> paragraphs = RichMemoDocument::fromMarkdown(markdown);
    QTextDocument *doc = document();
    m_isRestyling = true;
    doc->setUndoRedoEnabled(false);
    doc->clear();
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setMargin(0);
    frame.setTopMargin(2);
    frame.setBottomMargin(2);
    doc->rootFrame()->setFrameFormat(frame);

    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    bool first = true;
    for (const RichMemoParagraph &paragraph : paragraphs) {
        const QTextBlockFormat format = m_styler.blockFormat(paragraph.block);
        const QTextCharFormat plain = m_styler.charFormat(paragraph.block, {});
        if (first) {
            cursor.setBlockFormat(format);
            cursor.setBlockCharFormat(plain);
            first = false;
        } else {
            cursor.insertBlock(format, plain);
        }
        int at = 0;
        for (const auto &run : paragraph.runs) {
            const int length = std::clamp(run.length, 0, int(paragraph.text.size()) - at);
            if (length > 0)
                cursor.insertText(paragraph.text.mid(at, length),
                                  m_styler.charFormat(paragraph.block, run.style));
            at += length;
        }
        if (at < paragraph.text.size())
            cursor.insertText(paragraph.text.mid(at), plain);
    }
    cursor.endEditBlock();
    m_isRestyling = false;

    m_dirty.reset();
    m_dirtyEverything = true;
    restyle();
    doc->setUndoRedoEnabled(true); // empties the history
    m_undoNames.clear();
    setTextCursor(QTextCursor(doc));
    viewport()->update();
    reportFormat();
}

QString RichMemoTextView::markdown() const
{
    const QTextDocument *doc = document();
    QList<RichMemoParagraph> paragraphs;
    paragraphs.reserve(doc->blockCount());
    const QTextBlock caretBlock = textCursor().block();
    const QTextLayout *caretLayout = caretBlock.layout();
    const QString preedit = caretLayout ? caretLayout->preeditAreaText() : QString();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block == caretBlock && !preedit.isEmpty()) {
            paragraphs.append(paragraphOf(block, caretLayout->preeditAreaPosition(), preedit));
        } else if (const auto *kept = static_cast<const ExportedParagraph *>(block.userData())) {
            paragraphs.append(kept->paragraph);
        } else {
            paragraphs.append(paragraphOf(block));
            // The document owns it and deletes it with its block.
            block.setUserData(new ExportedParagraph(paragraphs.last()));
        }
    }
    return RichMemoDocument::toMarkdown(paragraphs, &m_lineCache);
}

void RichMemoTextView::forgetExported(int from, int added)
{
    // Every change of text or format, the restyle's too, reports the characters it left changed;
    // the blocks that hold them are exported anew. Blocks a change removed took theirs along.
    const QTextDocument *doc = document();
    QTextBlock block = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(from + added);
    for (; block.isValid(); block = block.next()) {
        if (block.userData())
            block.setUserData(nullptr);
        if (block == last)
            break;
    }
}

RichMemoTextView::Block RichMemoTextView::trailingBlock() const
{
    return RichMemoStyler::blockOf(document()->lastBlock());
}

bool RichMemoTextView::showsPlaceholder() const
{
    return document()->isEmpty() && trailingBlock() == Block::body() && !hasPreedit();
}

void RichMemoTextView::noteChange(int from, int removed, int added)
{
    const int delta = added - removed;
    m_lengthChange += delta;
    if (document()->blockCount() != m_restyledBlocks)
        m_paragraphsChanged = true;
    RichMemoStyler::Range edit{from, added};
    RichMemoStyler::Range range = edit;
    if (m_dirty) {
        range = *m_dirty;
        // The older range moves with the text the edit inserted or removed before it.
        if (range.from >= from)
            range.from = std::max(0, range.from + delta);
        else if (range.from + range.length >= from)
            range.length = std::max(0, range.length + delta);
        const int start = std::min(range.from, edit.from);
        const int end = std::max(range.from + range.length, edit.from + edit.length);
        range = {start, end - start};
    }
    const int length = std::max(0, document()->characterCount() - 1);
    if (range.from + range.length > length) {
        range.from = std::min(length, range.from);
        range.length = length - range.from;
    }
    m_dirty = range;
}

void RichMemoTextView::restyle()
{
    Q_ASSERT(quorlin::isGuiThread());
    m_isRestyling = true;
    std::optional<RichMemoStyler::Result> result;
    // An edit inside one paragraph that neither emptied nor filled it moves no number or indent
    // elsewhere: only its paragraph is looked at, which a keystroke in a long note needs.
    if (!m_dirtyEverything && m_dirty && !m_paragraphsChanged) {
        const QTextBlock block = document()->findBlock(m_dirty->from);
        if ((block.length() - m_lengthChange > 1) == (block.length() > 1))
            result = m_styler.restyleWithin(*document(), *m_dirty);
    }
    if (!result)
        result = m_styler.restyle(*document(), m_dirty, m_dirtyEverything);
    m_isRestyling = false;
    m_lastRepaints = result->repainted;
    ++m_restyles;
    m_dirty.reset();
    m_dirtyEverything = false;
    m_restyledBlocks = document()->blockCount();
    m_paragraphsChanged = false;
    m_lengthChange = 0;
}

void RichMemoTextView::recolourAll()
{
    m_isRestyling = true;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        m_styler.applyColours(block);
    document()->markContentsDirty(0, document()->characterCount());
    m_isRestyling = false;
    viewport()->update();
}

bool RichMemoTextView::inCheckboxColumn(QPointF point, int depth, const QRectF &firstLine)
{
    return point.y() >= firstLine.top() && point.y() <= firstLine.bottom()
        && point.x() >= depth * RichMemoStyler::listColumn
        && point.x() < (depth + 1) * RichMemoStyler::listColumn;
}

std::optional<int> RichMemoTextView::checklistParagraph(QPointF point) const
{
    if (document()->isEmpty())
        return std::nullopt;
    const QPointF inDocument =
        point + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(inDocument, Qt::FuzzyHit);
    if (position < 0)
        return std::nullopt;
    const QTextBlock block = document()->findBlock(position);
    const Block kind = RichMemoStyler::blockOf(block);
    const QTextLayout *layout = block.layout();
    if (kind.kind() != Kind::checklist || !layout || layout->lineCount() == 0)
        return std::nullopt;
    const QTextLine line = layout->lineAt(0);
    // x from where the indent starts, y in document coordinates.
    const qreal left = layout->position().x() + line.x() - block.blockFormat().leftMargin();
    const QRectF first(0, layout->position().y() + line.y(), 1, line.height());
    if (!inCheckboxColumn(QPointF(inDocument.x() - left, inDocument.y()), kind.depth(), first))
        return std::nullopt;
    return block.position();
}

// ---- Format at the caret ----

RichMemoTextView::Block RichMemoTextView::typingBlock() const
{
    return RichMemoStyler::blockOf(textCursor().block());
}

RichMemoTextView::Block RichMemoTextView::currentBlock() const
{
    return RichMemoStyler::blockOf(document()->findBlock(textCursor().selectionStart()));
}

RichMemoTextView::Inline RichMemoTextView::currentInline() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return RichMemoStyler::inlineOf(currentCharFormat());
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    int all = 0xF;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start >= end)
                continue;
            const QString text = fragment.text().mid(start - fragment.position(), end - start);
            const bool onlyBreaks = std::all_of(text.begin(), text.end(), [](QChar c) {
                const char16_t u = c.unicode();
                return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
            });
            if (!onlyBreaks)
                all &= RichMemoStyler::inlineOf(fragment.charFormat()).toInt();
        }
    }
    return Inline::fromInt(all);
}

void RichMemoTextView::reportFormat()
{
    Q_EMIT formatReported(currentBlock(), currentInline());
}

// ---- Commands ----

QList<QTextBlock> RichMemoTextView::targetParagraphs() const
{
    const QTextCursor cursor = textCursor();
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    const QTextDocument *doc = document();
    const QTextBlock first = doc->findBlock(from);
    QTextBlock last = doc->findBlock(to);
    QTextBlock trailing;
    // A range ending at the start of a paragraph does not select it; the empty last line joins
    // only when it already has a format of its own.
    if (to > from && last != first && last.position() == to) {
        if (last == doc->lastBlock() && last.length() == 1
            && RichMemoStyler::blockOf(last) != Block::body())
            trailing = last;
        last = last.previous();
    }
    QList<QTextBlock> blocks;
    int withText = 0;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        blocks.append(block);
        withText += block.text().isEmpty() ? 0 : 1;
        if (block == last)
            break;
    }
    if (withText >= 2)
        blocks.removeIf([](const QTextBlock &block) { return block.text().isEmpty(); });
    if (trailing.isValid())
        blocks.append(trailing);
    return blocks;
}

QList<RichMemoTextView::Block> RichMemoTextView::selectedBlocks() const
{
    QList<Block> blocks;
    for (const QTextBlock &block : targetParagraphs())
        blocks.append(RichMemoStyler::blockOf(block));
    if (blocks.isEmpty())
        blocks.append(currentBlock());
    return blocks;
}

bool RichMemoTextView::mutateParagraphs(const Rule &rule)
{
    const QList<QTextBlock> blocks = targetParagraphs();
    if (blocks.isEmpty())
        return false;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (const QTextBlock &block : blocks) {
        QTextBlockFormat format = block.blockFormat();
        format.setProperty(RichMemoStyler::blockToken, rule(RichMemoStyler::blockOf(block)).token());
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
    return true;
}

bool RichMemoTextView::toggleInline(InlineBit bit)
{
    const bool on = currentInline().testFlag(bit);
    QTextCursor selection = textCursor();
    if (!selection.hasSelection()) {
        Inline style = currentInline();
        style.setFlag(bit, !on);
        setCurrentCharFormat(m_styler.charFormat(currentBlock(), style));
        return true;
    }
    const int from = selection.selectionStart();
    const int to = selection.selectionEnd();
    // Collected first: rewriting formats splits and merges the fragments being walked.
    struct Piece {
        int start;
        int end;
        QTextCharFormat format;
    };
    QList<Piece> pieces;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start < end)
                pieces.append({start, end, fragment.charFormat()});
        }
    }
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (Piece &piece : pieces) {
        Inline style = RichMemoStyler::inlineOf(piece.format);
        style.setFlag(bit, !on);
        if (style)
            piece.format.setProperty(RichMemoStyler::inlineBits, int(style.toInt()));
        else
            piece.format.clearProperty(RichMemoStyler::inlineBits);
        cursor.setPosition(piece.start);
        cursor.setPosition(piece.end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(piece.format);
    }
    cursor.endEditBlock();
    return true;
}

bool RichMemoTextView::perform(Command command)
{
    Q_ASSERT(quorlin::isGuiThread());
    if (isReadOnly())
        return false;
    commitPreedit();
    const int stepsBefore = document()->availableUndoSteps();
    m_inCommand = true;
    bool changed = false;
    // A list kind or quote is removed when every selected paragraph already has it.
    const auto toggleKind = [this](Kind kind, const std::function<Block(int)> &make) {
        const QList<Block> blocks = selectedBlocks();
        const bool removing = std::all_of(blocks.begin(), blocks.end(),
                                          [kind](const Block &b) { return b.kind() == kind; });
        return mutateParagraphs([removing, make](const Block &old) {
            if (removing)
                return Block::body();
            return make(old.isList() ? old.depth() : 0);
        });
    };
    switch (command) {
    case Command::title:
    case Command::heading:
    case Command::subheading: {
        const int level = command == Command::title ? 1 : command == Command::heading ? 2 : 3;
        changed = mutateParagraphs([level](const Block &) { return Block::heading(level); });
        break;
    }
    case Command::body:
        changed = mutateParagraphs([](const Block &) { return Block::body(); });
        break;
    case Command::bulleted:
        changed = toggleKind(Kind::bullet, [](int depth) { return Block::bullet(depth); });
        break;
    case Command::numbered:
        changed = toggleKind(Kind::numbered, [](int depth) { return Block::numbered(depth); });
        break;
    case Command::checklist:
        changed = toggleKind(Kind::checklist,
                             [](int depth) { return Block::checklist(depth, false); });
        break;
    case Command::quote:
        changed = toggleKind(Kind::quote, [](int) { return Block::quote(); });
        break;
    case Command::bold:
        changed = toggleInline(InlineBit::bold);
        break;
    case Command::italic:
        changed = toggleInline(InlineBit::italic);
        break;
    case Command::strikethrough:
        changed = toggleInline(InlineBit::strikethrough);
        break;
    }
    m_inCommand = false;
    if (changed)
        nameStep(stepsBefore, MarkdownCommands::title(command));
    viewport()->update();
    reportFormat();
    return changed;
}

QString RichMemoTextView::undoActionName() const
{
    if (!document()->isUndoAvailable())
        return {};
    return m_undoNames.value(document()->availableUndoSteps());
}

QString RichMemoTextView::markerText(const Block &block, int number)
{
    if (block.kind() == Kind::numbered)
        return QString::number(number) + u'.';
    return block.depth() % 2 == 0 ? QStringLiteral("•") : QStringLiteral("◦");
}

void RichMemoTextView::paintEvent(QPaintEvent *event)
{
    DropIgnoringTextView::paintEvent(event);
    QPainter painter(viewport());
    paintDecorations(painter, event->rect());
}

void RichMemoTextView::paintDecorations(QPainter &painter, const QRect &area)
{
    m_lastMarkers = 0;
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QAbstractTextDocumentLayout *documentLayout = document()->documentLayout();
    const int firstVisible =
        documentLayout->hitTest(QPointF(0, area.top()) - offset, Qt::FuzzyHit);
    QTextBlock block = firstVisible >= 0 ? document()->findBlock(firstVisible) : document()->begin();
    const QColor accent = design::AppTheme::accent().toColor();
    for (; block.isValid(); block = block.next()) {
        const QRectF bounds = documentLayout->blockBoundingRect(block).translated(offset);
        if (bounds.top() > area.bottom())
            break;
        const Block kind = RichMemoStyler::blockOf(block);
        const QTextLayout *layout = block.layout();
        if (bounds.bottom() < area.top() || !layout || layout->lineCount() == 0)
            continue;
        if (!kind.isList() && kind.kind() != Kind::quote)
            continue;
        const QPointF at = layout->position() + offset;
        const QTextLine first = layout->lineAt(0);
        const qreal indent = block.blockFormat().leftMargin();
        // The column the markers hang in starts where the indent does.
        const qreal left = at.x() + first.x() - indent;
        if (kind.kind() == Kind::quote) {
            const QTextLine last = layout->lineAt(layout->lineCount() - 1);
            const qreal top = at.y() + first.y();
            const qreal bottom = at.y() + last.y() + last.height();
            QColor bar = accent;
            bar.setAlphaF(0.45);
            painter.fillRect(QRectF(left, top, 2, bottom - top), bar);
            continue;
        }
        const qreal size = m_styler.blockSize(kind);
        const qreal baseline = at.y() + first.y() + first.ascent();
        ++m_lastMarkers;
        if (kind.kind() == Kind::checklist) {
            const qreal side = std::round(size);
            const qreal capHeight = QFontMetricsF(design::designFont(size)).capHeight();
            const QRectF box(left + (kind.depth() + 1) * RichMemoStyler::listColumn
                                 - RichMemoStyler::markerGap - side,
                             baseline - capHeight / 2 - side / 2, side, side);
            QPainterPath outline;
            if (kind.checked()) {
                outline.addRoundedRect(box, 3.5, 3.5);
                painter.fillPath(outline, accent);
                QPainterPath tick;
                tick.moveTo(box.left() + 0.24 * side, box.top() + 0.5 * side);
                tick.lineTo(box.left() + 0.43 * side, box.top() + 0.7 * side);
                tick.lineTo(box.left() + 0.77 * side, box.top() + 0.3 * side);
                painter.strokePath(tick, QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap,
                                              Qt::RoundJoin));
            } else {
                const qreal half = 0.6;
                outline.addRoundedRect(box.adjusted(half, half, -half, -half), 3.5, 3.5);
                painter.strokePath(outline, QPen(design::AppTheme::textTertiary.current(), 1.2));
            }
            continue;
        }
        const QVariant stored = block.blockFormat().property(RichMemoStyler::listNumber);
        const int number = stored.typeId() == QMetaType::Int ? stored.toInt() : fallbackNumber(block);
        const QFont font = design::designFont(size);
        const QString text = markerText(kind, number);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(design::AppTheme::textSecondary.current());
        painter.drawText(QPointF(left + indent - RichMemoStyler::markerGap
                                     - metrics.horizontalAdvance(text),
                                 baseline),
                         text);
    }
}

} // namespace quorlin::ui::editors
