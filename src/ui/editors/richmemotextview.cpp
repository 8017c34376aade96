// RichMemoTextView: the text as it is typed, from the key to the Markdown it exports: the
// keyboard (Return, Backspace, Tab, typed Markdown markers), the range an edit changed, the
// restyle of that range, the export, and the format at the caret. The formatting commands, the
// clipboard, the mouse and the painted markers are in richmemocommands.cpp.

#include "ui/editors/richmemotextview.h"

#include "platform/threading.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/appearance.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <array>

namespace quorlin::ui::editors {

namespace {

using markdown::RichMemoDocument;
using markdown::RichMemoParagraph;
using Block = RichMemoDocument::Block;
using Kind = Block::Kind;
using InlineBit = RichMemoDocument::InlineBit;

// These name undo steps through nameStep: handleReturn records the first when Return on an empty
// formatted line takes it up a level, and both typed-marker conversions record the second.
const QString endListName = QStringLiteral("목록 끝내기");
const QString convertName = QStringLiteral("서식으로 바꾸기");

// A paragraph of the document as the writer takes it; the composition, when given, is typed in
// at its position inside the run that holds it.
RichMemoParagraph paragraphOf(const QTextBlock &block, int preeditAt = -1,
                              const QString &preedit = {})
{
    // Qt starts a new fragment wherever the character format differs at all, including in font,
    // stamp or link. Neighbours with the same inline bits are therefore merged, so that such
    // differences do not split a run.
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
    // The text being composed lives in the layout and not in block.text(), so it is spliced in
    // here and the run holding it grows by the same length, which keeps the run lengths in step
    // with the text. With runs of 3 and 2 and a composition at 3, the first run satisfies at <=
    // end and takes it: on a boundary the left run wins.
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
        // An empty paragraph has no fragments and so no run to extend; the composition then
        // becomes a plain run of its own.
        if (!placed)
            paragraph.runs.append(RichMemoParagraph::Run{int(preedit.size()), {}});
    }
    return paragraph;
}

// The same kind and checked state at another depth.
Block withDepth(const Block &block, int depth)
{
    // Headings, quotes, literal paragraphs and body carry no depth and come back unchanged, so
    // callers need not test the kind first.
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
    // A bullet at depth 2 goes to depth 1, and one at depth 0 becomes body. A checklist item keeps
    // its tick on the way up, since withDepth copies it.
    if (old.isList() && old.depth() >= 1)
        return withDepth(old, old.depth() - 1);
    return Block::body();
}

struct BlockMarker {
    const char16_t *text;
    Block block;
};

// applyBlockShortcut compares a marker with the whole text before the caret, so the order of the
// entries does not matter: "# " cannot match when "## " was typed. Each entry must end in a space,
// because the table is consulted just after one is typed.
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

// closesBeforeWord says whether the closing marker still counts with a letter or digit right after
// it. Where it is false, as for "_", a mark completed in front of a word converts nothing.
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

// The test works on single UTF-16 units. Half of a surrogate pair is not a character of its own,
// so it is ruled out before its class is asked for.
bool isSpaceUnit(QChar c)
{
    return !c.isSurrogate() && c.isSpace();
}

// What may stand right before an opening marker: white space or an opening bracket or quote.
bool isOpenerBoundary(QChar c)
{
    // A character outside the basic plane, such as most emoji, shows up here as its low surrogate
    // and does not count as a boundary, so a marker directly after it opens nothing.
    if (c.isSurrogate())
        return false;
    static const QString openers = QStringLiteral("([{\"'“‘「『<");
    return c.isSpace() || openers.contains(c);
}

} // namespace

// A paragraph as the writer last took it, kept on its block until the block changes: an export
// then rebuilds only the paragraphs edited since the one before. The block's document owns it
// and deletes it with the block.
class RichMemoTextView::ExportedParagraph : public QTextBlockUserData {
public:
    explicit ExportedParagraph(markdown::RichMemoParagraph paragraph) : paragraph(std::move(paragraph)) {}

    // The copy is const because it stands for the block as exported. A change to the block drops
    // the whole object through forgetExported instead of updating it.
    const markdown::RichMemoParagraph paragraph;
};

