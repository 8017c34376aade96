#pragma once

#include <QPixmap>
#include <QSize>
#include <QWidget>

namespace quorlin::ui::chat {

// One image of a question's memo references, drawn in a rounded, outlined 132×92 frame.
//
// Threads: GUI thread only.
class BubbleThumbnail : public QWidget {
public:
    static constexpr QSize frameSize{132, 92};

    explicit BubbleThumbnail(QPixmap pixmap);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_pixmap;
};

} // namespace quorlin::ui::chat
