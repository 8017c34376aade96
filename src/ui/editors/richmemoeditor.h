#pragma once

#include "ui/editors/dropignoringtextview.h"
#include "ui/editors/richmemostyler.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace quorlin::ui::editors {

class MarkdownEditorLink;
class RichMemoFormatState;
class RichMemoTextView;

// The rich memo editor as a screen places it: a RichMemoTextView bound to one Markdown value
// held outside (a composer's note text, a memo page's body).
//
// The binding runs both ways without a loop. Every change in the view (typing, deleting, each
// input-method step) exports Markdown and emits markdownChanged once when it differs from the
// value last exchanged; setMarkdown() with that same value does nothing, so the view is never
// reloaded by its own edits and the caret stays. A different value reloads the view (and
// clears its undo history). While a composition shows, the export includes the syllable but no
// restyle runs until the input method commits.
//
// A toolbar is tied to it through a MarkdownEditorLink (given the text view) and a
// RichMemoFormatState, into which the caret's format is written on the event-loop turn after
// each report, and only when it changed.
//
// Threads: GUI thread only.
class RichMemoEditor : public QWidget {
    Q_OBJECT

public:
    // The longest Markdown (in UTF-16 code units, one per Korean syllable) a screen hands to the
    // editor; a longer memo is shown read-only (LongTextReader) instead. Opening parses and
    // styles every paragraph on the GUI thread, and past 4 000 paragraphs each keystroke exports
    // the whole text: at this length that is about a second to open and 20 ms a key on a busy
    // machine, at twice it about three seconds and 40 ms (bench_rich_memo, *OfSize).
    static constexpr qsizetype largestEditableLength = 500'000;

    explicit RichMemoEditor(RichMemoStyler styler = RichMemoStyler(), QWidget *parent = nullptr);

    // Loads markdown when it differs from the value last exchanged with the view.
    void setMarkdown(const QString &markdown);
    // The value last exchanged: what the view shows, as Markdown.
    const QString &markdown() const { return m_lastMarkdown; }

    void setPlaceholder(std::optional<QString> placeholder);
    // Gives the text view the focus on the event-loop turn after the editor is first shown.
    void setFocusOnShow(bool focus) { m_focusOnShow = focus; }
    void setPasteFilesHandler(DropIgnoringTextView::PasteFilesHandler handler);
    void setFindScope(const QString &scope);

    // Gives link the text view; the link only observes it.
    void setLink(const std::shared_ptr<MarkdownEditorLink> &link);
    // The state the caret's format is written into; it must outlive the editor or be null.
    void setFormatState(RichMemoFormatState *state);

    RichMemoTextView *textView() const { return m_view; }

Q_SIGNALS:
    void markdownChanged(const QString &markdown);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void viewChanged();
    void formatReported();

    RichMemoTextView *m_view;
    QString m_lastMarkdown;
    bool m_focusOnShow = false;
    bool m_focusRequested = false;
    QPointer<RichMemoFormatState> m_state;
    bool m_reportPending = false;
};

} // namespace quorlin::ui::editors
