#pragma once

#include <QString>
#include <QWidget>

namespace quorlin::ui::design {
class QuorlinIconButton;
}

namespace quorlin::ui::chat {

// "맨 아래로" on a raised circle with a border and the floating shadow; starts hidden.
//
// Threads: GUI thread only.
class ChatJumpButton : public QWidget {
public:
    ChatJumpButton(QWidget *parent, const QString &label);

    design::QuorlinIconButton *button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    design::QuorlinIconButton *m_button;
};

} // namespace quorlin::ui::chat
