#pragma once

#include <QTextEdit>

namespace quorlin::ui::chat {

// One document of a streamed answer (see StreamedMarkdown): read-only, selectable, no frame and
// no scroll bars. StreamingTextView places it, as tall as its document at its width. Clicked
// http, https and mailto links open in the desktop's handler.
//
// Threads: GUI thread only.
class StreamedChunkView : public QTextEdit {
    Q_OBJECT

public:
    explicit StreamedChunkView(QWidget *parent = nullptr);

    // How many times the view was painted (tests of the work done).
    int paintCount() const { return m_paintCount; }

    // The height of the document's layout at the view's width, read from the shown layout, which
    // an update extends rather than redoes; a new width is laid out by resizing the view.
    int documentHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_pressedAnchor;
    int m_paintCount = 0;
};

} // namespace quorlin::ui::chat
