#include "ui/chat/streamedchunkview.h"

#include "ui/editors/markdownrenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextDocument>

#include <cmath>

namespace quorlin::ui::chat {

StreamedChunkView::StreamedChunkView(QWidget *parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // With no scroll bars to show or hide, their range changing (twice for each new line, before
    // and after the view takes the document's height) posts a call that has nothing to do.
    for (const QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        disconnect(bar, &QAbstractSlider::rangeChanged, this, nullptr);
    document()->setDocumentMargin(0);
    // Drawn, never edited: no steps to undo are kept.
    document()->setUndoRedoEnabled(false);
}

int StreamedChunkView::documentHeight() const
{
    return int(std::ceil(document()->documentLayout()->documentSize().height()));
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
