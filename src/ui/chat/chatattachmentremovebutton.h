#pragma once

#include <QAbstractButton>
#include <QColor>

namespace quorlin::ui::design {
class FadeProgress;
}

namespace quorlin::ui::chat {

// The remove button of an attachment chip: the "xmark" symbol, tertiary at rest and primary
// while the pointer is over it (faded with the quick animation), with the default pointer.
//
// Threads: GUI thread only.
class ChatAttachmentRemoveButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ChatAttachmentRemoveButton(QWidget *parent = nullptr);

    bool isHovered() const;
    // The symbol's colour now.
    QColor symbolColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    design::FadeProgress *m_hover;
};

} // namespace quorlin::ui::chat
