#pragma once

#include "ui/chat/streamedmarkdown.h"

#include <QTextEdit>

#include <optional>

namespace quorlin::ui::chat {

// The text of the answer being streamed: read-only, selectable, no frame and no scroll bars, its
// height following its width. Unlike the reading view of stored text, a new text that extends
// the last one adds to what is drawn (StreamedMarkdown) and the height is read from the shown
// layout, so a piece costs what it adds. Clicked http, https and mailto links open in the
// desktop's handler. A new colour scheme or accent draws the whole text again.
//
// Threads: GUI thread only.
class StreamingTextView : public QTextEdit {
    Q_OBJECT

public:
    StreamingTextView(QString dataRoot, qreal bodySize, qreal lineHeightMultiple, QWidget *parent = nullptr);

    // Shows the (cleaned) Markdown text; nothing happens when it is the text shown.
    void setMarkdown(const QString &text);
    const QString &markdown() const { return m_text; }
    qreal bodySize() const { return m_bodySize; }
    qreal lineHeightMultiple() const { return m_lineHeightMultiple; }

    // How many times a text was drawn, and the view painted (tests of the work done).
    int renderCount() const { return m_renderCount; }
    int paintCount() const { return m_paintCount; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void redraw();

    qreal m_bodySize;
    qreal m_lineHeightMultiple;
    StreamedMarkdown m_stream;
    QString m_text;
    QString m_pressedAnchor;
    int m_renderCount = 0;
    int m_paintCount = 0;
};

} // namespace quorlin::ui::chat
