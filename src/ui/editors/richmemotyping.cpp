// RichMemoTextView: the keyboard (Return, Backspace, Tab, typed Markdown markers), the
// clipboard, checkbox clicks and the context menu.

#include "ui/editors/richmemotextview.h"

#include "platform/threading.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <array>

namespace quorlin::ui::editors {

namespace {

using markdown::RichMemoDocument;
using markdown::RichMemoParagraph;
using Block = RichMemoDocument::Block;
using Kind = Block::Kind;
using InlineBit = RichMemoDocument::InlineBit;

const QString endListName = QStringLiteral("목록 끝내기");
const QString convertName = QStringLiteral("서식으로 바꾸기");

// The same kind and checked state at another depth.
Block withDepth(const Block &block, int depth)
{
    switch (block.kind()) {
    case Kind::bullet:
        return Block::bullet(depth);
    case Kind::numbered:
        return Block::numbered(depth);
    case Kind::checklist:
        return Block::checklist(depth, block.checked());
    default:
        return block;
    }
}

// A list item one level up, or body from depth 0 and any other block.
Block outdentOrEnd(const Block &old)
{
    if (old.isList() && old.depth() >= 1)
        return withDepth(old, old.depth() - 1);
    return Block::body();
}

struct BlockMarker {
    const char16_t *text;
    Block block;
};

const std::array<BlockMarker, 11> &blockMarkers()
{
    static const std::array<BlockMarker, 11> markers{{
        {u"- ", Block::bullet(0)},
        {u"* ", Block::bullet(0)},
        {u"+ ", Block::bullet(0)},
        {u"1. ", Block::numbered(0)},
        {u"1) ", Block::numbered(0)},
        {u"[] ", Block::checklist(0, false)},
        {u"[ ] ", Block::checklist(0, false)},
        {u"# ", Block::heading(1)},
        {u"## ", Block::heading(2)},
        {u"### ", Block::heading(3)},
        {u"> ", Block::quote()},
    }};
    return markers;
}

struct InlineMarker {
    const char16_t *text;
    InlineBit bit;
    bool closesBeforeWord;
};

const std::array<InlineMarker, 6> inlineMarkers{{
    {u"**", InlineBit::bold, true},
    {u"__", InlineBit::bold, false},
    {u"~~", InlineBit::strikethrough, true},
    {u"*", InlineBit::italic, false},
    {u"_", InlineBit::italic, false},
    {u"`", InlineBit::code, true},
}};

bool isSpaceUnit(QChar c)
{
    return !c.isSurrogate() && c.isSpace();
}

// What may stand right before an opening marker: white space or an opening bracket or quote.
bool isOpenerBoundary(QChar c)
{
    if (c.isSurrogate())
        return false;
    static const QString openers = QStringLiteral("([{\"'“‘「『<");
    return c.isSpace() || openers.contains(c);
}

} // namespace

const QString RichMemoTextView::markdownMimeType = QStringLiteral("application/x-quorlin-markdown");

// ---- Keyboard ----

void RichMemoTextView::nameStep(int stepsBefore, const QString &name)
{
    const int steps = document()->availableUndoSteps();
    if (steps <= stepsBefore)
        return;
    m_undoNames.removeIf([steps](const auto &entry) { return entry.key() >= steps; });
    m_undoNames.insert(steps, name);
}

void RichMemoTextView::setCaretBlock(const Rule &rule, bool ownStep)
{
    const QTextBlock block = textCursor().block();
    QTextCursor cursor(block);
    if (!ownStep && document()->availableUndoSteps() > 0)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    QTextBlockFormat format = block.blockFormat();
    format.setProperty(RichMemoStyler::blockToken, rule(RichMemoStyler::blockOf(block)).token());
    cursor.setBlockFormat(format);
    cursor.endEditBlock();
}

void RichMemoTextView::keyPressEvent(QKeyEvent *event)
{
    Q_ASSERT(quorlin::isGuiThread());
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int key = event->key();
    const bool plain = modifiers == Qt::NoModifier && !isReadOnly();
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Backspace
                  || key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
        // These act on committed text: a shown syllable is typed first.
        commitPreedit();
        bool handled = false;
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            handled = !(event->modifiers() & Qt::ShiftModifier) && handleReturn();
        else if (key == Qt::Key_Backspace)
            handled = handleBackspace();
        else
            handled = handleTab(key == Qt::Key_Backtab);
        if (handled) {
            event->accept();
            return;
        }
    }

