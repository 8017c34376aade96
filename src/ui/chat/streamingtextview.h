#pragma once

#include "ui/chat/streamedmarkdown.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace quorlin::ui::chat {

class StreamedChunkView;

// The text of the answer being streamed, drawn by StreamedMarkdown into a column of chunk views
// (one per document) with no space between them, so a piece costs what it adds: a new text that
// extends the last one adds to what is drawn, and only the last chunk is laid out again. A new
// colour scheme or accent draws the whole text again. A table row being written is drawn when its
// line ends, or at the latest waitingRowDelay after the text that began it (the answer may end or
// pause inside the row).
//
// Threads: GUI thread only.
class StreamingTextView : public QWidget {
    Q_OBJECT

public:
    static constexpr int waitingRowDelay = 100; // ms

    StreamingTextView(QString dataRoot, qreal bodySize, qreal lineHeightMultiple, QWidget *parent = nullptr);
    ~StreamingTextView() override;

    // Shows the (cleaned) Markdown text; nothing happens when it is the text shown.
    void setMarkdown(const QString &text);
    const QString &markdown() const { return m_text; }
    qreal bodySize() const { return m_bodySize; }
    qreal lineHeightMultiple() const { return m_lineHeightMultiple; }

    // The chunks in order; the text shown, their paragraphs one per line.
    const QList<StreamedChunkView *> &chunks() const { return m_chunks; }
    QString plainText() const;

    // How many times a text was drawn, and the chunks painted (tests of the work done).
    int renderCount() const { return m_renderCount; }
    int paintCount() const;

private:
    StreamedChunkView *addChunk();
    void redraw();
    void followHeights(StreamedChunkView *wasLive);

    qreal m_bodySize;
    qreal m_lineHeightMultiple;
    QVBoxLayout *m_column;
    QList<StreamedChunkView *> m_chunks;
    std::unique_ptr<StreamedMarkdown> m_stream;
    QTimer m_waitingRow;
    QString m_text;
    int m_renderCount = 0;
    int m_droppedPaints = 0;
};

} // namespace quorlin::ui::chat
