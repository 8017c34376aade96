#include "ui/chat/streamingtextview.h"

#include "platform/threading.h"
#include "ui/chat/streamedchunkview.h"
#include "ui/design/accentcolorstore.h"
#include "ui/design/appearance.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quorlin::ui::chat {

StreamingTextView::StreamingTextView(QString dataRoot, qreal bodySize, qreal lineHeightMultiple, QWidget *parent)
    : QWidget(parent), m_bodySize(bodySize), m_lineHeightMultiple(lineHeightMultiple),
      m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    StreamedMarkdown::Documents documents;
    documents.first = addChunk()->document();
    documents.addDocument = [this] { return addChunk()->document(); };
    documents.dropAddedDocuments = [this] {
        for (StreamedChunkView *chunk : m_chunks.mid(1)) {
            m_droppedPaints += chunk->paintCount();
            m_column->removeWidget(chunk);
            delete chunk;
        }
        m_chunks.resize(1);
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
    // Laid out at the column's width from its first text, not at a default width first.
    if (width() > 0)
        chunk->resize(width(), chunk->height());
    m_column->addWidget(chunk);
    m_chunks.append(chunk);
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
    if (wasLive)
        wasLive->followDocumentHeight();
    m_chunks.first()->followDocumentHeight();
    m_chunks.last()->followDocumentHeight();
}

QString StreamingTextView::plainText() const
{
    QStringList texts;
    for (const StreamedChunkView *chunk : m_chunks)
        texts.append(chunk->toPlainText());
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