    // Deleting the whole text also drops the format of the line left behind.
    const QTextCursor before = textCursor();
    const int length = document()->characterCount() - 1;
    const bool deleting = event == QKeySequence::Delete || event == QKeySequence::Cut
        || key == Qt::Key_Backspace || key == Qt::Key_Delete;
    const bool clearing =
        deleting && (selectsEverything() || (length == 1 && !before.hasSelection()));

    DropIgnoringTextView::keyPressEvent(event);

    if (clearing)
        dropClearedFormat();
    if (!event->text().isEmpty() && !isReadOnly() && !hasPreedit())
        applyShortcuts(event->text());
}

bool RichMemoTextView::selectsEverything() const
{
    const QTextCursor selection = textCursor();
    const int length = document()->characterCount() - 1;
    return length > 0 && selection.selectionStart() == 0 && selection.selectionEnd() == length;
}

void RichMemoTextView::dropClearedFormat()
{
    if (!document()->isEmpty() || trailingBlock() == Block::body())
        return;
    setCaretBlock([](const Block &) { return Block::body(); }, false);
    setCurrentCharFormat(m_styler.charFormat(Block::body(), {}));
    reportFormat();
}

void RichMemoTextView::inputMethodEvent(QInputMethodEvent *event)
{
    DropIgnoringTextView::inputMethodEvent(event);
    // A marker completed by a commit counts like a typed one; a composition never converts.
    if (!event->commitString().isEmpty() && !hasPreedit())
        applyShortcuts(event->commitString());
}

void RichMemoTextView::applyShortcuts(const QString &inserted)
{
    if (textCursor().hasSelection())
        return;
    if (inserted.endsWith(u' '))
        applyBlockShortcut();
    else if (QStringLiteral("*_~`").contains(inserted.back()))
        applyInlineShortcut();
}

bool RichMemoTextView::handleReturn()
{
    QTextCursor caret = textCursor();
    if (caret.hasSelection())
        return false;
    const QTextBlock block = caret.block();
    const Block kind = RichMemoStyler::blockOf(block);
    const bool formatted = kind.kind() == Kind::heading || kind.isList()
        || kind.kind() == Kind::quote;
    QString line = block.text();
    line.remove(QChar::LineSeparator);
    if (line.isEmpty() && formatted) {
        const int steps = document()->availableUndoSteps();
        setCaretBlock(outdentOrEnd, true);
        nameStep(steps, endListName);
        reportFormat();
        return true;
    }
    const bool atStart = caret.position() == block.position();
    const bool atEnd = caret.position() == block.position() + block.length() - 1;
    // The new paragraph takes the block of the one split (Qt copies its format), which continues
    // lists and quotes; only headings and ticked items need more.
    caret.beginEditBlock();
    caret.insertBlock();
    caret.endEditBlock();
    setTextCursor(caret);
    if (kind.kind() == Kind::heading) {
        if (atStart) {
            // The heading moved down a line; the line left above it is body.
            QTextCursor above(caret.block().previous());
            above.joinPreviousEditBlock();
            QTextBlockFormat format = above.blockFormat();
            format.setProperty(RichMemoStyler::blockToken, Block::body().token());
            above.setBlockFormat(format);
            above.endEditBlock();
        } else if (atEnd) {
            setCaretBlock([](const Block &) { return Block::body(); }, false);
        }
    } else if (kind.kind() == Kind::checklist && kind.checked()) {
        setCaretBlock([](const Block &old) { return Block::checklist(old.depth(), false); }, false);
    }
    ensureCursorVisible();
    reportFormat();
    return true;
}

bool RichMemoTextView::handleBackspace()
{
    const QTextCursor caret = textCursor();
    const Block kind = currentBlock();
    if (caret.hasSelection() || caret.position() != caret.block().position()
        || !(kind.isList() || kind.kind() == Kind::heading || kind.kind() == Kind::quote))
        return false;
    setCaretBlock(outdentOrEnd, true);
    reportFormat();
    return true;
}

