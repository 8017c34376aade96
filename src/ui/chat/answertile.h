#pragma once

#include <QWidget>

namespace quorlin::ui::chat {

// The 20-point tile behind an answer's symbol: the accent at 9 % (light) or 14 % (dark).
//
// Threads: GUI thread only.
class AnswerTile : public QWidget {
public:
    explicit AnswerTile(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::chat
