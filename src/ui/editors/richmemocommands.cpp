// RichMemoTextView: the formatting commands, the clipboard, the mouse (checkbox clicks, the
// context menu) and the list markers, checkboxes and quote bar painted over the text.

#include "ui/editors/richmemotextview.h"

#include "platform/threading.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/editors/markdowncommands.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <cmath>

namespace quorlin::ui::editors {

namespace {

using markdown::RichMemoDocument;
using markdown::RichMemoParagraph;
using Block = RichMemoDocument::Block;
using Kind = Block::Kind;
using InlineBit = RichMemoDocument::InlineBit;

// The number a numbered paragraph shows when the restyle has not given it one yet: one more
// than the same-depth item above, past deeper list items and empty lines.
int fallbackNumber(const QTextBlock &block)
{
    // Walks upwards to the nearest numbered item of the same depth. Below an item showing 3 and a
    // deeper bullet, the result is 4. A paragraph with text that is neither such an item nor a
    // deeper list item ends the run, and counting starts at 1.
    const auto kind = RichMemoStyler::blockOf(block);
    if (kind.kind() != Kind::numbered)
        return 1;
    for (QTextBlock above = block.previous(); above.isValid(); above = above.previous()) {
        const auto other = RichMemoStyler::blockOf(above);
        if (other.kind() == Kind::numbered && other.depth() == kind.depth()) {
            // The type check tells a missing number from a stored one. Without a stored number the
            // item above works out its own the same way; each call starts higher in the document,
            // so the recursion ends.
            const QVariant stored = above.blockFormat().property(RichMemoStyler::listNumber);
            return (stored.typeId() == QMetaType::Int ? stored.toInt() : fallbackNumber(above)) + 1;
        }
        if (other.isList() && other.depth() > kind.depth())
            continue;
        // length() counts the paragraph separator, so 1 means an empty line, which does not
        // interrupt the numbering.
        if (above.length() > 1)
            return 1;
    }
    return 1;
}

} // namespace

const QString RichMemoTextView::markdownMimeType = QStringLiteral("application/x-quorlin-markdown");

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
        // With "ab" at 0 and "cd" at 3, a selection from 0 to 3 targets only "ab". An empty last
        // line reached this way is set aside instead, provided its block is something other than
        // body.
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
    // Across two or more paragraphs with text, the blank lines between them keep their format.
    // With one or none they stay in the list, so a command still works on an empty line.
    if (withText >= 2)
        blocks.removeIf([](const QTextBlock &block) { return block.text().isEmpty(); });
    // Added after the filter, which would have removed it for being empty.
    if (trailing.isValid())
        blocks.append(trailing);
    return blocks;
}

