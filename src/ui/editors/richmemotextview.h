#pragma once

#include "markdown/richmemodocument.h"
#include "ui/design/behaviour/markdowncommandtarget.h"
#include "ui/editors/dropignoringtextview.h"
#include "ui/editors/richmemostyler.h"

#include <QHash>
#include <QMenu>
#include <QPointF>
#include <QRectF>
#include <QTextBlock>

#include <functional>
#include <optional>

namespace quorlin::ui::editors {

// The rich memo editor's text: Markdown shown without its markers. Each paragraph of the
// document carries its kind as a block token and each run its inline bits (RichMemoStyler);
// the document's last block is the trailing line and keeps its own token, so an empty last
// line after "1. a\n2. b\n" that was made numbered exports as "3. ".
//
// load() reads Markdown in (leaving nothing to undo), markdown() writes it back through a line
// cache, taking each paragraph unchanged since the last export as that export took it. Edits are
// gathered into one dirty range (from the document's contentsChange; the restyle's own changes
// are ignored) which the next restyle() hands to the styler, so a keystroke inside a paragraph
// looks at and repaints only that paragraph, and other edits only the list whose numbers or
// indent they moved. List markers, checkboxes and the quote bar are not characters: they are
// painted over the viewport for the visible paragraphs, in the scheme and accent of that paint.
//
// While an input method shows a composition the document is not touched (the composition
// lives in the layout); markdown() includes it at the caret.
//
// It takes the eleven formatting commands (the "서식" menu reaches it as the focus widget's
// MarkdownCommandTarget, a toolbar through perform()). Each command that changes something is
// one undo step of its own, named after the command (undoActionName()); the format at the caret
// or selection is reported after every change (formatReported).
//
// Threads: GUI thread only.
class RichMemoTextView : public DropIgnoringTextView, public design::MarkdownCommandTarget {
    Q_OBJECT

public:
    using Block = markdown::RichMemoDocument::Block;
    using Inline = markdown::RichMemoDocument::Inline;
    using InlineBit = markdown::RichMemoDocument::InlineBit;
    using Command = design::MarkdownCommand;
    // A paragraph rule: the new block of a paragraph from its old one.
    using Rule = std::function<Block(const Block &)>;

    explicit RichMemoTextView(RichMemoStyler styler = RichMemoStyler(), QWidget *parent = nullptr);

    const RichMemoStyler &styler() const { return m_styler; }

    // Replaces the whole text with markdown's paragraphs and restyles it; the undo history is
    // cleared, so a loaded text cannot be undone into the one before.
    void load(const QString &markdown);
    // The text as Markdown, with the composition shown at the caret typed in.
    QString markdown() const;

    // Restyles what changed since the last restyle (everything after a load).
    void restyle();
    // Paragraphs whose formats the last restyle rewrote.
    int lastRepaintCount() const { return m_lastRepaints; }
    // The range gathered since the last restyle; none when nothing changed.
    std::optional<RichMemoStyler::Range> dirtyRange() const { return m_dirty; }
    bool isRestyling() const { return m_isRestyling; }

    // The block of the document's last paragraph (the trailing line when the text ends with a
    // line break).
    Block trailingBlock() const;

    bool showsPlaceholder() const override;

    QString findScope() const { return m_findScope; }
    void setFindScope(const QString &scope) { m_findScope = scope; }

    // Whether a point in viewport coordinates lies in the checkbox column of the first line of a
    // checklist item; the position of that paragraph's first character when it does.
    std::optional<int> checklistParagraph(QPointF point) const;
    // The column test alone: a point hits a checkbox of depth d when it lies in the first line
    // (top ≤ y ≤ bottom) and d·32 ≤ x < (d + 1)·32.
    static bool inCheckboxColumn(QPointF point, int depth, const QRectF &firstLine);

    // The marker of a list item as drawn: "•" at even depths, "◦" at odd ones, "N." for numbers.
    static QString markerText(const Block &block, int number);

    // Paints of list markers in the last paint (tests count them).
    int lastMarkerCount() const { return m_lastMarkers; }

    // ---- Format at the caret ----
    // The block of the caret's paragraph: what typed text gets.
    Block typingBlock() const;
    // The block of the selection's first paragraph.
    Block currentBlock() const;
    // The inline bits every selected run has (runs of line breaks only are ignored; a selection
    // of nothing else reports all four); with a caret, the bits of the next typed character.
    Inline currentInline() const;
    // Emits formatReported with currentBlock() and currentInline().
    void reportFormat();

