#pragma once

#include "markdown/richmemodocument.h"
#include "ui/editors/dropignoringtextview.h"
#include "ui/editors/richmemostyler.h"

#include <QPointF>
#include <QRectF>

#include <optional>

namespace quorlin::ui::editors {

// The rich memo editor's text: Markdown shown without its markers. Each paragraph of the
// document carries its kind as a block token and each run its inline bits (RichMemoStyler);
// the document's last block is the trailing line and keeps its own token, so an empty last
// line after "1. a\n2. b\n" that was made numbered exports as "3. ".
//
// load() reads Markdown in (leaving nothing to undo), markdown() writes it back through a line
// cache. Edits are gathered into one dirty range (from the document's contentsChange; the
// restyle's own changes are ignored) which the next restyle() hands to the styler, so a
// keystroke repaints only its paragraph, or the list whose numbers or indent it moved. List
// markers, checkboxes and the quote bar are not characters: they are painted over the viewport
// for the visible paragraphs, in the scheme and accent of that paint.
//
// While an input method shows a composition the document is not touched (the composition
// lives in the layout); markdown() includes it at the caret.
//
// Threads: GUI thread only.
class RichMemoTextView : public DropIgnoringTextView {
    Q_OBJECT

public:
    using Block = markdown::RichMemoDocument::Block;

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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void noteChange(int from, int removed, int added);
    void paintDecorations(QPainter &painter, const QRect &area);
    void recolourAll();

    RichMemoStyler m_styler;
    mutable markdown::RichMemoDocument::LineCache m_lineCache;
    std::optional<RichMemoStyler::Range> m_dirty;
    bool m_dirtyEverything = true;
    bool m_isRestyling = false;
    int m_lastRepaints = 0;
    int m_lastMarkers = 0;
    QString m_findScope;
};

} // namespace quorlin::ui::editors