QList<RichMemoTextView::Block> RichMemoTextView::selectedBlocks() const
{
    QList<Block> blocks;
    for (const QTextBlock &block : targetParagraphs())
        blocks.append(RichMemoStyler::blockOf(block));
    // Callers get at least one block; an all_of over an empty list would be true and make
    // toggleKind in perform() remove a format.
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
    // The edit block joins all paragraphs into one undo step.
    cursor.beginEditBlock();
    for (const QTextBlock &block : blocks) {
        QTextBlockFormat format = block.blockFormat();
        // The rule maps the old block to the new one and only the token is written; the rest of
        // the format is carried over. Changing formats neither adds nor removes paragraphs, so the
        // collected blocks stay valid during the loop.
        format.setProperty(RichMemoStyler::blockToken, rule(RichMemoStyler::blockOf(block)).token());
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
    return true;
}

bool RichMemoTextView::toggleInline(InlineBit bit)
{
    // The state reported by currentInline() decides for the whole selection, so a mixed selection
    // ends up uniform instead of having each piece flipped.
    const bool on = currentInline().testFlag(bit);
    QTextCursor selection = textCursor();
    if (!selection.hasSelection()) {
        // With no selection there is no text to rewrite; the new format applies to what is typed
        // next at the caret.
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
            // Each fragment is clipped to the selection: for a selection of 4 to 9, a fragment
            // spanning 2 to 6 contributes 4 to 6.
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
        // When no bit is left the property is removed rather than stored as 0, so the format
        // compares equal to one that never had it. Other properties, such as the font weight, are
        // not touched here.
        if (style)
            piece.format.setProperty(RichMemoStyler::inlineBits, int(style.toInt()));
        else
            piece.format.clearProperty(RichMemoStyler::inlineBits);
        // Formatting does not change the text's length, so the positions collected earlier still
        // hold.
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
    // The composition is committed before the undo steps are counted, so a step it adds is not
    // taken for the command's own.
    commitPreedit();
    const int stepsBefore = document()->availableUndoSteps();
    // The flag covers just the switch below; a return added in there would have to clear it first.
    m_inCommand = true;
    bool changed = false;
    // A list kind or quote is removed when every selected paragraph already has it.
    const auto toggleKind = [this](Kind kind, const std::function<Block(int)> &make) {
        // One bullet and one body paragraph become two bullets; two bullets become body. The depth
        // survives a change between list kinds, so a bullet at depth 2 becomes a numbered item at
        // depth 2, while anything outside a list starts at depth 0.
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
        // Headings do not toggle: repeating the command sets the same level again, and only the
        // body command takes it away.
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
    // Names are looked up by the number of steps that can be undone, and a step without a name
    // gives an empty string.
    return m_undoNames.value(document()->availableUndoSteps());
}

QString RichMemoTextView::markerText(const Block &block, int number)
{
    if (block.kind() == Kind::numbered)
        return QString::number(number) + u'.';
    // Bullets alternate with depth: filled at 0 and 2, hollow at 1 and 3.
    return block.depth() % 2 == 0 ? QStringLiteral("•") : QStringLiteral("◦");
}

void RichMemoTextView::paintEvent(QPaintEvent *event)
{
    // The text is painted first, so the decorations lie on top. In a scroll area the painter has
    // to be opened on the viewport, not on the widget itself.
    DropIgnoringTextView::paintEvent(event);
    QPainter painter(viewport());
    paintDecorations(painter, event->rect());
}

void RichMemoTextView::paintDecorations(QPainter &painter, const QRect &area)
{
    // Counts the list markers drawn in this pass; quote bars are left out.
    m_lastMarkers = 0;
    painter.setRenderHint(QPainter::Antialiasing);
    // Adding this turns document coordinates into viewport ones: scrolled down by 120, a line at
    // 130 is drawn at 10.
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QAbstractTextDocumentLayout *documentLayout = document()->documentLayout();
    // The hit test takes document coordinates, hence the subtraction. Starting at the paragraph
    // nearest the area's top spares walking a long document from its beginning.
    const int firstVisible =
        documentLayout->hitTest(QPointF(0, area.top()) - offset, Qt::FuzzyHit);
    QTextBlock block = firstVisible >= 0 ? document()->findBlock(firstVisible) : document()->begin();
    const QColor accent = design::AppTheme::accent().toColor();
    for (; block.isValid(); block = block.next()) {
        // Paragraphs come in order from top to bottom, so the first one below the area ends the
        // walk.
        const QRectF bounds = documentLayout->blockBoundingRect(block).translated(offset);
        if (bounds.top() > area.bottom())
            break;
        const Block kind = RichMemoStyler::blockOf(block);
        // A paragraph that has not been laid out has no first line to place a marker against and
        // is skipped.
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
            // The bar runs from the top of the first line to the bottom of the last, so a wrapped
            // quote gets one unbroken bar.
            const QTextLine last = layout->lineAt(layout->lineCount() - 1);
            const qreal top = at.y() + first.y();
            const qreal bottom = at.y() + last.y() + last.height();
            QColor bar = accent;
            bar.setAlphaF(0.45);
            painter.fillRect(QRectF(left, top, 2, bottom - top), bar);
            continue;
        }
        const qreal size = m_styler.blockSize(kind);
        // Markers share the baseline of the first line, so they line up with the text whatever the
        // line height is.
        const qreal baseline = at.y() + first.y() + first.ascent();
        ++m_lastMarkers;
        if (kind.kind() == Kind::checklist) {
            // The box ends markerGap before the right edge of its depth's column and is centred on
            // half the capital height. With baseline 100, capital height 10 and side 14 its centre
            // is at 95, so it spans 88 to 102.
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
                // The tick is given in fractions of the side, so it scales with the text: for side
                // 14 it starts 3.36 from the left and 7 from the top.
                tick.moveTo(box.left() + 0.24 * side, box.top() + 0.5 * side);
                tick.lineTo(box.left() + 0.43 * side, box.top() + 0.7 * side);
                tick.lineTo(box.left() + 0.77 * side, box.top() + 0.3 * side);
                painter.strokePath(tick, QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap,
                                              Qt::RoundJoin));
            } else {
                // Half of the 1.2 pen. The inset puts the stroke's outer edge where the filled box
                // ends, so the box does not change size when toggled.
                const qreal half = 0.6;
                outline.addRoundedRect(box.adjusted(half, half, -half, -half), 3.5, 3.5);
                painter.strokePath(outline, QPen(design::AppTheme::textTertiary.current(), 1.2));
            }
            continue;
        }
        const QVariant stored = block.blockFormat().property(RichMemoStyler::listNumber);
        // An item without a stored number still gets one to show, worked out from the items above
        // it.
        const int number = stored.typeId() == QMetaType::Int ? stored.toInt() : fallbackNumber(block);
        const QFont font = design::designFont(size);
        const QString text = markerText(kind, number);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(design::AppTheme::textSecondary.current());
        // Subtracting the text's width aligns markers on the right, so "9." and "10." end at the
        // same distance from the text.
        painter.drawText(QPointF(left + indent - RichMemoStyler::markerGap
                                     - metrics.horizontalAdvance(text),
                                 baseline),
                         text);
    }
}

