/*
 * Adapts QTextEdit through its event and clipboard overrides. Ordinary edits emit
 * composedTextChanged() straight from textChanged, while changes made during an input-method event
 * are held back and reported once after it. commitPreedit() turns a composition into text before a
 * press or a file paste is handled. The placeholder is painted on top of the finished view.
 */
#include "ui/editors/dropignoringtextview.h"

#include "capture/droppedfile.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"

#include <QAbstractTextDocumentLayout>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace quorlin::ui::editors {

DropIgnoringTextView::DropIgnoringTextView(QWidget *parent) : QTextEdit(parent)
{
    setAcceptDrops(false);
    // The viewport is a widget of its own with its own flag, so turning off the outer one is not
    // enough.
    viewport()->setAcceptDrops(false);
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (m_inInputMethodEvent) {
            m_changedInEvent = true;
            return;
        }
        // The placeholder can cover more than the area the edit touched, so the whole viewport is
        // redrawn.
        viewport()->update();
        Q_EMIT composedTextChanged();
    });
    // Colours are read while painting, so a repaint is all a scheme change needs.
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, viewport(),
            qOverload<>(&QWidget::update));
}

void DropIgnoringTextView::setPlaceholder(std::optional<QString> placeholder)
{
    m_placeholder = std::move(placeholder);
    viewport()->update();
}

QFont DropIgnoringTextView::placeholderFont() const
{
    const QTextCharFormat format = currentCharFormat();
    // An unset size would read as 0, and setPointSizeF() accepts only sizes above zero.
    if (!format.hasProperty(QTextFormat::FontPointSize) || format.fontPointSize() <= 0)
        return design::designFont(14);
    QFont font = QGuiApplication::font();
    font.setPointSizeF(format.fontPointSize());
    font.setWeight(QFont::Normal);
    return font;
}

bool DropIgnoringTextView::showsPlaceholder() const
{
    // Preedit text is not part of the document, so isEmpty() stays true while the first syllable
    // is composed.
    return document()->isEmpty() && !hasPreedit();
}

QString DropIgnoringTextView::preeditText() const
{
    // The composition lives in the layout of the caret's block, apart from the block's text.
    const QTextLayout *layout = textCursor().block().layout();
    return layout ? layout->preeditAreaText() : QString();
}

QString DropIgnoringTextView::composedText() const
{
    QString text = toPlainText();
    const QTextBlock block = textCursor().block();
    const QTextLayout *layout = block.layout();
    // Each block break is one character in the plain text, so document positions serve as indices.
    // With "ab" and "cd" on two lines, the second block starts at 3; a preedit at 1 in it goes in
    // at index 4, between c and d.
    if (layout && !layout->preeditAreaText().isEmpty())
        text.insert(block.position() + layout->preeditAreaPosition(), layout->preeditAreaText());
    return text;
}

void DropIgnoringTextView::commitPreedit()
{
    if (!hasPreedit())
        return;
    // The application's input method serves the focused widget, so without focus it is not asked.
    if (hasFocus())
        QGuiApplication::inputMethod()->commit();
    // Read only after the request: if the input method did commit, its event has already emptied
    // the preedit and inserting again would double the syllable.
    const QString kept = preeditText();
    if (kept.isEmpty())
        return;
    // Qt's own fallback clears a composition the input method did not commit, losing the
    // syllable; it is typed here instead, and the input method forgets it.
    QInputMethodEvent commit;
    // The event's own preedit is empty, so handling it removes the composition and inserts the
    // same text in one step.
    commit.setCommitString(kept);
    inputMethodEvent(&commit);
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
}

void DropIgnoringTextView::inputMethodEvent(QInputMethodEvent *event)
{
    m_inInputMethodEvent = true;
    m_changedInEvent = false;
    QTextEdit::inputMethodEvent(event);
    m_inInputMethodEvent = false;
    // An event that changed nothing emits nothing.
    if (m_changedInEvent) {
        viewport()->update();
        Q_EMIT composedTextChanged();
    }
}

void DropIgnoringTextView::mousePressEvent(QMouseEvent *event)
{
    commitPreedit();
    QTextEdit::mousePressEvent(event);
}

void DropIgnoringTextView::insertFromMimeData(const QMimeData *source)
{
    if (m_onPasteFiles && source) {
        if (const auto files = capture::DroppedFile::pasteboardFiles(*source)) {
            // The handler may change the text or move the focus, so the composition is settled
            // first. It stays committed even if the handler declines and the paste goes on as
            // text.
            commitPreedit();
            if (m_onPasteFiles(*files))
                return;
        }
    }
    insertTextFromMimeData(source);
}

void DropIgnoringTextView::insertTextFromMimeData(const QMimeData *source)
{
    QTextEdit::insertFromMimeData(source);
}

bool DropIgnoringTextView::canInsertFromMimeData(const QMimeData *source) const
{
    // Qt asks this to decide whether Paste is available, so a clipboard with only files or an
    // image must count. The handler may still decline the content later.
    if (m_onPasteFiles && source && (source->hasUrls() || source->hasImage()))
        return true;
    return QTextEdit::canInsertFromMimeData(source);
}

void DropIgnoringTextView::dragEnterEvent(QDragEnterEvent *event)
{
    event->ignore();
}

void DropIgnoringTextView::dragMoveEvent(QDragMoveEvent *event)
{
    event->ignore();
}

void DropIgnoringTextView::dropEvent(QDropEvent *event)
{
    event->ignore();
}

void DropIgnoringTextView::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    if (!m_placeholder || m_placeholder->isEmpty() || !showsPlaceholder())
        return;
    // Where the first line of text would start.
    const QRectF first =
        document()->documentLayout()->blockBoundingRect(document()->firstBlock());
    // Turns document coordinates into viewport ones: a block at y 4 with the scroll bar at 10
    // starts at y -6.
    const QPointF origin = first.topLeft() - QPointF(horizontalScrollBar()->value(),
                                                     verticalScrollBar()->value());
    QPainter painter(viewport());
    painter.setFont(placeholderFont());
    painter.setPen(design::AppTheme::textTertiary.current());
    // The width ends at the viewport's right edge, so a long placeholder wraps there.
    const QRectF area(origin, QSizeF(viewport()->width() - origin.x(), viewport()->height()));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *m_placeholder);
}

} // namespace quorlin::ui::editors