RichMemoTextView::RichMemoTextView(RichMemoStyler styler, QWidget *parent)
    : DropIgnoringTextView(parent), m_styler(styler)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    // Kept exports are dropped even for the restyle's own changes, since those touch the block
    // too. The dirty range is recorded just for changes from elsewhere; otherwise a restyle would
    // mark its own output as needing another pass.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int removed, int added) {
                forgetExported(from, added);
                if (!m_isRestyling)
                    noteChange(from, removed, added);
            });
    // The view keeps its own styling in step; whoever binds the text listens after it.
    connect(this, &DropIgnoringTextView::composedTextChanged, this, [this] {
        // Qt calls slots in the order they were connected, so this one must stay ahead of the
        // format report below and of listeners bound later. During a composition nothing is
        // restyled; the dirty range keeps growing until the text is committed.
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
        // Names are keyed by the number of undo steps available once their step exists. After
        // undoing from 5 steps to 3, typing makes step 4, so the names under 4 and 5 belong to
        // steps that are gone and are removed.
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
    // With the flag set, building the document records no dirty range and starts no restyle
    // halfway through. Undo is switched off as well, so that loading leaves nothing to undo.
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
        // A cleared document still holds one empty block. The first paragraph takes that block
        // over; inserting a block for it would leave an empty line at the top.
        if (first) {
            cursor.setBlockFormat(format);
            cursor.setBlockCharFormat(plain);
            first = false;
        } else {
            cursor.insertBlock(format, plain);
        }
        int at = 0;
        for (const auto &run : paragraph.runs) {
            // Run lengths are not trusted to add up to the text. With 5 characters and runs of 3
            // and 4, the second is cut to 2; with a single run of 3, the last 2 characters are
            // inserted as plain text after the loop.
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

    // The blocks so far have their tokens, inline bits and first formats, but list numbers need
    // the whole document, so the full pass is forced here. It has to run before undo is enabled
    // again, or its edits would be in the history.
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
        // A paragraph being composed bypasses the kept copies in both directions: a kept copy
        // lacks the composition, and a copy made now would still hold it after the composition was
        // cancelled, as that need not change the document.
        if (block == caretBlock && !preedit.isEmpty()) {
            paragraphs.append(paragraphOf(block, caretLayout->preeditAreaPosition(), preedit));
        } else if (const auto *kept = static_cast<const ExportedParagraph *>(block.userData())) {
            // The cast is unchecked, so blocks of this document must not be given user data of
            // another class.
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
    // The walk covers the block at from through the block at from + added, both included; a pure
    // deletion has added 0 and clears the one block it left. If the end lies past the document,
    // last is invalid and the walk goes on to the final block.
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
    // An empty document whose one line is a bullet or heading does not count, because that line
    // already has something to show.
    return document()->isEmpty() && trailingBlock() == Block::body() && !hasPreedit();
}

void RichMemoTextView::noteChange(int from, int removed, int added)
{
    const int delta = added - removed;
    // The sum of changes since the last restyle lets restyle work out how long the edited
    // paragraph was before. The paragraph flag is likewise kept until then, so a split undone by a
    // later merge still leads to the whole pass.
    m_lengthChange += delta;
    if (document()->blockCount() != m_restyledBlocks)
        m_paragraphsChanged = true;
    RichMemoStyler::Range edit{from, added};
    RichMemoStyler::Range range = edit;
    if (m_dirty) {
        // A dirty range of 10 to 15 moves to 13 to 18 when 3 characters go in at 4. When 2 go in
        // at 12 it grows to 10 to 17 instead. The new edit's own range is then joined to it,
        // giving one span that also covers whatever lies between the two.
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
    // characterCount includes the final paragraph separator, which is not text, and a reported
    // change may include it as well. For 20 characters of text, a range of 0 to 21 is cut back to
    // 20.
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
        // A block's length counts its separator, so 1 means empty, and subtracting m_lengthChange
        // gives the length before the edits. A first character typed on an empty line gives 2 now
        // and 1 before, so the sides differ and the whole pass runs. With 7 now and 6 before they
        // agree and the short pass is tried.
        if ((block.length() - m_lengthChange > 1) == (block.length() > 1))
            result = m_styler.restyleWithin(*document(), *m_dirty);
    }
    // The short pass gives nullopt without having changed anything when it does not apply, so the
    // whole pass can start from the same state.
    if (!result)
        result = m_styler.restyle(*document(), m_dirty, m_dirtyEverything);
    m_isRestyling = false;
    m_lastRepaints = result->repainted;
    ++m_restyles;
    // This state describes the edits since the last pass and must be reset together. A stale
    // m_lengthChange would falsify the next emptiness test, and a stale block count would make
    // each later edit look like a split or merge.
    m_dirty.reset();
    m_dirtyEverything = false;
    m_restyledBlocks = document()->blockCount();
    m_paragraphsChanged = false;
    m_lengthChange = 0;
}

void RichMemoTextView::recolourAll()
{
    // Colours are set on the block layouts and not in the document, so the layout has to be told
    // that the text needs doing again. The flag keeps whatever is signalled meanwhile from being
    // taken for an edit.
    m_isRestyling = true;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        m_styler.applyColours(block);
    document()->markContentsDirty(0, document()->characterCount());
    m_isRestyling = false;
    viewport()->update();
}

RichMemoTextView::Block RichMemoTextView::typingBlock() const
{
    return RichMemoStyler::blockOf(textCursor().block());
}

RichMemoTextView::Block RichMemoTextView::currentBlock() const
{
    // This looks at the start of the selection, while typingBlock looks at the caret, which may be
    // at the other end. The two can differ when a selection spans paragraphs.
    return RichMemoStyler::blockOf(document()->findBlock(textCursor().selectionStart()));
}

RichMemoTextView::Inline RichMemoTextView::currentInline() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return RichMemoStyler::inlineOf(currentCharFormat());
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    // The bits start out all set and each selected piece of text clears those it lacks, so a
    // format is reported when the whole selection has it. Bold italic text followed by bold text
    // gives bold.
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
            // Line breaks show no formatting, so a fragment made up of nothing else must not
            // switch off a format that the visible text around it shares.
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

// ---- Keyboard ----

void RichMemoTextView::nameStep(int stepsBefore, const QString &name)
{
    const int steps = document()->availableUndoSteps();
    // No new step means the edit changed nothing or was merged into an older step, which must not
    // be renamed.
    if (steps <= stepsBefore)
        return;
    m_undoNames.removeIf([steps](const auto &entry) { return entry.key() >= steps; });
    m_undoNames.insert(steps, name);
}

void RichMemoTextView::setCaretBlock(const Rule &rule, bool ownStep)
{
    const QTextBlock block = textCursor().block();
    QTextCursor cursor(block);
    // Joining makes the change of kind part of the edit just made, so one undo reverts both. With
    // an empty history there is nothing to join and a block of its own is opened.
    if (!ownStep && document()->availableUndoSteps() > 0)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    // The existing format is copied and just the token replaced. Fonts, pitch, indent and number
    // are left to the restyle, which derives them from the token.
    QTextBlockFormat format = block.blockFormat();
    format.setProperty(RichMemoStyler::blockToken, rule(RichMemoStyler::blockOf(block)).token());
    cursor.setBlockFormat(format);
    cursor.endEditBlock();
}

void RichMemoTextView::keyPressEvent(QKeyEvent *event)
{
    Q_ASSERT(quorlin::isGuiThread());
    // The keypad bit is masked so that the Enter key there acts like Return, and Shift so that
    // Shift+Tab gets through. Return with Shift is sorted out below and left to the base class.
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
    // This has to be worked out before the base class handles the key, as text and selection are
    // gone afterwards. A single character without a selection may or may not be removed, depending
    // on the caret's side; dropClearedFormat checks that the document really ended up empty.
    const int length = document()->characterCount() - 1;
    const bool deleting = event == QKeySequence::Delete || event == QKeySequence::Cut
        || key == Qt::Key_Backspace || key == Qt::Key_Delete;
    const bool clearing =
        deleting && (selectsEverything() || (length == 1 && !before.hasSelection()));

    DropIgnoringTextView::keyPressEvent(event);

    if (clearing)
        dropClearedFormat();
    // The shortcuts read the document, so they run once the base class has put the typed character
    // in.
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
    // Joined to the deletion's step, so one undo brings back the text together with its block
    // kind.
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
    // The last character decides which table can match at all, which keeps ordinary typing cheap.
    // inserted must not be empty, since back() reads its last character; both callers check that.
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
    // A paragraph holding nothing but soft line breaks counts as empty too, so Return ends the
    // list there as well.
    QString line = block.text();
    line.remove(QChar::LineSeparator);
    if (line.isEmpty() && formatted) {
        const int steps = document()->availableUndoSteps();
        setCaretBlock(outdentOrEnd, true);
        nameStep(steps, endListName);
        reportFormat();
        return true;
    }
    // Both are taken before the split, because afterwards the caret and the block's length no
    // longer describe the old paragraph.
    const bool atStart = caret.position() == block.position();
    const bool atEnd = caret.position() == block.position() + block.length() - 1;
    // The new paragraph takes the block of the one split (Qt copies its format), which continues
    // lists and quotes; only headings and ticked items need more.
    caret.beginEditBlock();
    caret.insertBlock();
    caret.endEditBlock();
    setTextCursor(caret);
    // Return in the middle of a heading leaves both halves headings. At the end, the new empty
    // line becomes body, so typing goes on as ordinary text. These changes of kind join the
    // split's undo step.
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
    // Backspace at the start of a formatted paragraph first takes away one level of format. A
    // bullet at depth 1 needs two presses to become body, and from then on the key falls through
    // to Qt.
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
    // The key is swallowed although nothing changes, because Qt would otherwise use it to move the
    // focus. With a selection it goes on, as items further down may be deeper.
    if (back && kind.depth() < 1 && !textCursor().hasSelection())
        return true;
    mutateParagraphs([back](const Block &old) {
        if (!old.isList())
            return old;
        // Depth stays within 0 to 6; at either end a further press leaves the item where it is.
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
        // Markers convert in body text, with one exception: a bullet accepts the checkbox markers,
        // so "- " followed by "[ ] " ends up as a checklist item. It keeps the bullet's depth.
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
        // Two markers and at least one character between them are needed, so "****" is too short
        // for bold.
        if (n <= 2 * m || !before.endsWith(text))
            continue;
        // A single mark after another of its kind is the end of a double one, so "**a**" is not
        // also read as italic.
        if (m == 1 && before[n - 2] == text[0])
            continue;
        if (!marker.closesBeforeWord && !next.isNull() && !next.isSurrogate()
            && next.isLetterOrNumber())
            continue;
        // The search starts at the last place an opening marker fits without overlapping the
        // closing one. For "say **hi**", n is 10 and m is 2: searching back from 6 finds 4, and
        // the content is the 2 characters from 6, "hi".
        const qsizetype opening = before.lastIndexOf(text, n - 2 * m);
        if (opening < 0)
            continue;
        const QString content = before.mid(opening + m, n - m - (opening + m));
        if (content.isEmpty())
            continue;
        // Spaces just inside the markers mean they are not a pair, so "2 * 3 *" stays as typed.
        // Code may begin or end with a space but not consist of spaces alone.
        if (!backtick && (isSpaceUnit(content.front()) || isSpaceUnit(content.back())))
            continue;
        if (std::all_of(content.begin(), content.end(), isSpaceUnit))
            continue;
        // While "**a**" is being typed, the text passes through "**a*". The second star would open
        // an italic there, but the star before it shows that it belongs to a double marker, so the
        // conversion waits for the last star.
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
    // At the end of the paragraph next is a null character, which inlineShortcut takes as nothing
    // following.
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
    // The closing marker goes first, so that the opening one's position still holds. For "say
    // **hi**" at the start of the document, 8 to 10 is removed, then 4 to 6, and the content is
    // left at 4 to 6, with contentEnd = 10 - 4.
    edit.setPosition(at - found->length);
    edit.setPosition(at, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    edit.setPosition(from);
    edit.setPosition(from + found->length, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    const int contentEnd = at - 2 * found->length;
    // The content's runs gain the bit, each keeping the bits it had.
    QList<QPair<QPair<int, int>, QTextCharFormat>> pieces;
    // The pieces are collected before any format is set, because setting one can split or merge
    // the fragments being walked.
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
    // Just the new bit is cleared, so typing after a bold word inside italic text stays italic.
    plain.setFlag(found->bit, false);
    setCurrentCharFormat(m_styler.charFormat(currentBlock(), plain));
    reportFormat();
    return true;
}

} // namespace quorlin::ui::editors
