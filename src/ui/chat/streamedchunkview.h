#pragma once

#include <QTextEdit>

namespace quorlin::ui::chat {

// One document of a streamed answer (see StreamedMarkdown): read-only, selectable, no frame and
// no scroll bars, its height that of its own layout at its width, so that asking it costs no new
// layout. Layouts also ask for the height at other widths, for their size hints, several times
// for every change: the view answers with the height it has, and once given another width it lays
// itself out there and tells its new height. Clicked http, https and mailto links open in the
// desktop's handler.
//
// Threads: GUI thread only.
class StreamedChunkView : public QTextEdit {
    Q_OBJECT

public:
    explicit StreamedChunkView(QWidget *parent = nullptr);

    // How many times the view was painted (tests of the work done).
    int paintCount() const { return m_paintCount; }

    // Tells the layout the view's height changed, when its document's height at its width did
    // since it last told: a piece that lengthens a line leaves the list's layout alone.
    void followDocumentHeight();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_pressedAnchor;
    int m_paintCount = 0;
    int m_toldHeight = -1;
    int m_toldWidth = -1;
};

} // namespace quorlin::ui::chat
