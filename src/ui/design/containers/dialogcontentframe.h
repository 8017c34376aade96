#pragma once

#include <QWidget>

namespace quorlin::ui::design {

// Holds the content at the top at its natural height (the whole height when it asks to
// expand), whatever the room; what does not fit is cut off by this frame.
//
// Threads: GUI thread only.
class DialogContentFrame : public QWidget {
public:
    DialogContentFrame(QWidget *content, QWidget *parent);

    QSize sizeHint() const override { return m_content ? m_content->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *m_content;
};

} // namespace quorlin::ui::design
