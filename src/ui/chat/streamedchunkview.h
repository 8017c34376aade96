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

    // The text from from to to, a paragraph per line: the wrapped lines of the line being
    // written, which sit in blocks of their own (StreamedMarkdown), are joined again.
    QString plainText(int from = 0, int to = -1) const;

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_pressedAnchor;
    int m_paintCount = 0;
};

} // namespace quorlin::ui::chat