// ---- Mouse and menu ----

bool RichMemoTextView::inCheckboxColumn(QPointF point, int depth, const QRectF &firstLine)
{
    // The whole column beside the first line reacts, not just the drawn box. The right edge is
    // excluded, so the columns of two neighbouring depths never both match.
    return point.y() >= firstLine.top() && point.y() <= firstLine.bottom()
        && point.x() >= depth * RichMemoStyler::listColumn
        && point.x() < (depth + 1) * RichMemoStyler::listColumn;
}

std::optional<int> RichMemoTextView::checklistParagraph(QPointF point) const
{
    if (document()->isEmpty())
        return std::nullopt;
    // The mouse reports viewport coordinates; adding the scroll offsets gives document ones, the
    // reverse of the shift used when painting.
    const QPointF inDocument =
        point + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The fuzzy test finds the nearest text even for a point in the margin, where the checkbox is.
    // It also answers for points far away, so the column check below has to narrow it down.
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
    // Only the top and bottom of this rectangle are used; its x and width are placeholders.
    const QRectF first(0, layout->position().y() + line.y(), 1, line.height());
    if (!inCheckboxColumn(QPointF(inDocument.x() - left, inDocument.y()), kind.depth(), first))
        return std::nullopt;
    return block.position();
}

// ---- Format at the caret ----

void RichMemoTextView::mousePressEvent(QMouseEvent *event)
{
    // Committing the composition can change the text and its layout, so it comes before the hit
    // test.
    commitPreedit();
    if (!isReadOnly() && event->button() == Qt::LeftButton) {
        if (const auto position = checklistParagraph(event->position())) {
            const QTextBlock block = document()->findBlock(*position);
            const Block old = RichMemoStyler::blockOf(block);
            const int steps = document()->availableUndoSteps();
            // A separate cursor makes the edit, so the view's own caret and selection are not
            // moved by it.
            QTextCursor edit(block);
            edit.beginEditBlock();
            QTextBlockFormat format = block.blockFormat();
            format.setProperty(RichMemoStyler::blockToken,
                               Block::checklist(old.depth(), !old.checked()).token());
            edit.setBlockFormat(format);
            edit.endEditBlock();
            // The step is named after what the click did, which is the opposite of the old state.
            nameStep(steps, old.checked() ? QStringLiteral("체크 해제") : QStringLiteral("체크"));
            viewport()->update();
            reportFormat();
            event->accept();
            return; // the caret stays where it was
        }
    }
    DropIgnoringTextView::mousePressEvent(event);
}

void RichMemoTextView::tidySeparators(QMenu *menu)
{
    bool previousWasSeparator = true; // a separator may not start the menu
    // actions() returns a copy of the list, so removing from the menu inside the loop is sound. A
    // menu of separator, A, separator, separator, B, separator becomes A, separator, B once the
    // loop below has dropped the last one.
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() && previousWasSeparator) {
            menu->removeAction(action);
            continue;
        }
        previousWasSeparator = action->isSeparator();
    }
    while (!menu->actions().isEmpty() && menu->actions().last()->isSeparator())
        menu->removeAction(menu->actions().last());
}

