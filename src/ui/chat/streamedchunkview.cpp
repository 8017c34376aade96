#include "ui/chat/streamedchunkview.h"

#include "ui/chat/streamedmarkdown.h"
#include "ui/editors/markdownrenderer.h"
#include "ui/editors/readonlytextview.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::chat {

StreamedChunkView::StreamedChunkView(QWidget *parent) : QTextEdit(parent)
{
    editors::setUpReadOnlyTextView(*this);
    // With no scroll bars to show or hide, their range changing (twice for each new line, before
    // and after the view takes the document's height) posts a call that has nothing to do.
    for (const QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        disconnect(bar, &QAbstractSlider::rangeChanged, this, nullptr);
    // Drawn, never edited: no steps to undo are kept.
    document()->setUndoRedoEnabled(false);
}

int StreamedChunkView::documentHeight() const
{
    return int(std::ceil(document()->documentLayout()->documentSize().height()));
}

QString StreamedChunkView::plainText(int from, int to) const
{
    const QTextDocument *text = document();
    if (to < 0)
        to = text->characterCount() - 1;
    QString plain;
    for (QTextBlock block = text->findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        const int start = std::max(from, block.position());
        const int end = std::min(to, block.position() + block.length() - 1);
        if (block.position() > from && !block.blockFormat().hasProperty(StreamedMarkdown::continuedLineProperty))
            plain += u'\n';
        plain += block.text().mid(start - block.position(), end - start);
    }
    // As QTextDocument::toPlainText gives them.
    plain.replace(QChar::Nbsp, u' ');
    plain.replace(QChar::LineSeparator, u'\n');
    return plain;
}

QMimeData *StreamedChunkView::createMimeDataFromSelection() const
{
    const QTextCursor selected = textCursor();
    bool cut = false;
    for (QTextBlock block = document()->findBlock(selected.selectionStart()).next();
         block.isValid() && block.position() <= selected.selectionEnd(); block = block.next())
        cut = cut || block.blockFormat().hasProperty(StreamedMarkdown::continuedLineProperty);
    if (!cut)
        return QTextEdit::createMimeDataFromSelection();
    // A paragraph cut at its wraps is copied as the paragraph, in plain text.
    auto *data = new QMimeData;
    data->setText(plainText(selected.selectionStart(), selected.selectionEnd()));
    return data;
}

void StreamedChunkView::paintEvent(QPaintEvent *event)
{
    ++m_paintCount;
    QTextEdit::paintEvent(event);
}

void StreamedChunkView::mousePressEvent(QMouseEvent *event)
{
    m_pressedAnchor = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    QTextEdit::mousePressEvent(event);
}

void StreamedChunkView::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    const QString pressed = std::exchange(m_pressedAnchor, QString());
    if (event->button() != Qt::LeftButton || pressed.isEmpty() || anchorAt(event->position().toPoint()) != pressed)
        return;
    const QUrl url(pressed, QUrl::StrictMode);
    if (url.isValid() && editors::MarkdownRenderer::isOpenableLink(url))
        QDesktopServices::openUrl(url);
}

} // namespace quorlin::ui::chat
