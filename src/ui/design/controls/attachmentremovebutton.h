#pragma once

#include <QAbstractButton>

namespace quorlin::ui::design {

class HoverTracker;

// The remove button of an attachment chip: only the "xmark" symbol, centred.
//  - capsule: tertiary at rest and primary while the pointer is over it (faded with the quick
//    animation), the default pointer, no focus, fixed at the symbol's size;
//  - card: secondary, the pointing hand, named and tipped "첨부 빼기".
//
// Threads: GUI thread only.
class AttachmentRemoveButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Look { capsule, card };

    explicit AttachmentRemoveButton(Look look, QWidget *parent = nullptr);

    bool isHovered() const;
    // The symbol's colour now.
    QColor symbolColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    HoverTracker *m_hover = nullptr;
};

} // namespace quorlin::ui::design
