#pragma once

#include <QWidget>

namespace quorlin::ui::chat {

// The conversation's scrolled content: keeps the list's column centred in whatever width it gets.
//
// Threads: GUI thread only.
class ChatListContent : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace quorlin::ui::chat
