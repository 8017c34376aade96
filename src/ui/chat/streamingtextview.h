#pragma once

#include "ui/chat/streamedmarkdown.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace quorlin::ui::chat {

class StreamedChunkView;

// The text of the answer being streamed, drawn by StreamedMarkdown into a column of chunk views
// (one per document) with no space between them, so a piece costs what it adds: a new text that
// extends the last one adds to what is drawn, and only the last chunk is laid out again. The view
// stacks the chunks itself, each as tall as its document at the view's width, and its height for
// a width is their sum: in a box layout, a grown chunk was first squeezed into the view's old
// height (every chunk resized) and grown back once the parents had followed. A new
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

    // The chunks' heights at their width, whatever the width asked: layouts ask at other widths
    // only for their size hints; given another width, the view lays the chunks out there and
    // tells its new height.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    StreamedChunkView *addChunk();
    void redraw();
    // Measures again the chunks that may have changed (the one live before the change, the first
    // and the live one), places those from the first that moved and tells a new total height.
    void followHeights(StreamedChunkView *wasLive);
    void stackFrom(qsizetype first);
    void fitToWidth(StreamedChunkView &chunk) const;
    int heightOf(const StreamedChunkView &chunk) const;

    qreal m_bodySize;
    qreal m_lineHeightMultiple;
    QList<StreamedChunkView *> m_chunks;
    QList<int> m_heights; // each chunk's height when last measured
    int m_toldHeight = 0;
    std::unique_ptr<StreamedMarkdown> m_stream;
    QTimer m_waitingRow;
    QString m_text;
    int m_renderCount = 0;
    int m_droppedPaints = 0;
};

} // namespace quorlin::ui::chat
