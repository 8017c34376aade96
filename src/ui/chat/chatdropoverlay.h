#pragma once

#include <QWidget>

namespace quorlin::ui::chat {

// The dashed accent frame over the chat screen while files hover it; takes no clicks.
//
// Threads: GUI thread only.
class ChatDropOverlay : public QWidget {
public:
    explicit ChatDropOverlay(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::chat