bool RichMemoTextView::handleTab(bool back)
{
    const Block kind = currentBlock();
    if (!kind.isList())
        return false; // Tab types a tab; Shift+Tab goes on to Qt
    if (back && kind.depth() < 1 && !textCursor().hasSelection())
        return true;
    mutateParagraphs([back](const Block &old) {
        if (!old.isList())
            return old;
        return withDepth(old, std::clamp(old.depth() + (back ? -1 : 1), 0, 6));
    });
    reportFormat();
    return true;
}

bool RichMemoTextView::applyBlockShortcut()
{
    const QTextCursor caret = textCursor();
    const QTextBlock block = caret.block();
    const int start = block.position();
    const QString prefix = block.text().left(caret.position() - start);
    const Block current = RichMemoStyler::blockOf(block);
    for (const BlockMarker &marker : blockMarkers()) {
        const QString text = QString::fromUtf16(marker.text);
        const bool allowed = current == Block::body()
            || (current.kind() == Kind::bullet && text.startsWith(u'['));
        if (!allowed || prefix != text)
            continue;
        const int depth = current.isList() ? current.depth() : 0;
        const Block made = marker.block.isList() ? withDepth(marker.block, depth)
                                                            : marker.block;
        // Its own step after the typing: undo gives the marker back as typed.
        const int steps = document()->availableUndoSteps();
        QTextCursor edit(block);
        edit.beginEditBlock();
        edit.setPosition(start);
        edit.setPosition(start + int(text.size()), QTextCursor::KeepAnchor);
        edit.removeSelectedText();
        QTextBlockFormat format = edit.blockFormat();
        format.setProperty(RichMemoStyler::blockToken, made.token());
        edit.setBlockFormat(format);
        edit.endEditBlock();
        nameStep(steps, convertName);
        reportFormat();
        return true;
    }
    return false;
}

std::optional<RichMemoTextView::InlineShortcut> RichMemoTextView::inlineShortcut(const QString &before,
                                                                                   QChar next)
{
    const qsizetype n = before.size();
    for (const InlineMarker &marker : inlineMarkers) {
        const QString text = QString::fromUtf16(marker.text);
        const qsizetype m = text.size();
        const bool backtick = marker.bit == InlineBit::code;
        if (n <= 2 * m || !before.endsWith(text))
            continue;
        if (m == 1 && before[n - 2] == text[0])
            continue;
        if (!marker.closesBeforeWord && !next.isNull() && !next.isSurrogate()
            && next.isLetterOrNumber())
            continue;
        const qsizetype opening = before.lastIndexOf(text, n - 2 * m);
        if (opening < 0)
            continue;
        const QString content = before.mid(opening + m, n - m - (opening + m));
        if (content.isEmpty())
            continue;
        if (!backtick && (isSpaceUnit(content.front()) || isSpaceUnit(content.back())))
            continue;
        if (std::all_of(content.begin(), content.end(), isSpaceUnit))
            continue;
        if (m == 1 && ((opening > 0 && before[opening - 1] == text[0]) || content[0] == text[0]))
            continue;
        if (!backtick && opening > 0 && !isOpenerBoundary(before[opening - 1]))
            continue;
        return InlineShortcut{int(opening), int(m), marker.bit};
    }
    return std::nullopt;
}

