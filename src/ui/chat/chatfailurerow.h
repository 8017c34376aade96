#pragma once

#include <QWidget>

class QLabel;

namespace quorlin::ui::design {
class QuorlinButton;
}

namespace quorlin::ui::chat {

// The row under a question that got no answer: a warning symbol with the failure's text (wrapping,
// selectable) and, unless the conversation needs a new chat, "다시 시도", on a raised card with a
// 1-point border and 11-point corners, 14 points inside. The button emits retryRequested().
//
// Threads: GUI thread only.
class ChatFailureRow : public QWidget {
    Q_OBJECT

public:
    static const QString retryTitle; // "다시 시도"

    explicit ChatFailureRow(QWidget *parent = nullptr);

    void show(const QString &text, bool offersRetry, bool retryEnabled);
    using QWidget::show;

    QLabel *messageLabel() const { return m_message; }
    design::QuorlinButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColours();

    QLabel *m_message;
    design::QuorlinButton *m_retry;
};

} // namespace quorlin::ui::chat
