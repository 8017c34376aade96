#pragma once

#include <QAbstractButton>
#include <QMargins>

class QHBoxLayout;

namespace quorlin::ui::chat {

// A button whose face is a row of parts laid out inside it; the parts take no clicks.
//
// Threads: GUI thread only.
class BubbleRowButton : public QAbstractButton {
public:
    BubbleRowButton(QMargins padding, int spacing);

    void add(QWidget *part);
    QHBoxLayout *row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
};

} // namespace quorlin::ui::chat