    // ---- Commands (richmemocommands.cpp, with the clipboard, the mouse and the painting) ----
    // Applies a command to the selection. False, with nothing changed, for a read-only view or
    // when nothing could change; a composition is committed first (the syllable kept).
    bool perform(Command command);
    void applyMarkdownCommand(Command command) override { perform(command); }
    // The name of the step the next undo reverts: the command's title, or empty for typing.
    QString undoActionName() const;

    // The blocks of the selected paragraphs; the current block when there are none.
    QList<Block> selectedBlocks() const;
    // Rewrites the block of every selected paragraph by rule, in one edit. In a selection over
    // several paragraphs, empty lines keep their block; a caret on an empty line changes it; the
    // empty last line takes part when the caret is on it, or a range reaches it and its block is
    // not body. False when no paragraph was selected.
    bool mutateParagraphs(const Rule &rule);
    // With a caret, the bit of the next typed text; over a selection, sets the bit on every run
    // unless all have it, then clears it (dropping the property where no bit remains).
    bool toggleInline(InlineBit bit);

    // ---- Clipboard and menu ----
    // The clipboard format holding the Markdown of a copied selection.
    static const QString markdownMimeType; // "application/x-quorlin-markdown"
    // The selection as readable text: list markers shown ("• ", "N. ", "☑ ", "☐ ", four spaces
    // per depth) for paragraphs that start inside it, in-line breaks as line breaks.
    QString selectionMarkerText() const;
    // Pastes Markdown into the selection: one line joins the paragraph at the caret; of several,
    // the first joins it and the body lines after it continue a bullet, numbered or quote
    // paragraph (a checklist with open items); lines with a format of their own keep it.
    void pasteMarkdown(QString text);
    // Restyles run since the view was made (a paste is one).
    int restyleCount() const { return m_restyles; }
    // Removes leading, trailing and doubled separators.
    static void tidySeparators(QMenu *menu);

    // ---- Typing ----
    // A typed inline marker's opening position in the text before the caret (the paragraph's
    // start up to it), its length and bit; none when the text does not end in a closing marker
    // that passes every check. next is the character after the caret (0 when none).
    struct InlineShortcut {
        int opening = 0;
        int length = 0;
        InlineBit bit = InlineBit::bold;
    };
    static std::optional<InlineShortcut> inlineShortcut(const QString &before, QChar next);

Q_SIGNALS:
    void formatReported(markdown::RichMemoDocument::Block block,
                        markdown::RichMemoDocument::Inline style);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertTextFromMimeData(const QMimeData *source) override;

private:
    class ExportedParagraph;

    bool handleReturn();
    bool handleBackspace();
    bool handleTab(bool back);
    // After committed text: a block marker from the paragraph start, or a closing inline marker.
    void applyShortcuts(const QString &inserted);
    bool applyBlockShortcut();
    bool applyInlineShortcut();
    bool selectsEverything() const;
    // After the whole text was deleted: the empty line left is body again.
    void dropClearedFormat();
    // Rewrites the caret paragraph's block by rule, joined to the last undo step or as its own.
    void setCaretBlock(const Rule &rule, bool ownStep);
    // Names the undo step a change just added (when it added one).
    void nameStep(int stepsBefore, const QString &name);
    QList<markdown::RichMemoParagraph> selectedParagraphs() const;

    QList<QTextBlock> targetParagraphs() const;
    void noteChange(int from, int removed, int added);
    void forgetExported(int from, int added);
    void paintDecorations(QPainter &painter, const QRect &area);
    void recolourAll();

    RichMemoStyler m_styler;
    mutable markdown::RichMemoDocument::LineCache m_lineCache;
    std::optional<RichMemoStyler::Range> m_dirty;
    bool m_dirtyEverything = true;
    // Since the last restyle: the paragraph count it left, whether an edit changed the count,
    // and the characters edits added less those they removed.
    int m_restyledBlocks = 0;
    bool m_paragraphsChanged = true;
    int m_lengthChange = 0;
    bool m_isRestyling = false;
    int m_lastRepaints = 0;
    int m_lastMarkers = 0;
    QString m_findScope;
    // Undo step counts (QTextDocument::availableUndoSteps after the step) → command titles.
    QHash<int, QString> m_undoNames;
    bool m_inCommand = false;
    int m_restyles = 0;
};

} // namespace quorlin::ui::editors