void RichMemoTextView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu belongs to the caller and may be null when there is nothing to offer.
    QMenu *menu = createStandardContextMenu(event->pos());
    if (!menu)
        return;
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's only submenus here are the writing-direction and Unicode-control ones.
    const bool clearing = selectsEverything();
    for (QAction *action : menu->actions()) {
        if (action->menu())
            menu->removeAction(action);
        // Cutting or deleting everything drops the format of the line left, as by the keys.
        if (clearing
            && (action->objectName() == u"edit-cut" || action->objectName() == u"edit-delete"))
            connect(action, &QAction::triggered, this, &RichMemoTextView::dropClearedFormat);
    }
    // Runs after the submenus are gone, because their removal can leave separators side by side or
    // at the end.
    tidySeparators(menu);
    menu->popup(event->globalPos());
}

// ---- Clipboard ----

QList<RichMemoParagraph> RichMemoTextView::selectedParagraphs() const
{
    const QTextCursor selection = textCursor();
    const int from = selection.selectionStart();
    const int to = selection.selectionEnd();
    QList<RichMemoParagraph> paragraphs;
    // A paragraph that merely touches the end of the selection is included. With "ab" at 0 and
    // "cd" at 3, a selection from 0 to 3 gives "ab" and an empty paragraph, which keeps the
    // selected line break.
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        RichMemoParagraph paragraph;
        paragraph.block = RichMemoStyler::blockOf(block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int pieceFrom = std::max(from, fragment.position());
            const int pieceTo = std::min(to, fragment.position() + fragment.length());
            if (pieceFrom >= pieceTo)
                continue;
            // Text and run are added together, so the run lengths add up to the length of the
            // text.
            paragraph.text += fragment.text().mid(pieceFrom - fragment.position(), pieceTo - pieceFrom);
            paragraph.runs.append(
                {pieceTo - pieceFrom, RichMemoStyler::inlineOf(fragment.charFormat())});
        }
        paragraphs.append(paragraph);
        if (block.position() + block.length() > to)
            break;
    }
    return paragraphs;
}

QString RichMemoTextView::selectionMarkerText() const
{
    const QTextCursor selection = textCursor();
    const int from = selection.selectionStart();
    const int to = selection.selectionEnd();
    QStringList lines;
    // A paragraph starting exactly at the selection's end adds no line here, unlike in
    // selectedParagraphs().
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        QString line;
        const Block kind = RichMemoStyler::blockOf(block);
        // The marker is included only when the selection covers the paragraph's start; starting in
        // the middle of an item copies just its words.
        if (block.position() >= from && kind.isList()) {
            line = QString(4 * kind.depth(), u' ');
            if (kind.kind() == Kind::bullet) {
                line += QStringLiteral("• ");
            } else if (kind.kind() == Kind::numbered) {
                const QVariant stored = block.blockFormat().property(RichMemoStyler::listNumber);
                line += QString::number(stored.typeId() == QMetaType::Int ? stored.toInt() : 1)
                    + QStringLiteral(". ");
            } else {
                line += kind.checked() ? QStringLiteral("☑ ") : QStringLiteral("☐ ");
            }
        }
        const int start = std::max(from, block.position());
        // The last position of a paragraph is its separator, which is left out because join()
        // supplies the line breaks.
        const int end = std::min(to, block.position() + block.length() - 1);
        line += block.text().mid(start - block.position(), end - start);
        // A soft line break within a paragraph is stored as U+2028 and becomes an ordinary newline
        // for other programs.
        lines.append(line.replace(QChar::LineSeparator, u'\n'));
    }
    return lines.join(u'\n');
}

QMimeData *RichMemoTextView::createMimeDataFromSelection() const
{
    // Without a selection the result is an empty object, not null. The caller takes ownership
    // either way.
    auto *data = new QMimeData;
    if (!textCursor().hasSelection())
        return data;
    // The same selection goes out in three forms: Markdown under the private type, which keeps
    // kinds and inline styles for pasting back, and text with visible markers both as plain text
    // and as HTML.
    data->setData(markdownMimeType,
                  markdown::RichMemoDocument::toMarkdown(selectedParagraphs(), nullptr).toUtf8());
    const QString text = selectionMarkerText();
    data->setText(text);
    // Escaping makes characters such as < show literally, and the pre element keeps the indents
    // and line breaks.
    data->setHtml(QStringLiteral("<meta charset=\"utf-8\"><pre>") + text.toHtmlEscaped()
                  + QStringLiteral("</pre>"));
    return data;
}