bool RichMemoTextView::applyInlineShortcut()
{
    const QTextCursor caret = textCursor();
    const QTextBlock block = caret.block();
    const int start = block.position();
    const int at = caret.position();
    if (caret.hasSelection() || at <= start
        || RichMemoStyler::blockOf(block).kind() == Kind::literal)
        return false;
    const QString text = block.text();
    const QString before = text.left(at - start);
    const QChar next = at - start < text.size() ? text[at - start] : QChar();
    const auto found = inlineShortcut(before, next);
    if (!found)
        return false;
    // Nothing converts inside code.
    const int from = start + found->opening;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.position() + fragment.length() > from && fragment.position() < at
            && RichMemoStyler::inlineOf(fragment.charFormat()).testFlag(InlineBit::code))
            return false;
    }
    const int steps = document()->availableUndoSteps();
    QTextCursor edit(document());
    edit.beginEditBlock();
    edit.setPosition(at - found->length);
    edit.setPosition(at, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    edit.setPosition(from);
    edit.setPosition(from + found->length, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    const int contentEnd = at - 2 * found->length;
    // The content's runs gain the bit, each keeping the bits it had.
    QList<QPair<QPair<int, int>, QTextCharFormat>> pieces;
    for (auto it = edit.block().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int pieceFrom = std::max(from, fragment.position());
        const int pieceTo = std::min(contentEnd, fragment.position() + fragment.length());
        if (pieceFrom < pieceTo)
            pieces.append({{pieceFrom, pieceTo}, fragment.charFormat()});
    }
    for (auto &[range, format] : pieces) {
        Inline style = RichMemoStyler::inlineOf(format);
        style.setFlag(found->bit);
        format.setProperty(RichMemoStyler::inlineBits, int(style.toInt()));
        edit.setPosition(range.first);
        edit.setPosition(range.second, QTextCursor::KeepAnchor);
        edit.setCharFormat(format);
    }
    edit.endEditBlock();
    QTextCursor after(document());
    after.setPosition(contentEnd);
    setTextCursor(after);
    nameStep(steps, convertName);
    // What is typed next is not formatted.
    Inline plain = currentInline();
    plain.setFlag(found->bit, false);
    setCurrentCharFormat(m_styler.charFormat(currentBlock(), plain));
    reportFormat();
    return true;
}

// ---- Mouse and menu ----

void RichMemoTextView::mousePressEvent(QMouseEvent *event)
{
    commitPreedit();
    if (!isReadOnly() && event->button() == Qt::LeftButton) {
        if (const auto position = checklistParagraph(event->position())) {
            const QTextBlock block = document()->findBlock(*position);
            const Block old = RichMemoStyler::blockOf(block);
            const int steps = document()->availableUndoSteps();
            QTextCursor edit(block);
            edit.beginEditBlock();
            QTextBlockFormat format = block.blockFormat();
            format.setProperty(RichMemoStyler::blockToken,
                               Block::checklist(old.depth(), !old.checked()).token());
            edit.setBlockFormat(format);
            edit.endEditBlock();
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
    QMenu *menu = createStandardContextMenu(event->pos());
    if (!menu)
        return;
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
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        QString line;
        const Block kind = RichMemoStyler::blockOf(block);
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
        const int end = std::min(to, block.position() + block.length() - 1);
        line += block.text().mid(start - block.position(), end - start);
        lines.append(line.replace(QChar::LineSeparator, u'\n'));
    }
    return lines.join(u'\n');
}

QMimeData *RichMemoTextView::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    if (!textCursor().hasSelection())
        return data;
    data->setData(markdownMimeType,
                  markdown::RichMemoDocument::toMarkdown(selectedParagraphs(), nullptr).toUtf8());
    const QString text = selectionMarkerText();
    data->setText(text);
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
    if (source->hasFormat(markdownMimeType))
        pasteMarkdown(QString::fromUtf8(source->data(markdownMimeType)));
    else if (source->hasText())
        pasteMarkdown(source->text());
}

void RichMemoTextView::pasteMarkdown(QString text)
{
    commitPreedit();
    if (text.contains(u'\r')) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    QList<RichMemoParagraph> pasted = RichMemoDocument::fromMarkdown(text);
    const Block current = currentBlock();
    if (!text.contains(u'\n')) {
        pasted.first().block = current;
    } else if (pasted.first().block == Block::body()) {
        pasted.first().block = current;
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

    QTextCursor edit = textCursor();
    edit.beginEditBlock();
    edit.removeSelectedText();
    // The first line joins the paragraph; it brings its own format only into an empty start.
    const bool atEmptyStart = edit.position() == edit.block().position();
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
            const int length = std::clamp(run.length, 0, int(paragraph.text.size()) - at);
            if (length > 0)
                edit.insertText(paragraph.text.mid(at, length),
                                m_styler.charFormat(paragraph.block, run.style));
            at += length;
        }
        if (at < paragraph.text.size())
            edit.insertText(paragraph.text.mid(at), m_styler.charFormat(paragraph.block, {}));
    }
    edit.endEditBlock();
    setTextCursor(edit);
    ensureCursorVisible();
}

} // namespace quorlin::ui::editors
