#pragma once

#include <QString>
#include <QWidget>

namespace quorlin::ui::design {
class QuorlinButton;
}

namespace quorlin::ui::chat {

// The bar above the divider when the conversation has grown too long: "새 대화 시작" and space,
// in a column of at most 760 points centred with 30 points at the sides and 8 above and below.
// The button emits newChatRequested().
//
// Threads: GUI thread only.
class ChatNewChatBar : public QWidget {
    Q_OBJECT

public:
    static const QString buttonTitle; // "새 대화 시작"

    explicit ChatNewChatBar(QWidget *parent = nullptr);
    design::QuorlinButton *button() const { return m_button; }

Q_SIGNALS:
    void newChatRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    design::QuorlinButton *m_button;
};

} // namespace quorlin::ui::chat
