#pragma once

#include <QAbstractButton>

namespace quorlin::ui::chat {

// The send button of the chat box: a white "arrow.up" on a 26-pixel circle (or, given a corner
// radius, a rounded square: the home page's), filled with the accent while enabled and with the
// tertiary text colour while disabled. Its accessible name is "보내기"; it keeps the default
// pointer.
//
// Threads: GUI thread only.
class ChatSendButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int diameter = 26;

    explicit ChatSendButton(QWidget *parent = nullptr);
    // A rounded square of that corner radius instead of the circle.
    explicit ChatSendButton(qreal cornerRadius, QWidget *parent = nullptr);

    // The circle's colour in the current state.
    QColor fillColor() const;

    QSize sizeHint() const override { return QSize(diameter, diameter); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    qreal m_cornerRadius = -1; // below 0: a circle
};

} // namespace quorlin::ui::chat
