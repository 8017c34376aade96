#include "ui/chat/streamingtextview.h"

#include "platform/threading.h"
#include "ui/chat/streamedchunkview.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/appearance.h"

#include <QPointer>
#include <QTextDocument>
#include <QResizeEvent>

#include <numeric>

namespace quorlin::ui::chat {

StreamingTextView::StreamingTextView(QString dataRoot, qreal bodySize, qreal lineHeightMultiple, QWidget *parent)
    : QWidget(parent), m_bodySize(bodySize), m_lineHeightMultiple(lineHeightMultiple)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    StreamedMarkdown::Documents documents;
    documents.first = addChunk()->document();
    documents.addDocument = [this] { return addChunk()->document(); };
    documents.dropAddedDocuments = [this] {
        for (StreamedChunkView *chunk : m_chunks.mid(1)) {
            m_droppedPaints += chunk->paintCount();
            delete chunk;
        }
        m_chunks.resize(1);
        m_heights.resize(1);
    };
    m_stream = std::make_unique<StreamedMarkdown>(std::move(documents),
                                                  StreamedMarkdown::Style{bodySize, lineHeightMultiple, std::move(dataRoot)});
    // Colours are baked into the documents: draw everything again in the new scheme or accent.
    const auto redrawAll = [this] {
        m_stream->reset();
        redraw();
    };
    m_waitingRow.setSingleShot(true);
    m_waitingRow.setInterval(waitingRowDelay);
    connect(&m_waitingRow, &QTimer::timeout, this, [this] {
        const QPointer<StreamedChunkView> wasLive = m_chunks.last();
        m_stream->finish();
        followHeights(wasLive);
    });
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this, redrawAll);
    connect(&design::AccentColorStore::shared(), &design::AccentColorStore::hexChanged, this, redrawAll);
}

StreamingTextView::~StreamingTextView() = default;

StreamedChunkView *StreamingTextView::addChunk()
{
    auto *chunk = new StreamedChunkView(this);
    // Laid out at the view's width from its first text.
    chunk->setGeometry(0, m_toldHeight, std::max(width(), 1), 0);
    fitToWidth(*chunk);
    m_chunks.append(chunk);
    m_heights.append(0);
    chunk->show();
    return chunk;
}

void StreamingTextView::setMarkdown(const QString &text)
{
    Q_ASSERT(isGuiThread());
    if (text == m_text && m_renderCount > 0)
        return;
    m_text = text;
    redraw();
}

void StreamingTextView::redraw()
{
    ++m_renderCount;
    // The live chunk may be sealed by this show (or dropped, when all is drawn anew): it, the
    // first and the new live one may have changed height.
    const QPointer<StreamedChunkView> wasLive = m_chunks.last();
    m_stream->show(m_text);
    followHeights(wasLive);
    // Not restarted by later pieces: a row written slowly still shows at this pace.
    if (m_stream->isWaiting() && !m_waitingRow.isActive())
        m_waitingRow.start();
}

void StreamingTextView::followHeights(StreamedChunkView *wasLive)
{
    qsizetype first = m_chunks.size();
    for (StreamedChunkView *chunk : {static_cast<StreamedChunkView *>(wasLive), m_chunks.first(), m_chunks.last()}) {
        const qsizetype at = chunk ? m_chunks.indexOf(chunk) : -1;
        if (at < 0)
            continue;
        const int height = heightOf(*chunk);
        if (height != m_heights[at]) {
            m_heights[at] = height;
            first = std::min(first, at);
        }
    }
    if (first < m_chunks.size())
        stackFrom(first);
}

void StreamingTextView::fitToWidth(StreamedChunkView &chunk) const
{
    // The text edit lays its document out at its new width only once it gets its resize event,
    // which waits while it is hidden; the chunk is measured now, hidden or not.
    if (width() > 0)
        chunk.document()->setTextWidth(width());
}

int StreamingTextView::heightOf(const StreamedChunkView &chunk) const
{
    // Not laid out yet: nothing to show.
    return width() > 0 ? chunk.documentHeight() : 0;
}

void StreamingTextView::stackFrom(qsizetype first)
{
    int y = std::accumulate(m_heights.begin(), m_heights.begin() + first, 0);
    for (qsizetype at = first; at < m_chunks.size(); ++at) {
        m_chunks[at]->setGeometry(0, y, width(), m_heights[at]);
        y += m_heights[at];
    }
    if (y != m_toldHeight) {
        m_toldHeight = y;
        updateGeometry();
    }
}

int StreamingTextView::heightForWidth(int) const
{
    return m_toldHeight;
}

QSize StreamingTextView::sizeHint() const
{
    return {width() > 0 ? width() : 400, m_toldHeight};
}

void StreamingTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() == event->oldSize().width())
        return;
    // Laid out whole at the new width; the next piece cuts it at its new wraps.
    m_stream->joinWrappedLines();
    for (qsizetype at = 0; at < m_chunks.size(); ++at) {
        m_chunks[at]->resize(width(), m_chunks[at]->height());
        fitToWidth(*m_chunks[at]);
        m_heights[at] = heightOf(*m_chunks[at]);
    }
    stackFrom(0);
}

QString StreamingTextView::plainText() const
{
    QStringList texts;
    for (const StreamedChunkView *chunk : m_chunks)
        texts.append(chunk->plainText());
    return texts.join(u'\n');
}

int StreamingTextView::paintCount() const
{
    int painted = m_droppedPaints;
    for (const StreamedChunkView *chunk : m_chunks)
        painted += chunk->paintCount();
    return painted;
}

} // namespace quorlin::ui::chat
