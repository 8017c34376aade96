/*
 * Keeps a text view and one Markdown string in step: edits leave through viewChanged and the
 * markdownChanged signal, new values enter through setMarkdown, and both compare with
 * m_lastMarkdown first. Caret format reports take a separate path, gathered by a zero timer before
 * they reach the format state. The placeholder, paste handler and find scope are passed on to the
 * view.
 */
#include "ui/editors/richmemoeditor.h"

#include "ui/editors/markdowneditorlink.h"
#include "ui/editors/richmemoformatstate.h"
#include "ui/editors/richmemotextview.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace quorlin::ui::editors {

RichMemoEditor::RichMemoEditor(RichMemoStyler styler, QWidget *parent)
    : QWidget(parent), m_view(new RichMemoTextView(styler, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
    setFocusProxy(m_view);
    connect(m_view, &DropIgnoringTextView::composedTextChanged, this, &RichMemoEditor::viewChanged);
    connect(m_view, &RichMemoTextView::formatReported, this, &RichMemoEditor::formatReported);
}

void RichMemoEditor::setLink(const std::shared_ptr<MarkdownEditorLink> &link)
{
    if (link)
        link->setTextView(m_view);
}

void RichMemoEditor::setFormatState(RichMemoFormatState *state)
{
    m_state = state;
    // Asks for a report now, so a newly set state is filled without waiting for the caret to move.
    formatReported();
}

void RichMemoEditor::formatReported()
{
    // Reports come in bursts (a keystroke moves the caret and changes the text); the state takes
    // the format as it stands on the next turn of the event loop.
    if (!m_state || m_reportPending)
        return;
    m_reportPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the setters run, so a report raised by their listeners books another
        // turn.
        m_reportPending = false;
        if (!m_state)
            return;
        m_state->setBlock(m_view->currentBlock());
        m_state->setStyle(m_view->currentInline());
    });
}

void RichMemoEditor::setMarkdown(const QString &markdown)
{
    if (markdown == m_lastMarkdown)
        return;
    m_view->load(markdown);
    // Kept as given, not as the view would export it, so the same string handed in again is
    // recognised.
    m_lastMarkdown = markdown;
}

void RichMemoEditor::viewChanged()
{
    // The view's own restyle changes formats only; those are not edits of the value.
    if (m_view->isRestyling())
        return;
    const QString markdown = m_view->markdown();
    if (markdown == m_lastMarkdown)
        return;
    // Stored before the signal, so a listener that passes the string back to setMarkdown returns
    // there at once.
    m_lastMarkdown = markdown;
    Q_EMIT markdownChanged(markdown);
}

void RichMemoEditor::setPlaceholder(std::optional<QString> placeholder)
{
    if (placeholder != m_view->placeholder())
        m_view->setPlaceholder(std::move(placeholder));
}

void RichMemoEditor::setPasteFilesHandler(DropIgnoringTextView::PasteFilesHandler handler)
{
    m_view->setPasteFilesHandler(std::move(handler));
}

void RichMemoEditor::setFindScope(const QString &scope)
{
    m_view->setFindScope(scope);
}

void RichMemoEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_focusOnShow || m_focusRequested)
        return;
    // Set before the timer runs and not reset here, so a later show does not take the focus again.
    m_focusRequested = true;
    QTimer::singleShot(0, m_view, [view = QPointer<RichMemoTextView>(m_view)] {
        if (view && view->window() && view->isVisible())
            view->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace quorlin::ui::editors
