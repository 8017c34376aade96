#pragma once

#include <QWidget>

namespace quorlin::ui::chat {

// The sparkles in a rounded square of the accent tint, at the head of the home page.
//
// Threads: GUI thread only.
class HomeIconBadge : public QWidget {
public:
    HomeIconBadge();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::chat