bool RichMemoTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return (source && source->hasFormat(markdownMimeType))
        || DropIgnoringTextView::canInsertFromMimeData(source);
}

void RichMemoTextView::insertTextFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly())
        return;
    // The private type comes first because the plain text beside it carries display markers such
    // as "• " rather than Markdown. Text from elsewhere is parsed as Markdown as well.
    if (source->hasFormat(markdownMimeType))
        pasteMarkdown(QString::fromUtf8(source->data(markdownMimeType)));
    else if (source->hasText())
        pasteMarkdown(source->text());
}

void RichMemoTextView::pasteMarkdown(QString text)
{
    commitPreedit();
    if (text.contains(u'\r')) {
        // The pairs are replaced before the lone returns; the other way round, each "\r\n" would
        // turn into two line breaks.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    // The code below takes the first paragraph without checking, so the parsed list has to hold at
    // least one.
    QList<RichMemoParagraph> pasted = RichMemoDocument::fromMarkdown(text);
    const Block current = currentBlock();
    // A paste without a line break takes the kind of the paragraph it lands in, whatever kind it
    // was parsed as.
    if (!text.contains(u'\n')) {
        pasted.first().block = current;
    } else if (pasted.first().block == Block::body()) {
        pasted.first().block = current;
        // Inside a list or quote, later body paragraphs with text take the same kind, so two body
        // paragraphs pasted into a bullet become two bullets. New checklist items start unchecked.
        // Empty lines stay body, and a heading is not continued.
        std::optional<Block> continued;
        if (current.kind() == Kind::bullet || current.kind() == Kind::numbered
            || current.kind() == Kind::quote)
            continued = current;
        else if (current.kind() == Kind::checklist)
            continued = Block::checklist(current.depth(), false);
        if (continued) {
            for (qsizetype k = 1; k < pasted.size(); ++k) {
                if (pasted[k].block == Block::body() && !pasted[k].text.isEmpty())
                    pasted[k].block = *continued;
            }
        }
    }

    // This is a copy of the view's cursor and has to be handed back at the end. The edit block
    // makes the removal and all insertions one undo step.
    QTextCursor edit = textCursor();
    edit.beginEditBlock();
    edit.removeSelectedText();
    // The first line joins the paragraph; it brings its own format only into an empty start.
    const bool atEmptyStart = edit.position() == edit.block().position();
    // The first paragraph adds its text to the one at the caret; each later one opens a new block
    // with its own format.
    bool first = true;
    for (const RichMemoParagraph &paragraph : std::as_const(pasted)) {
        if (first) {
            if (atEmptyStart && paragraph.block != current) {
                QTextBlockFormat format = edit.blockFormat();
                format.setProperty(RichMemoStyler::blockToken, paragraph.block.token());
                edit.setBlockFormat(format);
            }
            first = false;
        } else {
            edit.insertBlock(m_styler.blockFormat(paragraph.block),
                             m_styler.charFormat(paragraph.block, {}));
        }
        int at = 0;
        for (const auto &run : paragraph.runs) {
            // Runs longer than the remaining text are cut: for 5 characters, runs of 3 and 4
            // insert 3 and 2. Since at grows by the clamped length it never passes the end, which
            // keeps the upper bound from going below 0.
            const int length = std::clamp(run.length, 0, int(paragraph.text.size()) - at);
            if (length > 0)
                edit.insertText(paragraph.text.mid(at, length),
                                m_styler.charFormat(paragraph.block, run.style));
            at += length;
        }
        // Characters not covered by a run are inserted without inline styles rather than lost.
        if (at < paragraph.text.size())
            edit.insertText(paragraph.text.mid(at), m_styler.charFormat(paragraph.block, {}));
    }
    edit.endEditBlock();
    // Puts the caret after the pasted text.
    setTextCursor(edit);
    ensureCursorVisible();
}

} // namespace quorlin::ui::editors
